/*
 * Process, memory, FIFO and exclusion helpers for the tests, built on the Win32 API on Windows and
 * on /proc and POSIX calls elsewhere. childProcessCount uses processAlive to skip finished
 * entries, and the other functions stand alone without shared state. Failures come back as -1,
 * false or an empty string rather than as errors.
 */
#include "testplatform.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#ifdef Q_OS_WIN
#include <qt_windows.h>

// The kernel32 entry point of the memory counters: no psapi.dll to link or
// to package.
#define PSAPI_VERSION 2
#include <psapi.h>
#include <tlhelp32.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace TestPlatform {

bool processAlive(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return false;
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
#else
    // Signal 0 sends nothing; success means the pid exists and may be signalled, which still holds
    // for a zombie not yet reaped.
    return ::kill(pid_t(pid), 0) == 0;
#endif
}

int childProcessCount(const QString &name)
{
    int count = 0;
#ifdef Q_OS_WIN
    const DWORD self = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // szExeFile holds only the executable's file name, and processAlive drops entries that
        // have already ended.
        if (entry.th32ParentProcessID == self && processAlive(entry.th32ProcessID)
            && QString::fromWCharArray(entry.szExeFile).contains(name))
            ++count;
    }
    CloseHandle(snapshot);
#else
    const QString self = QString::number(getpid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the parenthesised command: state, then the parent's pid.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // A zombie ("Z") has ended, so it is not counted as a running child.
        if (rest.size() < 2 || QString::fromLatin1(rest.at(1)) != self || rest.at(0) == "Z")
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // Arguments are NUL-separated, so the name is matched within any one of them, the program
        // path included.
        if (cmdline.open(QIODevice::ReadOnly) && QString::fromUtf8(cmdline.readAll()).contains(name))
            ++count;
    }
#endif
    return count;
}

qint64 residentBytes()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters;
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return qint64(counters.WorkingSetSize);
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // Pages: the whole size, then the resident part.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    bool ok = false;
    // For "1000 250 ..." with 4096-byte pages, this gives 250 * 4096 = 1024000 bytes.
    const qint64 pages = fields.size() > 1 ? fields.at(1).toLongLong(&ok) : 0;
    return ok ? pages * sysconf(_SC_PAGESIZE) : -1;
#endif
}

bool makeFifo(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    // Fails when the path already exists; only the owner may read and write.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#endif
}

QString exclusion(const char *test, const char *function, const char *row)
{
    const QString name = QString::fromLatin1(test) + QStringLiteral("::") + QString::fromLatin1(function);
    const QString withRow = row ? name + QLatin1Char(':') + QString::fromUtf8(row) : name;
    // For BURNLIGHT_EXCLUDED "T::f:big = slow|T::g=flaky", the call ("T", "f", "big") returns
    // "slow"; the first matching entry wins, and entries without '=' or with nothing before it are
    // skipped.
    const QStringList entries = qEnvironmentVariable("BURNLIGHT_EXCLUDED").split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const int equals = entry.indexOf(QLatin1Char('='));
        const QString key = entry.left(equals).trimmed();
        if (equals > 0 && (key == name || key == withRow))
            return entry.mid(equals + 1).trimmed();
    }
    // An empty string means the test is not excluded.
    return QString();
}

} // namespace TestPlatform
