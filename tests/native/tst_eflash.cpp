/*
 * Tests eFlash, which runs an external flashing tool, turns its standard output into progress and
 * error signals, and checks an image's four-byte trailer before copying its payload to
 * flashfile.tmp. Before each test, init makes a fresh StandinDir, whose device entries carry a
 * "flash" script telling the tool what to print and how to end. runScript and the flash tests
 * record every signal through Recorder until an end arrives, then compare the whole list. The
 * testFile cases build a regular, read-only, missing, directory or FIFO image and check the signal
 * counts and what is left in flashfile.tmp. Immutable and FifoWatchdog keep root from bypassing
 * read-only permissions and keep a blocking open from hanging the run.
 */
#include "eflash.h"
#include "standindir.h"
#include "testplatform.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Upper bound in milliseconds for every wait on an end or a signal; runScript turns a timeout into
// a "(no end)" entry, the QTRY macros into a failure.
constexpr int Timeout = 20000;

// Records every signal of one eFlash as text, in the order of emission.
struct Recorder : QObject {
    // Recorder is declared after the eFlash it watches, so it is destroyed first and its
    // connections end before the captured reference could outlive the object. The progress entry
    // reads progress() at emission, so it holds the new value, e.g. "progress:45".
    explicit Recorder(eFlash &flash)
    {
        connect(&flash, &eFlash::progressChanged, this, [this, &flash] { events << QStringLiteral("progress:%1").arg(flash.progress()); });
        connect(&flash, &eFlash::fileInvalid, this, [this] { events << QStringLiteral("fileInvalid"); });
        connect(&flash, &eFlash::error, this, [this] { events << QStringLiteral("error"); });
        connect(&flash, &eFlash::startFailed, this, [this] { events << QStringLiteral("startFailed"); });
        // A crash is recorded as "crashed" whatever its code, a normal exit as "finished:<code>",
        // so "finished:3" tells a silent failing exit apart from a crash.
        connect(&flash, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, [this](int code, QProcess::ExitStatus status) {
            events << (status == QProcess::CrashExit ? QStringLiteral("crashed") : QStringLiteral("finished:%1").arg(code));
        });
    }

    // Counts both kinds of end through a regex anchored at the start; runScript waits for exactly
    // one, newFlashEndsRunningOne for two.
    int ends() const { return events.filter(QRegularExpression(QStringLiteral("^(finished|crashed)"))).size(); }

    QStringList events;
};

// Each write is hex-encoded so that NULs, CRs and bytes that are not valid text alone, such as a
// lone 0xC3, reach the tool's script unchanged.
QJsonObject hexScript(const QList<QByteArray> &writes)
{
    QJsonArray hex;
    for (const QByteArray &write : writes)
        hex.append(QString::fromLatin1(write.toHex()));
    // The pause makes every write arrive on its own, so that split lines
    // really reach the bridge in pieces.
    return QJsonObject { { QStringLiteral("hex"), hex }, { QStringLiteral("delay_ms"), 150 } };
}

// The same seed always yields the same bytes, so a failing comparison repeats exactly;
// bounded(256) gives each byte a value from 0 to 255, NUL included.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare alike; tests that must tell them apart call QFile::exists first.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#ifdef Q_OS_UNIX
// Makes a file immutable where the file system allows it, so that even root
// cannot open it for writing; undone on destruction so that the temporary
// directory can be removed.
class Immutable {
public:
    // A failure at any step, opening, reading or setting the flags, leaves m_set false, so the
    // destructor does nothing and only the read-only permissions remain.
    explicit Immutable(const QString &path) : m_path(QFile::encodeName(path))
    {
        const int fd = ::open(m_path.constData(), O_RDONLY);
        if (fd < 0)
            return;
        int flags = 0;
        // The current flags are read first and only the immutable bit is added, so the file's
        // other attribute bits are kept.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
    }
    // Clears only a bit this object set, reopening the file by path; errors while clearing are
    // ignored.
    ~Immutable()
    {
        if (!m_set)
            return;
        const int fd = ::open(m_path.constData(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray m_path;
    bool m_set = false;
};

// Frees a reader that blocks in opening a FIFO, so that a faulty check fails
// the test instead of hanging it. It only opens the FIFO when somebody is
// waiting at its other end, and records that it had to.
class FifoWatchdog {
public:
    // The thread sleeps up to 10 seconds at a time. Opening a FIFO write-only with O_NONBLOCK
    // fails while no reader is waiting, so a successful open means a reader was blocked; that open
    // releases it and sets m_freed.
    explicit FifoWatchdog(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stop) {
                // With a predicate, wait_for returns true once m_stop is set, ending the loop at
                // once; after a plain timeout it returns false and the open is tried.
                if (m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_stop; }))
                    break;
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_freed = true;
                    ::close(fd);
                }
            }
        });
    }
    ~FifoWatchdog() { stop(); }

    // m_stop is set under the lock so the waiting predicate sees it, then the thread is woken and
    // joined. When the destructor calls stop again the thread is no longer joinable and only the
    // flag is returned.
    bool stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_freed;
    }

