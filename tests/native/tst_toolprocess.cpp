// The tool bridges running tools as vendors ship them, on Windows: a stand-in
// with nothing but the Win32 API and the C++ standard library, as a 64-bit
// and as a 32-bit program, that refuses to run under a debugger, has its own
// crash handling, raises and handles exceptions as it works and starts a
// helper of its own. Every row runs with both builds.
#include "arp.h"
#include "eflash.h"
#include "standindir.h"
#include "testplatform.h"

#include <QElapsedTimer>
#include <QtTest>

#include <qt_windows.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr int Timeout = 20000;
// How long a technician may wait for the verdict after a tool crashed, or
// for the tools to be gone after the program went.
constexpr int Prompt = 2000;
constexpr int AccessViolation = int(0xC0000005);

const QString Complete = QStringLiteral("Complete");
const QString Failed = QStringLiteral("Error during flash, try again.");
const QString Mac = QStringLiteral("00:1A:2B:3C:4D:5E");
const QByteArray Payload = QByteArray("firmware payload \x00\x01\x02\xff", 21).repeated(3000);
// A flash that starts a helper of its own and then never ends by itself.
const QByteArray HelperScript = "child\nprogress 0 10\nhang\n";

struct Build {
    const char *name;
    const char *path;
    bool wow64; // a 32-bit program on 64-bit Windows
};

const Build Builds[] = { { "64-bit", BURNLIGHT_VENDORTOOL64, false }, { "32-bit", BURNLIGHT_VENDORTOOL32, true } };

// One flashing run as the panel follows it.
struct FlashRun : QObject {
    explicit FlashRun(eFlash &flash)
    {
        connect(&flash, &eFlash::progressChanged, this, [this] { sinceOutput.start(); });
        connect(&flash, &eFlash::error, this, [this] { error = true; });
        connect(&flash, &eFlash::startFailed, this, [this] {
            error = true;
            ended = true;
        });
        connect(&flash, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, [this](int code, QProcess::ExitStatus status) {
            exitCode = code;
            crashed = status == QProcess::CrashExit;
            endAfterOutput = sinceOutput.isValid() ? sinceOutput.elapsed() : -1;
            ended = true;
        });
    }

    // As the panel judges a run (scene/content/ListView.qml): an ERROR line,
    // a crash, a failure exit or a tool that never ran fail it.
    QString verdict() const { return error || crashed || exitCode != 0 ? Failed : Complete; }

    QElapsedTimer sinceOutput;
    bool error = false;
    bool ended = false;
    bool crashed = false;
    int exitCode = 0;
    qint64 endAfterOutput = -1;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The process id a file beside the tool names, or 0 while there is none.
qint64 pidIn(const StandinDir &dir, const QString &name)
{
    return readFile(dir.filePath(name)).trimmed().toLongLong();
}

bool inJob(qint64 pid, HANDLE job)
{
    // Windows would take the limited right too; Wine asks for the full one.
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, DWORD(pid));
    BOOL result = FALSE;
    const bool asked = process && IsProcessInJob(process, job, &result);
    if (process)
        CloseHandle(process);
    return asked && result;
}

bool isWow64(qint64 pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    BOOL result = FALSE;
    if (process) {
        IsWow64Process(process, &result);
        CloseHandle(process);
    }
    return result;
}

// The system refuses a step of every start while this lives (the bridges'
// test seam).
struct Refusing {
    explicit Refusing(ToolProcess::Refusal step) { ToolProcess::refusal = step; }
    ~Refusing() { ToolProcess::refusal = ToolProcess::Refusal::None; }
    Refusing(const Refusing &) = delete;
    Refusing &operator=(const Refusing &) = delete;
};

} // namespace

class TstToolProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lookup_data();
    void lookup();
    void flash_data();
    void flash();
    void handledExceptions_data();
    void handledExceptions();
    void job_data();
    void job();
    void jobRefused_data();
    void jobRefused();
    void resumeRefused_data();
    void resumeRefused();
    void programEndedHard_data();
    void programEndedHard();
    void windowClosed_data();
    void windowClosed();

private:
    static void addBuildColumn();
    // One row for each build of the stand-in, named after it.
    static void addBuildRows();
    // Starts a flash with HelperScript through eFlash and waits until the
    // tool's helper runs.
    bool startHelperRun(eFlash &flash, const StandinDir &dir, qint64 *child);
    // The tool's own run time in microseconds, started through eFlash or
    // by a plain QProcess; -1 when it did not tell.
    static qint64 ownRunTime(const StandinDir &dir, bool throughBridge);
};

void TstToolProcess::initTestCase()
{
    qRegisterMetaType<QProcess::ExitStatus>();
    qRegisterMetaType<QProcess::ProcessError>();
    for (const Build &build : Builds)
        QVERIFY2(QFileInfo(QString::fromUtf8(build.path)).isFile(), build.path);
}

