/*
 * Small test helpers with a Windows and a POSIX branch where the platforms differ.
 */
#include "testplatform.h"

#include <QFile>
#include <QStringList>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace TestPlatform {

bool processAlive(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return false;
    DWORD code = 0;
    // STILL_ACTIVE as the exit code means the process still runs.
    const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
#else
    // Signal 0 sends nothing; it only checks that the process exists and may be signalled.
    return ::kill(pid_t(pid), 0) == 0;
#endif
}

bool makeFifo(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#endif
}

QString exclusion(const char *test, const char *function, const char *row)
{
    const QString name = QString::fromLatin1(test) + QStringLiteral("::") + QString::fromLatin1(function);
    const QString withRow = row ? name + QLatin1Char(':') + QString::fromUtf8(row) : name;
    // Entries are split on '|', each a key, one space and then the reason. The first entry whose
    // key is test::function, or test::function:row when a row is given, supplies the returned
    // reason.
    const QStringList entries = qEnvironmentVariable("BURNLIGHT_EXCLUDED").split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const int space = entry.indexOf(QLatin1Char(' '));
        const QString key = entry.left(space);
        if (key == name || key == withRow)
            return entry.mid(space + 1).trimmed();
    }
    return QString();
}

} // namespace TestPlatform