private:
    QByteArray m_path;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    // Written by the watchdog thread and read by stop after the join.
    std::atomic<bool> m_freed { false };
};

#else
// On Windows the read-only attribute stops every writer already.
class Immutable {
public:
    // Does nothing; read-only permissions are all the ReadOnly case sets here.
    explicit Immutable(const QString &) { }
};

// No FIFOs there: the test that needs one is excluded.
class FifoWatchdog {
public:
    // No thread is started, so no reader is ever released.
    explicit FifoWatchdog(const QString &) { }
    // Always false: nothing was ever freed.
    bool stop() { return false; }
};
#endif

// What testFile places at x.bin before the check: Regular and ReadOnly hold the row's content,
// Missing creates nothing, Directory and Fifo create a folder or named pipe of that name.
enum class ImageKind { Regular, ReadOnly, Missing, Directory, Fifo };

} // namespace

// Lets ImageKind serve as a QTest data column.
Q_DECLARE_METATYPE(ImageKind)

class TstEFlash : public QObject {
    Q_OBJECT

private slots:
    // Skips when "eflash" is excluded. The old directory is reset before the new one is made, so
    // two never exist at once.
    void init();

    void output_data();
    void output();
    void lastLine_data();
    void lastLine();
    void failedRuns_data();
    void failedRuns();
    void flood_data();
    void flood();
    void flashArguments();
    void defaultRunDeliversPayload();
    void newFlashEndsRunningOne();
    void missingTool();
    void progressNotifiesOnChangeOnly();

    void testFile_data();
    void testFile();
    void failedCheckRemovesEarlierPayload();
    void failedWriteLeavesNoTempFile();
    void largeImageIsCopiedExactly();
    void imageOutsideTheWorkingFolder();
    void deleteTemp();

private:
    // With peak: also the most the whole test program held meanwhile.
    QStringList runScript(const QJsonObject &script, qint64 *peak = nullptr);

    // Owns the current test's directory; init replaces it, and missingTool swaps in one without
    // the tool.
    std::unique_ptr<StandinDir> m_dir;
};

void TstEFlash::init()
{
    BURNLIGHT_SKIP_IF_EXCLUDED("eflash");
    m_dir.reset();
    m_dir = std::make_unique<StandinDir>();
    QVERIFY(m_dir->isValid());
}

QStringList TstEFlash::runScript(const QJsonObject &script, qint64 *peak)
{
    const QString ip = QStringLiteral("127.0.0.2");
    m_dir->writeDevice(ip, { { QStringLiteral("mac"), QStringLiteral("00:11:22:33:44:55") }, { QStringLiteral("flash"), script } });
    m_dir->writeFile(QStringLiteral("flashfile.tmp"), "payload");

    eFlash flash;
    Recorder recorder(flash);
    flash.flash(ip, QStringLiteral("00:11:22:33:44:55"));
    // Both waits poll this; with peak given, waitNotingPeak also records the most memory the test
    // program held meanwhile.
    const auto ended = [&] { return recorder.ends() == 1; };
    if (!(peak ? TestPlatform::waitNotingPeak(ended, Timeout, peak) : QTest::qWaitFor(ended, Timeout)))
        recorder.events << QStringLiteral("(no end)");
    return recorder.events;
}