void TstToolProcess::addBuildColumn()
{
    QTest::addColumn<QString>("tool");
}

void TstToolProcess::addBuildRows()
{
    addBuildColumn();
    for (const Build &build : Builds)
        QTest::newRow(build.name) << QString::fromUtf8(build.path);
}

void TstToolProcess::lookup_data()
{
    addBuildRows();
}

void TstToolProcess::lookup()
{
    QFETCH(QString, tool);
    StandinDir dir(tool);
    QVERIFY(dir.isValid());
    QVERIFY(dir.writeFile(QStringLiteral("arpping.script"), "mac " + Mac.toUtf8() + "\n"));

    Arp arp;
    QSignalSpy received(&arp, &Arp::received);
    QSignalSpy finished(&arp, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    arp.getMac(QStringLiteral("127.0.0.2"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Timeout);
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.first().first().toString(), Mac + QStringLiteral("\r\n"));
    QCOMPARE(finished.first().at(0).toInt(), 0);
}

void TstToolProcess::flash_data()
{
    addBuildColumn();
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("crashNote");

    const QByteArray progress = "progress 0 20 40 60 80 100\n";
    struct Row {
        const char *name;
        QByteArray script;
        QString verdict;
        bool crashNote;
    };
    const Row rows[] = {
        { "flash", progress, Complete, false },
        // A protected tool sees no debugger, so it runs.
        { "refuses under a debugger", "refuse-debugger\n" + progress, Complete, false },
        // The tool's own crash handling runs, and the crash ends it at once.
        { "own crash filter", "crash-filter\nprogress 0 20 40\ncrash\n", Failed, true },
        { "crash without a filter", "progress 0 20 40\ncrash\n", Failed, false },
    };
    for (const Row &row : rows) {
        for (const Build &build : Builds)
            QTest::addRow("%s, %s", row.name, build.name) << QString::fromUtf8(build.path) << row.script << row.verdict << row.crashNote;
    }
}

void TstToolProcess::flash()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, script);
    QFETCH(QString, verdict);
    QFETCH(bool, crashNote);

    StandinDir dir(tool);
    QVERIFY(dir.isValid());
    QVERIFY(dir.writeFile(QStringLiteral("eflash.script"), script));
    QVERIFY(dir.writeFile(eFlash::tempPath(), Payload));

    eFlash flash;
    FlashRun run(flash);
    flash.flash(QStringLiteral("127.0.0.2"), Mac);
    QTRY_VERIFY_WITH_TIMEOUT(run.ended, Timeout);

    QCOMPARE(run.verdict(), verdict);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("received.bin"))), Payload);
    QCOMPARE(readFile(dir.filePath(eFlash::tempPath())), Payload);
    if (verdict == Complete) {
        QCOMPARE(flash.progress(), 100);
    } else {
        // Ended by the crash itself, with its code, right after its last line.
        qInfo("ended %lld ms after its last line", run.endAfterOutput);
        QVERIFY(run.crashed);
        QCOMPARE(run.exitCode, AccessViolation);
        QVERIFY2(run.endAfterOutput >= 0 && run.endAfterOutput <= Prompt,
            qPrintable(QStringLiteral("ended %1 ms after its last line").arg(run.endAfterOutput)));
    }
    const QByteArray note = readFile(dir.filePath(QStringLiteral("crash-note.txt")));
    QCOMPARE(!note.isEmpty(), crashNote);
    if (crashNote)
        QCOMPARE(note.trimmed(), QByteArray("crash 0xC0000005"));
}

void TstToolProcess::handledExceptions_data()
{
    addBuildRows();
}

qint64 TstToolProcess::ownRunTime(const StandinDir &dir, bool throughBridge)
{
    const QString runtime = dir.filePath(QStringLiteral("runtime.txt"));
    QFile::remove(runtime);
    if (throughBridge) {
        eFlash flash;
        FlashRun run(flash);
        flash.flash(QStringLiteral("127.0.0.2"), Mac);
        if (!QTest::qWaitFor([&run] { return run.ended; }, Timeout) || run.verdict() != Complete)
            return -1;
    } else {
        // The command line eFlash gives it.
        const QStringList arguments { QStringLiteral("-i"), QStringLiteral("127.0.0.2"), QStringLiteral("-m"), Mac, eFlash::tempPath(),
            QStringLiteral("--verbose") };
        QProcess plain;
        plain.start(QStringLiteral("./eflash.exe"), arguments);
        if (!plain.waitForFinished(Timeout) || plain.exitCode() != 0)
            return -1;
    }
    bool ok = false;
    const qint64 micros = readFile(runtime).trimmed().toLongLong(&ok);
    return ok ? micros : -1;
}

