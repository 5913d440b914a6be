#ifndef TESTPLATFORM_H
#define TESTPLATFORM_H

#include <QString>
#include <QtGlobal>

#include <functional>

// What the native tests need of the operating system, for Linux and for
// the Windows build that runs under Wine.
namespace TestPlatform {

// True while the process with this id has not ended.
bool processAlive(qint64 pid);

// The running children of this process whose command line (on Windows: file
// name) mentions name.
int childProcessCount(const QString &name);

// What this process holds in memory now (its resident set; on Windows its
// working set), in bytes; -1 where the system does not say.
qint64 residentBytes();

// True in a build with AddressSanitizer: it keeps freed memory in
// quarantine and adds its shadow memory, so the resident size says nothing
// of what the program itself holds, and bounds on it cannot be checked.
bool sanitizedBuild();

// Runs the event loop until ended() holds or the time is up, noting the
// most this process held meanwhile (residentBytes) in peak. Unlike
// QTest::qWaitFor it never pauses between rounds: a tool that floods its
// output would find its pipe full for most of every pause, and flood at a
// trickle. Returns ended().
bool waitNotingPeak(const std::function<bool()> &ended, int milliseconds, qint64 *peak);

// Makes a FIFO at path; false where the system has none (Windows).
bool makeFifo(const QString &path);

// Why the running test function (and data row) cannot run on this system,
// or an empty text. The reasons come from the environment variable
// BURNLIGHT_EXCLUDED, which the build fills from one list per platform:
// "test::function[:row]=reason" entries separated by "|".
QString exclusion(const char *test, const char *function, const char *row);

} // namespace TestPlatform

// In init(): skips a test function (or data row) excluded on this platform.
#define BURNLIGHT_SKIP_IF_EXCLUDED(test)                                                                                                   \
    do {                                                                                                                                   \
        const QString why = TestPlatform::exclusion(test, QTest::currentTestFunction(), QTest::currentDataTag());                          \
        if (!why.isEmpty())                                                                                                                \
            QSKIP(qPrintable(why));                                                                                                        \
    } while (false)

#endif // TESTPLATFORM_H