// Every row ends with "finished:0", since the scripted tool exits cleanly unless told otherwise.
// Repeating a value emits nothing, and a negative percentage passes through unchanged.
void TstEFlash::output_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QStringList>("expected");

    using L = QList<QByteArray>;
    const QString end = QStringLiteral("finished:0");
    const QString e = QStringLiteral("error");

    QTest::newRow("percent with CR LF") << L { "Complete: 45%\r\n" } << QStringList { "progress:45", end };
    QTest::newRow("words before") << L { "Writing flash now Complete: 7%\n" } << QStringList { "progress:7", end };
    // "12 %" and the run-together "Complete:45%" both yield progress 0, so a percentage counts
    // only when glued to the word after the space.
    QTest::newRow("space before percent") << L { "Complete: 30%\n", "Complete: 12 %\n" }
                                          << QStringList { "progress:30", "progress:0", end };
    QTest::newRow("no space at all") << L { "Complete: 30%\n", "Complete:45%\n" } << QStringList { "progress:30", "progress:0", end };
    QTest::newRow("same percentage twice") << L { "Complete: 50%\r\n", "Complete: 50%\r\n", "Complete: 51%\r\n" }
                                           << QStringList { "progress:50", "progress:51", end };
    QTest::newRow("lower-case complete") << L { "complete: 50%\n" } << QStringList { end };
    QTest::newRow("complete without colon") << L { "Complete 50% ERROR\n" } << QStringList { e, end };
    QTest::newRow("error with colon") << L { "ERROR: device busy\r\n" } << QStringList { e, end };
    QTest::newRow("lower-case error") << L { "error: device busy\r\n" } << QStringList { end };
    // "ERROR" before a progress text raises nothing, while 630 shows "ERROR" inside the percentage
    // text does raise error() alongside progress 0.
    QTest::newRow("error before last space") << L { "ERROR Complete: 60%\n" } << QStringList { "progress:60", end };
    QTest::newRow("error after last space") << L { "Complete: 20%\n", "Complete: ERROR%\n" }
                                            << QStringList { "progress:20", "progress:0", e, end };
    // Text glued after the percent sign neither stops the 70 nor raises an error.
    QTest::newRow("error after percent") << L { "Complete: 70%ERROR\n" } << QStringList { "progress:70", end };
    // A leading NUL empties the whole line, so its "ERROR" and 5% are lost; the next line still
    // counts.
    QTest::newRow("nul-led line") << L { QByteArray("\0ERROR Complete: 5%\n", 20), "Complete: 6%\n" } << QStringList { "progress:6", end };
    // A NUL ends the line's text there, so the "ERROR" behind it is never seen.
    QTest::newRow("nul cuts the line") << L { QByteArray("Complete: 5%\0ERROR\n", 19) } << QStringList { "progress:5", end };
    QTest::newRow("negative percentage") << L { "Complete: -5%\n" } << QStringList { "progress:-5", end };
    QTest::newRow("non-ascii words") << L { "\xc3\x89"
                                            "criture Complete: 64%\n" }
                                     << QStringList { "progress:64", end };
    // Pieces are joined until a line feed: "Compl", "ete: 3", "5%\r" and "\n" form one line giving
    // 35.
    QTest::newRow("split across writes") << L { "Compl", "ete: 3", "5%\r", "\n", "ERR", "OR\n" } << QStringList { "progress:35", e, end };
    QTest::newRow("several lines in one write")
        << L { "Complete: 1%\nComplete: 2%\nComplete: 3%\n" } << QStringList { "progress:1", "progress:2", "progress:3", end };
    // An empty first line changes nothing; the two lines after it in the same write are each
    // handled.
    QTest::newRow("empty line first") << L { "\nERROR: busy\nComplete: 7%\n" } << QStringList { e, "progress:7", end };
}

void TstEFlash::output()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QStringList, expected);
    QCOMPARE(runScript(hexScript(writes)), expected);
}

// What the program printed after its last line feed is its last line, read
// when the program has ended by itself, whatever its exit code: a failure
// printed there must reach the scene before the end does. A program that
// crashed may have been cut anywhere in that line.
void TstEFlash::lastLine_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    // How the program ends after its output: keys of the stand-in's script.
    QTest::addColumn<QJsonObject>("ending");
    QTest::addColumn<QStringList>("expected");

    using L = QList<QByteArray>;
    const QString e = QStringLiteral("error");
    const QJsonObject clean;
    const QJsonObject crash { { "crash", true } };

    // The unterminated "ERROR: verify failed" is read only once the tool has exited, yet error()
    // still comes before finished.
    QTest::newRow("failure, clean exit") << L { "Complete: 100%\r\n", "ERROR: verify failed" } << clean
                                         << QStringList { "progress:100", e, "finished:0" };
    QTest::newRow("failure in pieces") << L { "Complete: 40%\n", "ERR", "OR: ver", "ify failed" } << clean
                                       << QStringList { "progress:40", e, "finished:0" };
    QTest::newRow("failure, failure exit") << L { "ERROR" } << QJsonObject { { "exit", 2 } } << QStringList { e, "finished:2" };
    QTest::newRow("last progress") << L { "Complete: 10%\n", "Complete: 90%" } << clean
                                   << QStringList { "progress:10", "progress:90", "finished:0" };
    // Each piece is appended to the pending line, so the last line reads "Writing flash: Complete:
    // 100%" at exit.
    QTest::newRow("last progress in pieces") << L { "Writing flash: Complete: 5", "0%\r\n", "Writing flash: Compl", "ete: 10", "0%" }
                                             << clean << QStringList { "progress:50", "progress:100", "finished:0" };
    // An unterminated line without "Complete:" or "ERROR" adds nothing at exit.
    QTest::newRow("chatter") << L { "Complete: 100%\n", "done" } << clean << QStringList { "progress:100", "finished:0" };
    // After a crash the unterminated "ERROR: ver" is dropped, so no error() is raised.
    QTest::newRow("crash cuts the failure") << L { "Complete: 30%\n", "ERROR: ver" } << crash << QStringList { "progress:30", "crashed" };
}