// Every exception a tool raises, even one it handles itself, must cost it
// no more than when a technician starts it by hand: a tool that is held up
// can miss the device's timing in the middle of a transfer. The least of
// three runs each way, taken in turns, keeps a busy machine out of it.
void TstToolProcess::handledExceptions()
{
    QFETCH(QString, tool);
    StandinDir dir(tool);
    QVERIFY(dir.isValid());
    QVERIFY(dir.writeFile(QStringLiteral("eflash.script"), "progress 0 10 20 30 40 50 60 70 80 90 100\ndelay 40\nexceptions 3000\n"));
    QVERIFY(dir.writeFile(eFlash::tempPath(), Payload));

    qint64 alone = std::numeric_limits<qint64>::max();
    qint64 bridged = alone;
    for (int round = 0; round < 3; ++round) {
        const qint64 byHand = ownRunTime(dir, false);
        const qint64 throughBridge = ownRunTime(dir, true);
        QVERIFY2(byHand > 0 && throughBridge > 0, "the tool did not run to its end");
        alone = std::min(alone, byHand);
        bridged = std::min(bridged, throughBridge);
    }
    qInfo("own run time: %lld us through eFlash, %lld us started alone", bridged, alone);
    QVERIFY2(bridged <= alone * 12 / 10, qPrintable(QStringLiteral("%1 us through eFlash, %2 us alone").arg(bridged).arg(alone)));
}

bool TstToolProcess::startHelperRun(eFlash &flash, const StandinDir &dir, qint64 *child)
{
    if (!dir.writeFile(QStringLiteral("eflash.script"), HelperScript) || !dir.writeFile(eFlash::tempPath(), Payload))
        return false;
    flash.flash(QStringLiteral("127.0.0.2"), Mac);
    if (!QTest::qWaitFor([&] { return pidIn(dir, QStringLiteral("child.pid")) > 0; }, Timeout))
        return false;
    *child = pidIn(dir, QStringLiteral("child.pid"));
    return flash.state() == QProcess::Running;
}

void TstToolProcess::job_data()
{
    addBuildColumn();
    QTest::addColumn<bool>("wow64");
    for (const Build &build : Builds)
        QTest::newRow(build.name) << QString::fromUtf8(build.path) << build.wow64;
}

void TstToolProcess::job()
{
    QFETCH(QString, tool);
    QFETCH(bool, wow64);
    StandinDir dir(tool);
    QVERIFY(dir.isValid());

    eFlash flash;
    qint64 child = 0;
    QVERIFY(startHelperRun(flash, dir, &child));
    const qint64 toolPid = flash.processId();
    QCOMPARE(isWow64(toolPid), wow64);

    HANDLE job = flash.job();
    QVERIFY(job);
    QVERIFY(inJob(toolPid, job));
    QVERIFY(inJob(child, job));
    // The question can be answered no: this test is in no job of the tool's.
    QVERIFY(!inJob(QCoreApplication::applicationPid(), job));
}

void TstToolProcess::jobRefused_data()
{
    addBuildRows();
}

// A system that will not put the tool into the job (a job of the program's
// own that forbids it): the flash still runs, as the tool on its own.
void TstToolProcess::jobRefused()
{
    QFETCH(QString, tool);
    StandinDir dir(tool);
    QVERIFY(dir.isValid());
    QVERIFY(dir.writeFile(QStringLiteral("eflash.script"), "progress 0 50 100\n"));
    QVERIFY(dir.writeFile(eFlash::tempPath(), Payload));

    const Refusing refusing(ToolProcess::Refusal::Job);
    eFlash flash;
    FlashRun run(flash);
    QSignalSpy started(&flash, &QProcess::started);
    flash.flash(QStringLiteral("127.0.0.2"), Mac);
    QCOMPARE(started.count(), 1);
    const qint64 toolPid = flash.processId();
    QVERIFY(flash.job());
    QVERIFY(!inJob(toolPid, flash.job()));
    QTRY_VERIFY_WITH_TIMEOUT(run.ended, Timeout);
    QCOMPARE(run.verdict(), Complete);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("received.bin"))), Payload);
}

void TstToolProcess::resumeRefused_data()
{
    addBuildColumn();
    QTest::addColumn<bool>("lookup");
    for (const Build &build : Builds) {
        QTest::addRow("flash, %s", build.name) << QString::fromUtf8(build.path) << false;
        QTest::addRow("lookup, %s", build.name) << QString::fromUtf8(build.path) << true;
    }
}

