/*
 * Makes a job object as a child of the process object, limits it so that a process in it ends on
 * an unhandled exception and everything in it ends when the job closes, and adds processes to it
 * through adopt(). When the system refuses to make the job or to set the limits, m_handle stays
 * null and every adopt() returns false.
 */
#include "tooljob.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

ToolJob::ToolJob(QObject *process) : QObject(process)
{
#ifdef Q_OS_WIN
    m_handle = CreateJobObjectW(nullptr, nullptr);
    if (!m_handle)
        return;
    // No breakaway allowed: nothing the tool starts may leave the job.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // A job without these limits would end nothing, so it is closed rather than kept.
    if (!SetInformationJobObject(m_handle, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
#endif
}

ToolJob::~ToolJob()
{
#ifdef Q_OS_WIN
    if (m_handle)
        CloseHandle(m_handle);
#endif
}

bool ToolJob::adopt(Qt::HANDLE process) const
{
#ifdef Q_OS_WIN
    return m_handle && AssignProcessToJobObject(m_handle, process);
#else
    Q_UNUSED(process);
    return false;
#endif
}