// The ending's keys are inserted into the hex script, adding "exit" or "crash" to what the tool
// prints.
void TstEFlash::lastLine()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QJsonObject, ending);
    QFETCH(QStringList, expected);

    QJsonObject script = hexScript(writes);
    for (auto it = ending.constBegin(); it != ending.constEnd(); ++it)
        script.insert(it.key(), it.value());
    QCOMPARE(runScript(script), expected);
}

// Only an "ERROR" line raises error(); how the program ended reaches the
// scene through finished(), which judges a crash or a non-zero exit itself.
void TstEFlash::failedRuns_data()
{
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<QStringList>("expected");

    // The tool prints one progress line for each value here, as the expected lists show.
    const QJsonArray progress { 10, 20 };
    QTest::newRow("clean exit") << QJsonObject { { "progress", progress } } << QStringList { "progress:10", "progress:20", "finished:0" };
    QTest::newRow("silent non-zero exit") << QJsonObject { { "progress", progress }, { "exit", 3 } }
                                          << QStringList { "progress:10", "progress:20", "finished:3" };
    // 255 arrives as "finished:255": the exit code is passed on as is, with no error() raised.
    QTest::newRow("exit code 255") << QJsonObject { { "exit", 255 } } << QStringList { "finished:255" };
    QTest::newRow("crash") << QJsonObject { { "progress", progress }, { "crash", true } }
                           << QStringList { "progress:10", "progress:20", "crashed" };
    // The percentage sits in an unterminated line and the tool crashes, so it never counts.
    QTest::newRow("crash after unterminated line")
        << QJsonObject { { "lines", QJsonArray { "Complete: 40%" } }, { "crash", true } } << QStringList { "crashed" };
    // An "ERROR" and a percentage on standard error produce nothing; only standard output is
    // parsed.
    QTest::newRow("stderr is not read") << QJsonObject { { "stderr", "ERROR on stderr\nComplete: 5%\n" } } << QStringList { "finished:0" };
}

void TstEFlash::failedRuns()
{
    QFETCH(QJsonObject, script);
    QFETCH(QStringList, expected);
    QCOMPARE(runScript(script), expected);
}

// A program stuck printing without line feeds: the endless line is dropped
// as it arrives, so the whole test program stays under 200 MiB; a failure
// anywhere in it still fails the run, a percentage in it moves nothing, and
// the lines after it count.
void TstEFlash::flood_data()
{
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<QStringList>("expected");

    // Adds the same flood keys to a row's script and keeps its other keys, so rows differ only in
    // what surrounds the endless line.
    const auto flooding = [](QJsonObject script) {
        script.insert(QStringLiteral("flood"), QStringLiteral("x"));
        script.insert(QStringLiteral("flood_mib"), 256);
        script.insert(QStringLiteral("flood_seconds"), 10);
        return script;
    };
    const QString e = QStringLiteral("error");
    const QString end = QStringLiteral("finished:0");
    // Far past where dropping starts, and then some.
    const QString deep = QString(100000, QLatin1Char('y'));

    QTest::newRow("then progress") << flooding({ { "progress", QJsonArray { 20 } }, { "after", QJsonArray { "\r\nComplete: 100%\r\n" } } })
                                   << QStringList { "progress:20", "progress:100", end };
    // "ERROR" lies between two 100000-character stretches of one unterminated line, so it must be
    // caught though the text around it is dropped.
    QTest::newRow("ERROR deep inside") << flooding({ { "after", QJsonArray { deep, "ERROR", deep, "\r\nComplete: 100%\r\n" } } })
                                       << QStringList { e, "progress:100", end };
    // "ER" and "ROR" arrive in separate writes after the flood, so the search must find "ERROR"
    // across a write boundary inside dropped text.
    QTest::newRow("ERROR cut between writes") << flooding({ { "after", QJsonArray { "ER", "ROR", "\n", "Complete: 5%\n" } },
        { "delay_ms", 100 } }) << QStringList { e, "progress:5", end };
    QTest::newRow("ERROR at its start") << flooding({ { "lines", QJsonArray { "ERROR: verify failed " } } }) << QStringList { e, end };
    // " Complete: 50%" still belongs to the flooded line and is dropped with it; only the
    // following 60 counts.
    QTest::newRow("percentage inside moves nothing")
        << flooding({ { "after", QJsonArray { " Complete: 50%\r\n", "Complete: 60%\r\n" } } }) << QStringList { "progress:60", end };
    QTest::newRow("ERROR in the unfinished last line") << flooding({ { "after", QJsonArray { "ERROR" } } }) << QStringList { e, end };
    // The flooded line stays unterminated until a clean exit: neither error nor progress.
    QTest::newRow("unfinished last line, no ERROR") << flooding({}) << QStringList { end };
}

