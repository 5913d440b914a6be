#include "toolprocess.h"

#include "tooljob.h"

#include <QSignalBlocker>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {
constexpr int EndWait = 3000;

#ifdef Q_OS_WIN
// The exit code of a run that never ran a line of its own.
constexpr UINT NeverRan = 0xE0000001;

#ifdef BURNLIGHT_TOOLPROCESS_SEAM
// A second handle to the same object, with a right the step does not need.
HANDLE withoutRight(HANDLE handle, DWORD access)
{
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, access, FALSE, 0);
    return copy;
}
#endif

bool adoptInto(const ToolJob &job, HANDLE process)
{
#ifdef BURNLIGHT_TOOLPROCESS_SEAM
    if (ToolProcess::refusal == ToolProcess::Refusal::Job) {
        HANDLE limited = withoutRight(process, PROCESS_QUERY_LIMITED_INFORMATION);
        const bool adopted = job.adopt(limited);
        CloseHandle(limited);
        return adopted;
    }
#endif
    return job.adopt(process);
}

bool resume(HANDLE thread)
{
#ifdef BURNLIGHT_TOOLPROCESS_SEAM
    if (ToolProcess::refusal == ToolProcess::Refusal::Resume) {
        HANDLE limited = withoutRight(thread, THREAD_QUERY_LIMITED_INFORMATION);
        const bool resumed = ResumeThread(limited) != DWORD(-1);
        CloseHandle(limited);
        return resumed;
    }
#endif
    return ResumeThread(thread) != DWORD(-1);
}
#endif
} // namespace

#ifdef BURNLIGHT_TOOLPROCESS_SEAM
ToolProcess::Refusal ToolProcess::refusal = ToolProcess::Refusal::None;
#endif

ToolProcess::ToolProcess(const QString &program, QObject *parent) : QProcess(parent)
{
    setProgram(program);
#ifdef Q_OS_WIN
    // One job for the life of this object: a tool's helper that outlives the
    // tool is ended with the program, as the tool itself would be.
    m_job = new ToolJob(this);
    // QProcess resumes nothing itself: a process created suspended stays so
    // until enterJob() has put it into the job.
    setCreateProcessArgumentsModifier([this](QProcess::CreateProcessArguments *args) {
        args->flags |= CREATE_SUSPENDED;
        // QProcess's own PROCESS_INFORMATION (QProcessPrivate::pid, on the
        // heap), which CreateProcess fills in right after this returns; Qt
        // 5.15 emits started() from inside the same start(), before anything
        // can free it (that is cleanup(), once the run has ended), and
        // enterJob() forgets it there.
        m_created = args->processInformation;
    });
    // Connected before anybody else can connect: no handler of started()
    // sees the tool before it is in the job.
    connect(this, &QProcess::started, this, &ToolProcess::enterJob);
#endif
}

ToolProcess::~ToolProcess()
{
    // QProcess's destructor ends a run still going and reports that end; by
    // then the derived part of the object is gone, so no slot of this object
    // may run any more.
    disconnect(this, nullptr, this, nullptr);
}

Qt::HANDLE ToolProcess::job() const
{
    return m_job ? m_job->handle() : nullptr;
}

void ToolProcess::endRun()
{
    if (state() == QProcess::NotRunning)
        return;
    kill();
    waitForFinished(EndWait);
}

void ToolProcess::startRun(const QStringList &arguments)
{
    endRun();
    setArguments(arguments);
    start(QIODevice::ReadWrite);
}

void ToolProcess::enterJob()
{
#ifdef Q_OS_WIN
    const auto *created = static_cast<const PROCESS_INFORMATION *>(m_created);
    m_created = nullptr;
    if (!created)
        return;
    // A system that refuses the job still gets the tool run as on its own,
    // rather than not at all.
    adoptInto(*m_job, created->hProcess);
    if (!resume(created->hThread))
        failStart(created->hProcess);
#endif
}

void ToolProcess::failStart(Qt::HANDLE process)
{
#ifdef Q_OS_WIN
    // Left suspended, the tool would keep the panel waiting for ever.
    TerminateProcess(process, NeverRan);
    {
        // Its end is no end of a run: the scene hears only of the failed
        // start, once, as of a tool that is missing.
        const QSignalBlocker quiet(this);
        waitForFinished(EndWait);
    }
    setErrorString(QStringLiteral("Process failed to start: it could not be resumed"));
    emit errorOccurred(QProcess::FailedToStart);
#else
    Q_UNUSED(process);
#endif
}