// A tool that was created but cannot be resumed never runs: it is ended and
// reported as a start that failed, exactly once and with no end of a run, as
// a missing tool is, so that the panel shows its error instead of waiting.
void TstToolProcess::resumeRefused()
{
    QFETCH(QString, tool);
    QFETCH(bool, lookup);
    StandinDir dir(tool);
    QVERIFY(dir.isValid());
    QVERIFY(dir.writeFile(QStringLiteral("arpping.script"), "mac " + Mac.toUtf8() + "\n"));
    QVERIFY(dir.writeFile(QStringLiteral("eflash.script"), "progress 0 50 100\n"));
    QVERIFY(dir.writeFile(eFlash::tempPath(), Payload));
    const QString image = lookup ? QStringLiteral("arpping.exe") : QStringLiteral("eflash.exe");

    const Refusing refusing(ToolProcess::Refusal::Resume);
    Arp arp;
    eFlash flash;
    ToolProcess &process = lookup ? static_cast<ToolProcess &>(arp) : flash;
    QSignalSpy failed(&process, &QProcess::errorOccurred);
    QSignalSpy finished(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    std::unique_ptr<QSignalSpy> startFailed;
    if (lookup) {
        startFailed = std::make_unique<QSignalSpy>(&arp, &Arp::startFailed);
        arp.getMac(QStringLiteral("127.0.0.2"));
    } else {
        startFailed = std::make_unique<QSignalSpy>(&flash, &eFlash::startFailed);
        flash.flash(QStringLiteral("127.0.0.2"), Mac);
    }

    // Reported within the start itself, as for a missing tool.
    QCOMPARE(startFailed->count(), 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().value<QProcess::ProcessError>(), QProcess::FailedToStart);
    QCOMPARE(process.state(), QProcess::NotRunning);
    QCOMPARE(TestPlatform::childProcessCount(image), 0);
    // Nothing more comes of it.
    QTest::qWait(500);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(startFailed->count(), 1);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("received.bin"))));
}

void TstToolProcess::programEndedHard_data()
{
    addBuildColumn();
    QTest::addColumn<bool>("taskkill");
    for (const Build &build : Builds) {
        QTest::addRow("TerminateProcess, %s", build.name) << QString::fromUtf8(build.path) << false;
        QTest::addRow("taskkill /f, %s", build.name) << QString::fromUtf8(build.path) << true;
    }
}

// The program ended in the middle of a flash, by a crash or from the task
// manager: no clean-up of its own runs, and still neither the tool nor the
// tool's own helper may go on running.
void TstToolProcess::programEndedHard()
{
    QFETCH(QString, tool);
    QFETCH(bool, taskkill);
    StandinDir dir(tool);
    QVERIFY(dir.isValid());
    QVERIFY(dir.writeFile(QStringLiteral("eflash.script"), HelperScript));
    QVERIFY(dir.writeFile(eFlash::tempPath(), Payload));

    QProcess host;
    host.setWorkingDirectory(dir.path());
    host.start(QStringLiteral(BURNLIGHT_TOOLHOST), QStringList());
    QVERIFY(host.waitForStarted(Timeout));
    QByteArray said;
    QVERIFY(QTest::qWaitFor(
        [&] {
            said += host.readAllStandardOutput();
            return said.contains('\n');
        },
        Timeout));
    QVERIFY2(said.startsWith("started "), said.constData());
    const qint64 toolPid = said.mid(8).trimmed().toLongLong();
    QTRY_VERIFY_WITH_TIMEOUT(pidIn(dir, QStringLiteral("child.pid")) > 0, Timeout);
    const qint64 child = pidIn(dir, QStringLiteral("child.pid"));
    QVERIFY(TestPlatform::processAlive(toolPid));
    QVERIFY(TestPlatform::processAlive(child));

    if (taskkill) {
        const QStringList arguments { QStringLiteral("/f"), QStringLiteral("/pid"), QString::number(host.processId()) };
        QCOMPARE(QProcess::execute(QStringLiteral("taskkill"), arguments), 0);
    } else {
        host.kill();
    }
    QVERIFY(host.waitForFinished(Timeout));
    QTRY_VERIFY_WITH_TIMEOUT(!TestPlatform::processAlive(toolPid) && !TestPlatform::processAlive(child), Prompt);
}

void TstToolProcess::windowClosed_data()
{
    addBuildRows();
}

// The window closed in the middle of a flash destroys the flash object.
void TstToolProcess::windowClosed()
{
    QFETCH(QString, tool);
    StandinDir dir(tool);
    QVERIFY(dir.isValid());

    qint64 toolPid = 0;
    qint64 child = 0;
    {
        eFlash flash;
        QVERIFY(startHelperRun(flash, dir, &child));
        toolPid = flash.processId();
        QVERIFY(TestPlatform::processAlive(child));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!TestPlatform::processAlive(toolPid) && !TestPlatform::processAlive(child), Prompt);
}

QTEST_GUILESS_MAIN(TstToolProcess)
#include "tst_toolprocess.moc"