// The peak covers the whole run. The ceiling of 200 << 20 bytes is checked only outside sanitized
// builds; before serves only the failure message.
void TstEFlash::flood()
{
    QFETCH(QJsonObject, script);
    QFETCH(QStringList, expected);
    const qint64 before = TestPlatform::residentBytes();
    qint64 peak = 0;
    QCOMPARE(runScript(script, &peak), expected);
    QVERIFY(peak > 0);
    if (!TestPlatform::sanitizedBuild())
        QVERIFY2(
            peak < 200 << 20, qPrintable(QStringLiteral("the test program held %1 MiB, %2 MiB before").arg(peak >> 20).arg(before >> 20)));
}

// The image path is passed as the relative "./flashfile.tmp", so the tool's working folder must be
// the one holding the copy; the cwd comparison checks exactly that.
void TstEFlash::flashArguments()
{
    eFlash flash;
    Recorder recorder(flash);
    // A MAC as the lookup delivers it, line end included: passed unchanged.
    // The address is only printed by the stand-in; nothing is sent to it.
    flash.flash(QStringLiteral("192.168.1.20"), QStringLiteral("00:11:22:33:44:55\r\n"));
    // Waits for the one end; the tool exits with 1 because it knows no device at this address.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.ends(), 1, Timeout);

    const QList<QJsonObject> calls = m_dir->calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().value(QStringLiteral("tool")).toString(), QStringLiteral("eflash.exe"));
    QCOMPARE(calls.first().value(QStringLiteral("argv")).toVariant().toStringList(),
        QStringList({ "-i", "192.168.1.20", "-m", "00:11:22:33:44:55\r\n", "./flashfile.tmp", "--verbose" }));
    QCOMPARE(
        QFileInfo(calls.first().value(QStringLiteral("cwd")).toString()).canonicalFilePath(), QFileInfo(m_dir->path()).canonicalFilePath());
    // The stand-in knows no such device and says so.
    QCOMPARE(recorder.events.first(), QStringLiteral("error"));
    QCOMPARE(recorder.events.last(), QStringLiteral("finished:1"));
}

// The check copies the image without its "QRVD" trailer to flashfile.tmp; the scripted tool's
// default run then reports 10 to 100 in steps of 10 and keeps what it took, which received()
// returns for comparison with the 70000 random bytes.
void TstEFlash::defaultRunDeliversPayload()
{
    const QString ip = QStringLiteral("127.0.0.3");
    QVERIFY(m_dir->writeDevice(ip, { { QStringLiteral("mac"), QStringLiteral("00:11:22:33:44:55") } }));
    const QByteArray payload = randomBytes(70000, 7);
    QVERIFY(m_dir->writeFile(QStringLiteral("image.bin"), payload + "QRVD"));

    eFlash flash;
    Recorder recorder(flash);
    flash.testFile(QStringLiteral("image.bin"), QStringLiteral("D"));
    // A passing check emits no signal at all, progress included.
    QVERIFY(recorder.events.isEmpty());
    flash.flash(ip, QStringLiteral("00:11:22:33:44:55"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.ends(), 1, Timeout);

    QStringList expected;
    for (int p = 10; p <= 100; p += 10)
        expected << QStringLiteral("progress:%1").arg(p);
    expected << QStringLiteral("finished:0");
    QCOMPARE(recorder.events, expected);
    QCOMPARE(flash.progress(), 100);
    QVERIFY(m_dir->received(ip) == payload);
}

// The first run prints 5 and then hangs, so flash() is called again while it still runs.
void TstEFlash::newFlashEndsRunningOne()
{
    const QString ip = QStringLiteral("127.0.0.4");
    QVERIFY(m_dir->writeDevice(
        ip, { { QStringLiteral("flash"), QJsonObject { { "progress", QJsonArray { 5 } }, { "hang", true }, { "copy", false } } } }));

    eFlash flash;
    Recorder recorder(flash);
    flash.flash(ip, QStringLiteral("m"));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("progress:5")), Timeout);
    QCOMPARE(flash.state(), QProcess::Running);

    const QString next = QStringLiteral("127.0.0.6");
    QVERIFY(
        m_dir->writeDevice(next, { { QStringLiteral("flash"), QJsonObject { { "progress", QJsonArray { 60 } }, { "copy", false } } } }));
    // The comparison right after the call, with no wait, proves the kill and its "crashed" end
    // happen inside flash(), before the new run is started.
    flash.flash(next, QStringLiteral("m2"));
    // The killed run has ended, as a crash, before the new one starts.
    QCOMPARE(recorder.events, QStringList({ "progress:5", "crashed" }));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.ends(), 2, Timeout);
    QCOMPARE(recorder.events, QStringList({ "progress:5", "crashed", "progress:60", "finished:0" }));

    // The new run got the new address and MAC, not those of the killed one.
    const QList<QJsonObject> calls = m_dir->calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(1).value(QStringLiteral("argv")).toVariant().toStringList(),
        QStringList({ "-i", next, "-m", "m2", "./flashfile.tmp", "--verbose" }));
}

