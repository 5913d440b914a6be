#include "crashguard.h"

#include <QProcess>

#ifdef Q_OS_WIN

#include <QHash>
#include <QObject>
#include <QTimer>

#include <qt_windows.h>

#include <cwchar>
#include <string>

namespace {

// Debug events reach only the thread that started the debuggee, and every
// debuggee of that thread reports through the same queue: one pump on the
// GUI thread serves every guarded tool.
class DebugEventPump : public QObject {
public:
    static DebugEventPump &instance()
    {
        static DebugEventPump pump;
        return pump;
    }

    void watch(DWORD pid)
    {
        m_debuggees.insert(pid, Debuggee());
        m_timer.start(FastPoll);
    }

    void forget(DWORD pid)
    {
        if (!m_debuggees.contains(pid))
            return;
        // Events already queued would otherwise hold the tool until we answer.
        drain();
        if (m_debuggees.remove(pid))
            DebugActiveProcessStop(pid);
        if (m_debuggees.isEmpty())
            m_timer.stop();
    }

private:
    struct Debuggee {
        HANDLE process = nullptr; // owned by the system's debug machinery
        bool loaderBreakpointSeen = false;
    };

    // A debuggee waits at each event until it is answered: while events
    // come (a tool loading its DLLs) they are answered at once; a tool that
    // just runs is looked at less and less often, so that a long flash does
    // not keep the window's thread busy.
    static constexpr int FastPoll = 1;
    static constexpr int SlowPoll = 50;

    DebugEventPump()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { drain(); });
    }

    void drain()
    {
        bool heard = false;
        DEBUG_EVENT event;
        while (!m_debuggees.isEmpty() && WaitForDebugEvent(&event, 0)) {
            heard = true;
            DWORD status = DBG_CONTINUE;
            Debuggee &debuggee = m_debuggees[event.dwProcessId];
            switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile)
                    CloseHandle(event.u.CreateProcessInfo.hFile);
                debuggee.process = event.u.CreateProcessInfo.hProcess;
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile)
                    CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT: {
                const DWORD code = event.u.Exception.ExceptionRecord.ExceptionCode;
                // The loader stops every new debuggee once; that stop is ours.
                if (!debuggee.loaderBreakpointSeen && (code == EXCEPTION_BREAKPOINT || code == 0x4000001F)) {
                    debuggee.loaderBreakpointSeen = true;
                    break;
                }
                // The tool's own handlers get every exception first; only one
                // that nothing handled comes back a second time.
                status = DBG_EXCEPTION_NOT_HANDLED;
                if (!event.u.Exception.dwFirstChance && debuggee.process)
                    TerminateProcess(debuggee.process, code);
                break;
            }
            case EXIT_PROCESS_DEBUG_EVENT:
                ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
                m_debuggees.remove(event.dwProcessId);
                continue;
            default:
                break;
            }
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        }
        if (m_debuggees.isEmpty())
            m_timer.stop();
        else if (m_timer.isActive())
            m_timer.setInterval(heard ? FastPoll : qMin(m_timer.interval() * 2, SlowPoll));
    }

    QTimer m_timer;
    QHash<DWORD, Debuggee> m_debuggees;
};

// A process started under a debugger gets Windows' checking heap, which
// slows it down and can stop it where it would otherwise run: ask for the
// ordinary heap, in an environment block that lives until CreateProcess
// has copied it.
void *environmentWithoutDebugHeap()
{
    static std::wstring block;
    block.clear();
    LPWCH current = GetEnvironmentStringsW();
    for (LPWCH entry = current; entry && *entry; entry += std::wcslen(entry) + 1) {
        if (_wcsnicmp(entry, L"_NO_DEBUG_HEAP=", 15) == 0)
            continue;
        block.append(entry);
        block.push_back(L'\0');
    }
    if (current)
        FreeEnvironmentStringsW(current);
    block.append(L"_NO_DEBUG_HEAP=1");
    block.push_back(L'\0');
    block.push_back(L'\0');
    return &block[0];
}

} // namespace

namespace CrashGuard {

void guard(QProcess &process)
{
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->flags |= DEBUG_ONLY_THIS_PROCESS;
        if (!args->environment) {
            args->environment = environmentWithoutDebugHeap();
            args->flags |= CREATE_UNICODE_ENVIRONMENT;
        }
    });
    QObject::connect(&process, &QProcess::started, &process, [&process] { DebugEventPump::instance().watch(DWORD(process.processId())); });
}

void release(QProcess &process)
{
    if (process.state() != QProcess::NotRunning)
        DebugEventPump::instance().forget(DWORD(process.processId()));
}

} // namespace CrashGuard

#else

namespace CrashGuard {

void guard(QProcess &) { }

void release(QProcess &) { }

} // namespace CrashGuard

#endif
