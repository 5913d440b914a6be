#include "toolprocess.h"

#include "tooljob.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {
constexpr int EndWait = 3000;
} // namespace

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
    m_job->adopt(created->hProcess);
    ResumeThread(created->hThread);
#endif
}