// The directory is built without the tool, which is copied in later; the first flash() can only
// fail to start.
void TstEFlash::missingTool()
{
    m_dir.reset();
    m_dir = std::make_unique<StandinDir>(false);
    QVERIFY(m_dir->isValid());
    const QString ip = QStringLiteral("127.0.0.5");
    QVERIFY(m_dir->writeDevice(ip, { { QStringLiteral("mac"), QStringLiteral("m") } }));
    QVERIFY(m_dir->writeFile(QStringLiteral("flashfile.tmp"), "payload"));

    eFlash flash;
    Recorder recorder(flash);
    flash.flash(ip, QStringLiteral("m"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList { "startFailed" }, Timeout);
    QCOMPARE(flash.state(), QProcess::NotRunning);

    // With the tool in place the same object runs it; anything the failed
    // start still owed would show up before the new run's signals.
    const QString tool = m_dir->filePath(QStringLiteral("eflash.exe"));
    QVERIFY(QFile::copy(StandinDir::standinSource(), tool));
    QVERIFY(QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    flash.flash(ip, QStringLiteral("m"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.ends(), 1, Timeout);
    // The first two events prove the failed start left nothing owed: the new run's progress:10
    // comes right after "startFailed".
    QCOMPARE(recorder.events.mid(0, 2), QStringList({ "startFailed", "progress:10" }));
    QCOMPARE(recorder.events.last(), QStringLiteral("finished:0"));
}

// setProgress and the "progress" property both emit only on a change; setProperty returning true
// shows the property is writable.
void TstEFlash::progressNotifiesOnChangeOnly()
{
    eFlash flash;
    QSignalSpy spy(&flash, &eFlash::progressChanged);
    flash.setProgress(5);
    flash.setProgress(5);
    QCOMPARE(spy.count(), 1);
    QVERIFY(flash.setProperty("progress", 5));
    QCOMPARE(spy.count(), 1);
    QVERIFY(flash.setProperty("progress", 6));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(flash.property("progress").toInt(), 6);
}

// The valid rows fix the rule: the last four bytes must be "QRV" followed by the type, a single
// character, case-sensitive. Anything after the trailer, even a line feed or NUL, fails, as does a
// file shorter than four bytes.
void TstEFlash::testFile_data()
{
    QTest::addColumn<ImageKind>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("valid");

    const QByteArray payload = randomBytes(1000, 1);
    QTest::newRow("matching trailer") << ImageKind::Regular << payload + "QRVB"
                                      << "B" << true;
    QTest::newRow("other letter") << ImageKind::Regular << payload + "QRVB"
                                  << "A" << false;
    QTest::newRow("magic in lower case") << ImageKind::Regular << payload + "qrvB"
                                         << "B" << false;
    QTest::newRow("letter in lower case") << ImageKind::Regular << payload + "QRVb"
                                          << "B" << false;
    QTest::newRow("trailer only") << ImageKind::Regular << QByteArray("QRVC") << "C" << true;
    QTest::newRow("shorter than a trailer") << ImageKind::Regular << QByteArray("QRV") << "" << false;
    QTest::newRow("empty file") << ImageKind::Regular << QByteArray() << "" << false;
    QTest::newRow("empty type") << ImageKind::Regular << payload + "QRVB"
                                << "" << false;
    QTest::newRow("two-letter type") << ImageKind::Regular << payload + "QRVB"
                                     << "BB" << false;
    QTest::newRow("line feed after trailer") << ImageKind::Regular << payload + "QRVB\n"
                                             << "B" << false;
    QTest::newRow("CR LF after trailer") << ImageKind::Regular << payload + "QRVB\r\n"
                                         << "B" << false;
    QTest::newRow("nul after trailer") << ImageKind::Regular << payload + QByteArray("QRVB\0", 5) << "B" << false;
    QTest::newRow("line feed as letter") << ImageKind::Regular << payload + "QRV\n"
                                         << "" << false;
    QTest::newRow("nul as letter") << ImageKind::Regular << payload + QByteArray("QRV\0", 4) << "" << false;
    QTest::newRow("line feed as letter and type") << ImageKind::Regular << payload + "QRV\n"
                                                  << "\n"
                                                  << false;
    // A NUL as both trailer letter and type still fails, so a match on the letter alone is not
    // enough.
    QTest::newRow("nul as letter and type") << ImageKind::Regular << payload + QByteArray("QRV\0", 4) << QString(QChar(0)) << false;
    QTest::newRow("line feed inside trailer") << ImageKind::Regular << payload + "QR\nB"
                                              << "B" << false;
    // The trailer counts only at the end of the file; at the start it is ignored.
    QTest::newRow("trailer at the start only") << ImageKind::Regular << "QRVB" + payload << "B" << false;
    QTest::newRow("read-only image") << ImageKind::ReadOnly << payload + "QRVE"
                                     << "E" << true;
    QTest::newRow("missing file") << ImageKind::Missing << QByteArray() << "B" << false;
    QTest::newRow("directory") << ImageKind::Directory << QByteArray() << "B" << false;
    // A FIFO nobody writes to; opening it for reading could block, which testFile guards against.
    QTest::newRow("fifo") << ImageKind::Fifo << QByteArray() << "B" << false;
}

void TstEFlash::testFile()
{
    QFETCH(ImageKind, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, type);
    QFETCH(bool, valid);

    // The absolute path serves only for setting up and rereading; testFile gets the relative
    // "x.bin", resolved in the working folder.
    const QString image = m_dir->filePath(QStringLiteral("x.bin"));
    std::unique_ptr<Immutable> immutable;
    switch (kind) {
    case ImageKind::Regular:
        QVERIFY(m_dir->writeFile(QStringLiteral("x.bin"), content));
        break;
    case ImageKind::ReadOnly:
        QVERIFY(m_dir->writeFile(QStringLiteral("x.bin"), content));
        QVERIFY(QFile::setPermissions(image, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // Permissions do not stop root; an immutable file does.
        immutable = std::make_unique<Immutable>(image);
        break;
    case ImageKind::Missing:
        break;
    case ImageKind::Directory:
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("x.bin")));
        break;
    case ImageKind::Fifo:
        QVERIFY(TestPlatform::makeFifo(image));
        break;
    }
    // A payload of an earlier check, which no failed check may leave behind.
    QVERIFY(m_dir->writeFile(QStringLiteral("flashfile.tmp"), "stale payload"));

    eFlash flash;
    QSignalSpy invalid(&flash, &eFlash::fileInvalid);
    QSignalSpy progress(&flash, &eFlash::progressChanged);
    QSignalSpy error(&flash, &eFlash::error);
    // The watchdog exists only around the call; stop returning true means testFile blocked on the
    // FIFO until the watchdog opened its write end.
    if (kind == ImageKind::Fifo) {
        FifoWatchdog watchdog(image);
        flash.testFile(QStringLiteral("x.bin"), type);
        QVERIFY2(!watchdog.stop(), "testFile blocked on opening the FIFO");
    } else {
        flash.testFile(QStringLiteral("x.bin"), type);
    }

    // A failed check emits fileInvalid once and neither progress nor error.
    QCOMPARE(invalid.count(), valid ? 0 : 1);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(error.count(), 0);
    // A valid check leaves flashfile.tmp holding the content minus its four trailer bytes; any
    // invalid one removes the stale payload, so its existence equals valid.
    QCOMPARE(QFile::exists(QStringLiteral("flashfile.tmp")), valid);
    if (valid)
        QVERIFY(readAll(QStringLiteral("flashfile.tmp")) == content.left(content.size() - 4));
    // The check never alters the source image, including a read-only one.
    if (kind == ImageKind::Regular || kind == ImageKind::ReadOnly)
        QVERIFY(readAll(image) == content);
}

// "payload-QRVA" passes with type A and leaves "payload-"; bad.bin then fails for type A, and the
// earlier copy must be gone too.
void TstEFlash::failedCheckRemovesEarlierPayload()
{
    QVERIFY(m_dir->writeFile(QStringLiteral("good.bin"), "payload-QRVA"));
    QVERIFY(m_dir->writeFile(QStringLiteral("bad.bin"), "payload-QRVB"));

    eFlash flash;
    QSignalSpy invalid(&flash, &eFlash::fileInvalid);
    flash.testFile(QStringLiteral("good.bin"), QStringLiteral("A"));
    QCOMPARE(invalid.count(), 0);
    QCOMPARE(readAll(QStringLiteral("flashfile.tmp")), QByteArray("payload-"));

    flash.testFile(QStringLiteral("bad.bin"), QStringLiteral("A"));
    QCOMPARE(invalid.count(), 1);
    QVERIFY(!QFile::exists(QStringLiteral("flashfile.tmp")));
}

// A payload that cannot be written whole must not be flashed. File
// permissions do not stop root, so the process's file size limit does.
void TstEFlash::failedWriteLeavesNoTempFile()
{
    const QByteArray payload = randomBytes(3 * 1024 * 1024 + 17, 3);
    QVERIFY(m_dir->writeFile(QStringLiteral("big.bin"), payload + "QRVF"));

#ifdef Q_OS_UNIX
    // SIGXFSZ would end the process on a write beyond the file size limit; ignoring it turns that
    // into a failing write. Both settings are saved and restored after the check.
    struct rlimit saved { };
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {
    }, savedAction {};
    ignore.sa_handler = SIG_IGN;
    QCOMPARE(::sigaction(SIGXFSZ, &ignore, &savedAction), 0);
    struct rlimit small = saved;
    // The limit lies just over 1 MiB, far under the payload of 3 MiB plus 17 bytes, so the copy
    // fails partway.
    small.rlim_cur = 1024 * 1024 + 5;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);

    eFlash flash;
    QSignalSpy invalid(&flash, &eFlash::fileInvalid);
    flash.testFile(QStringLiteral("big.bin"), QStringLiteral("F"));
    // Read while the limit is still in force, before the second check can write the file again.
    const bool leftover = QFile::exists(QStringLiteral("flashfile.tmp"));

    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &savedAction, nullptr);
#else
    // QFAIL returns from the test at once; the lines after it only keep the code below compiling.
    QFAIL("needs a limit on the size of the files the process writes");
    eFlash flash;
    QSignalSpy invalid(&flash, &eFlash::fileInvalid);
    const bool leftover = false;
#endif

    QCOMPARE(invalid.count(), 1);
    QVERIFY(!leftover);

    // With the limit lifted the same image passes, so it was the write that failed.
    flash.testFile(QStringLiteral("big.bin"), QStringLiteral("F"));
    // The count stays at 1, so the second check passed and wrote the payload in full.
    QCOMPARE(invalid.count(), 1);
    QCOMPARE(QFileInfo(QStringLiteral("flashfile.tmp")).size(), qint64(payload.size()));
}

// The dialog hands over an absolute path, which on Windows may be on
// another drive than the working folder that gets the payload copy (under
// Wine the test program itself lies on Z:, its working folder on C:).
void TstEFlash::imageOutsideTheWorkingFolder()
{
    const QByteArray payload = randomBytes(70000, 11);
    // The image lies next to the test executable, outside the test directory, and its name holds a
    // space; the absolute path is passed as is.
    const QString image = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("outside image.bin"));
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(payload + "QRVD"), qint64(payload.size() + 4));
    }
    QVERIFY(!QFileInfo(image).absolutePath().startsWith(m_dir->path()));

    eFlash flash;
    QSignalSpy invalid(&flash, &eFlash::fileInvalid);
    flash.testFile(image, QStringLiteral("D"));
    // Removed before the checks, since a failing QCOMPARE returns and would leave the file behind.
    QFile::remove(image);
    QCOMPARE(invalid.count(), 0);
    QVERIFY(readAll(QStringLiteral("flashfile.tmp")) == payload);
}

void TstEFlash::largeImageIsCopiedExactly()
{
    // Sizes above 4 MiB with an odd remainder, exactly 2 MiB, and one byte under 1 MiB, each
    // seeded by its own size.
    for (const int size : { 4 * 1024 * 1024 + 12345, 2 * 1024 * 1024, 1024 * 1024 - 1 }) {
        const QByteArray payload = randomBytes(size, quint32(size));
        QVERIFY(m_dir->writeFile(QStringLiteral("large.bin"), payload + "QRVG"));

        // A fresh eFlash for each size; large.bin and flashfile.tmp are overwritten each pass.
        eFlash flash;
        QSignalSpy invalid(&flash, &eFlash::fileInvalid);
        flash.testFile(QStringLiteral("large.bin"), QStringLiteral("G"));
        QCOMPARE(invalid.count(), 0);
        const QByteArray temp = readAll(QStringLiteral("flashfile.tmp"));
        QCOMPARE(temp.size(), payload.size());
        QVERIFY2(temp == payload, qPrintable(QStringLiteral("payload of %1 bytes differs").arg(size)));
    }
}

// Removes flashfile.tmp; the second call, with nothing left to remove, emits neither fileInvalid
// nor error.
void TstEFlash::deleteTemp()
{
    QVERIFY(m_dir->writeFile(QStringLiteral("flashfile.tmp"), "payload"));
    eFlash flash;
    QSignalSpy invalid(&flash, &eFlash::fileInvalid);
    QSignalSpy error(&flash, &eFlash::error);
    flash.deleteTemp();
    QVERIFY(!QFile::exists(QStringLiteral("flashfile.tmp")));
    flash.deleteTemp();
    QCOMPARE(invalid.count(), 0);
    QCOMPARE(error.count(), 0);
}

QTEST_GUILESS_MAIN(TstEFlash)
#include "tst_eflash.moc"
