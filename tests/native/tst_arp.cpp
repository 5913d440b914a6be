#include "arp.h"
#include "standindir.h"
#include "testplatform.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

constexpr int Timeout = 20000;

// Records every signal of one Arp as text, in the order of emission. A
// QObject, so that its connections end with it.
struct Recorder : QObject {
    explicit Recorder(Arp &arp)
    {
        QObject::connect(&arp, &Arp::gettingMac, this, [this, &arp] {
            events << QStringLiteral("gettingMac");
            stateAtGettingMac << arp.state();
        });
        QObject::connect(&arp, &Arp::noResponse, this, [this] { events << QStringLiteral("noResponse"); });
        QObject::connect(&arp, &Arp::received, this, [this](const QString &mac) { events << QStringLiteral("received:") + mac; });
        QObject::connect(&arp, &Arp::startFailed, this, [this] { events << QStringLiteral("startFailed"); });
        QObject::connect(
            &arp, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, [this] { events << QStringLiteral("finished"); });
    }

    int count(const QString &event) const { return events.count(event); }

    QStringList events;
    QList<QProcess::ProcessState> stateAtGettingMac;
};

QJsonObject hexScript(const QList<QByteArray> &writes)
{
    QJsonArray hex;
    for (const QByteArray &write : writes)
        hex.append(QString::fromLatin1(write.toHex()));
    // The pause makes every write arrive on its own, so that split lines
    // really reach the bridge in pieces.
    return QJsonObject { { QStringLiteral("hex"), hex }, { QStringLiteral("delay_ms"), 150 } };
}

} // namespace

class TstArp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void output_data();
    void output();
    void lastLine_data();
    void lastLine();
    void defaultTool_data();
    void defaultTool();
    void argumentsAndOrder();
    void secondLookupAfterFinishedOne();
    void newLookupEndsRunningOne();
    void killedRunLeavesNoPartialLine();
    void missingTool();
    void garbageOutput();
    void flood_data();
    void flood();
    void destroyingEndsTool();

private:
    QStringList lookUp(const QString &ip);
    QStringList lookUpWithScript(const QJsonObject &script);

    std::unique_ptr<StandinDir> m_dir;
};

void TstArp::init()
{
    BURNLIGHT_SKIP_IF_EXCLUDED("arp");
    m_dir.reset();
    m_dir = std::make_unique<StandinDir>();
    QVERIFY(m_dir->isValid());
}

// One lookup run to its end, as the scene would see it.
QStringList TstArp::lookUp(const QString &ip)
{
    Arp arp;
    Recorder recorder(arp);
    arp.getMac(ip);
    if (!QTest::qWaitFor([&] { return recorder.count(QStringLiteral("finished")) == 1; }, Timeout))
        recorder.events << QStringLiteral("(no end)");
    return recorder.events;
}

void TstArp::output_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QStringList>("expected");

    using L = QList<QByteArray>;
    const QString g = QStringLiteral("gettingMac");
    const QString nr = QStringLiteral("noResponse");
    const QString f = QStringLiteral("finished");

    QTest::newRow("third of four fields") << L { "a b c d\n" } << QStringList { g, "received:c", f };
    QTest::newRow("double space") << L { "a  b c\n" } << QStringList { g, "received:b", f };
    QTest::newRow("CR LF kept") << L { "Reply 127.0.0.2 00:1a:2b:3c:4d:5e\r\n" } << QStringList { g, "received:00:1a:2b:3c:4d:5e\r\n", f };
    QTest::newRow("first line with two fields") << L { "a b\n", "x y z\n" } << QStringList { g, "received:", f };
    QTest::newRow("two no responses") << L { "No response\n", "No response\n" } << QStringList { g, nr, nr, f };
    QTest::newRow("mac then no response") << L { "a b c\n", "No response from x\n" } << QStringList { g, "received:c\n", nr, f };
    QTest::newRow("no response does not block the mac") << L { "No response\n", "a b c\n" } << QStringList { g, nr, "received:c\n", f };
    QTest::newRow("nul-led line") << L { QByteArray("\0a b c\n", 7), "d e f\n" } << QStringList { g, "received:f\n", f };
    QTest::newRow("nul inside line") << L { QByteArray("a b\0c d e\n", 10) } << QStringList { g, "received:", f };
    QTest::newRow("no response after nul is ignored") << L { QByteArray("a\0No response\n", 15) } << QStringList { g, "received:", f };
    QTest::newRow("empty line counts") << L { "\n", "a b c\n" } << QStringList { g, "received:", f };
    QTest::newRow("lower-case no response is a line") << L { "no response here\n" } << QStringList { g, "received:here\n", f };
    QTest::newRow("split across writes") << L { "Reply 1.2.3.4 AA:", "BB:CC\r", "\n" } << QStringList { g, "received:AA:BB:CC\r\n", f };
    QTest::newRow("split inside a character") << L { "a b caf\xc3", "\xa9\n" }
                                              << QStringList { g, QString::fromUtf8("received:caf\xc3\xa9\n"), f };
    QTest::newRow("two lines in one write") << L { "No response\na b c\n" } << QStringList { g, nr, "received:c\n", f };
}

// A lookup of a device that only the script speaks for.
QStringList TstArp::lookUpWithScript(const QJsonObject &script)
{
    const QString ip = QStringLiteral("127.0.0.2");
    if (!m_dir->writeDevice(ip, { { QStringLiteral("mac"), QJsonValue() }, { QStringLiteral("arp"), script } }))
        return { QStringLiteral("(no device written)") };
    return lookUp(ip);
}

void TstArp::output()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QStringList, expected);
    QCOMPARE(lookUpWithScript(hexScript(writes)), expected);
}

// What the tool printed after its last line feed is its last line, read when
// the tool has ended by itself, whatever its exit code. A tool that was
// killed or crashed may have been cut anywhere in that line.
void TstArp::lastLine_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    // How the tool ends after its output: keys of the stand-in's script.
    QTest::addColumn<QJsonObject>("ending");
    QTest::addColumn<QStringList>("expected");

    using L = QList<QByteArray>;
    const QString g = QStringLiteral("gettingMac");
    const QString nr = QStringLiteral("noResponse");
    const QString f = QStringLiteral("finished");
    const QJsonObject clean;
    const QJsonObject failure { { "exit", 1 } };
    const QJsonObject crash { { "crash", true } };

    QTest::newRow("only line") << L { "a b c" } << clean << QStringList { g, "received:c", f };
    QTest::newRow("MAC in pieces") << L { "Reply 1.2.3.4 ", "AA:BB:", "CC" } << clean << QStringList { g, "received:AA:BB:CC", f };
    QTest::newRow("MAC, then a failure exit") << L { "Reply 1.2.3.4 AA:BB:CC" } << failure << QStringList { g, "received:AA:BB:CC", f };
    QTest::newRow("no response after a MAC") << L { "a b c\n", "No response" } << clean << QStringList { g, "received:c\n", nr, f };
    QTest::newRow("no response in pieces, failure exit") << L { "No resp", "onse from 1.2.3.4" } << failure << QStringList { g, nr, f };
    QTest::newRow("second MAC is not read") << L { "a b c\n", "d e f" } << clean << QStringList { g, "received:c\n", f };
    QTest::newRow("line feed last: nothing more") << L { "a b c\n" } << clean << QStringList { g, "received:c\n", f };
    QTest::newRow("crash cuts the MAC") << L { "Reply 1.2.3.4 AA:BB" } << crash << QStringList { g, f };
    QTest::newRow("crash after a line feed") << L { "No response\n", "a b c" } << crash << QStringList { g, nr, f };
}

void TstArp::lastLine()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QJsonObject, ending);
    QFETCH(QStringList, expected);

    QJsonObject script = hexScript(writes);
    for (auto it = ending.constBegin(); it != ending.constEnd(); ++it)
        script.insert(it.key(), it.value());
    QCOMPARE(lookUpWithScript(script), expected);
}

// The stand-in's own answers, shaped like those of the real tool.
void TstArp::defaultTool_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("device answers") << true << QStringList { "gettingMac", "received:00:11:22:33:44:55\r\n", "finished" };
    QTest::newRow("no device") << false << QStringList { "gettingMac", "noResponse", "finished" };
}

void TstArp::defaultTool()
{
    QFETCH(bool, known);
    QFETCH(QStringList, expected);

    const QString ip = QStringLiteral("127.0.0.3");
    if (known)
        QVERIFY(m_dir->writeDevice(ip, { { QStringLiteral("mac"), QStringLiteral("00:11:22:33:44:55") } }));

    QCOMPARE(lookUp(ip), expected);
}

void TstArp::argumentsAndOrder()
{
    Arp arp;
    Recorder recorder(arp);
    // An address only printed by the stand-in; nothing is sent to it.
    arp.getMac(QStringLiteral("192.168.1.20"));
    // The scene's handler runs before the tool is started.
    QCOMPARE(recorder.events, QStringList { "gettingMac" });
    QCOMPARE(recorder.stateAtGettingMac, QList<QProcess::ProcessState> { QProcess::NotRunning });
    QTRY_VERIFY_WITH_TIMEOUT(recorder.count(QStringLiteral("finished")) == 1, Timeout);

    const QList<QJsonObject> calls = m_dir->calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().value(QStringLiteral("tool")).toString(), QStringLiteral("arpping.exe"));
    QCOMPARE(
        calls.first().value(QStringLiteral("argv")).toVariant().toStringList(), QStringList({ "-n", "1", "-w", "3000", "192.168.1.20" }));
    // No working directory of its own: the tool inherits the program's.
    QCOMPARE(
        QFileInfo(calls.first().value(QStringLiteral("cwd")).toString()).canonicalFilePath(), QFileInfo(m_dir->path()).canonicalFilePath());
}

void TstArp::secondLookupAfterFinishedOne()
{
    const QString ip = QStringLiteral("127.0.0.4");
    QVERIFY(m_dir->writeDevice(ip, { { QStringLiteral("mac"), QStringLiteral("aa:bb:cc:dd:ee:ff") } }));

    Arp arp;
    Recorder recorder(arp);
    arp.getMac(ip);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.count(QStringLiteral("finished")) == 1, Timeout);
    arp.getMac(ip);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.count(QStringLiteral("finished")) == 2, Timeout);

    const QString mac = QStringLiteral("received:aa:bb:cc:dd:ee:ff\r\n");
    QCOMPARE(recorder.events, QStringList({ "gettingMac", mac, "finished", "gettingMac", mac, "finished" }));
    QCOMPARE(m_dir->calls().size(), 2);
}

// The earlier run is ended and its end reported before the new lookup is
// announced, so that the scene never mistakes the old end for the new one.
void TstArp::newLookupEndsRunningOne()
{
    const QString slow = QStringLiteral("127.0.0.5");
    const QString quick = QStringLiteral("127.0.0.6");
    QVERIFY(m_dir->writeDevice(slow, { { QStringLiteral("arp"), QJsonObject { { QStringLiteral("hang"), true } } } }));
    QVERIFY(m_dir->writeDevice(quick, { { QStringLiteral("mac"), QStringLiteral("01:02:03:04:05:06") } }));

    Arp arp;
    Recorder recorder(arp);
    arp.getMac(slow);
    // Wait until the stand-in really runs, not merely until it was forked.
    QTRY_VERIFY_WITH_TIMEOUT(m_dir->calls().size() == 1, Timeout);
    QCOMPARE(arp.state(), QProcess::Running);

    arp.getMac(quick);
    QCOMPARE(recorder.events, QStringList({ "gettingMac", "finished", "gettingMac" }));
    QCOMPARE(recorder.stateAtGettingMac.last(), QProcess::NotRunning);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.count(QStringLiteral("finished")) == 2, Timeout);
    QCOMPARE(recorder.events, QStringList({ "gettingMac", "finished", "gettingMac", "received:01:02:03:04:05:06\r\n", "finished" }));
}

// What a killed run left of an unfinished line must not become the start of
// the next run's first line.
void TstArp::killedRunLeavesNoPartialLine()
{
    const QString slow = QStringLiteral("127.0.0.10");
    const QString quick = QStringLiteral("127.0.0.11");
    QVERIFY(m_dir->writeDevice(slow,
        { { QStringLiteral("arp"),
            QJsonObject { { QStringLiteral("lines"), QJsonArray { "Reply x" } }, { QStringLiteral("hang"), true } } } }));
    QVERIFY(m_dir->writeDevice(quick, { { QStringLiteral("mac"), QStringLiteral("01:02:03:04:05:06") } }));

    Arp arp;
    Recorder recorder(arp);
    // Connected after the bridge's own slot: once it fires, the bridge has
    // read the unfinished line.
    QSignalSpy arrived(&arp, &QProcess::readyReadStandardOutput);
    arp.getMac(slow);
    QTRY_VERIFY_WITH_TIMEOUT(arrived.count() >= 1, Timeout);
    arp.getMac(quick);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.count(QStringLiteral("finished")) == 2, Timeout);
    QCOMPARE(recorder.events, QStringList({ "gettingMac", "finished", "gettingMac", "received:01:02:03:04:05:06\r\n", "finished" }));
}

void TstArp::missingTool()
{
    m_dir.reset();
    m_dir = std::make_unique<StandinDir>(false);
    QVERIFY(m_dir->isValid());

    Arp arp;
    Recorder recorder(arp);
    arp.getMac(QStringLiteral("127.0.0.7"));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.count(QStringLiteral("startFailed")) == 1, Timeout);
    QCOMPARE(arp.state(), QProcess::NotRunning);

    // Once the tool is there, the same object works; anything the failed
    // start had still owed would show up in between.
    QVERIFY(QFile::copy(StandinDir::standinSource(), m_dir->filePath(QStringLiteral("arpping.exe"))));
    QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("arpping.exe")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    arp.getMac(QStringLiteral("127.0.0.7"));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.count(QStringLiteral("finished")) == 1, Timeout);
    QCOMPARE(recorder.events, QStringList({ "gettingMac", "startFailed", "gettingMac", "noResponse", "finished" }));
}

void TstArp::garbageOutput()
{
    const QString ip = QStringLiteral("127.0.0.8");
    QVERIFY(m_dir->writeDevice(ip,
        { { QStringLiteral("arp"),
            QJsonObject { { QStringLiteral("random_bytes"), 200000 }, { QStringLiteral("long_line"), 300000 } } } }));

    const QStringList events = lookUp(ip);
    QVERIFY2(events.filter(QRegularExpression(QStringLiteral("^received:"))).size() <= 1, qPrintable(events.join(',')));
    QCOMPARE(events.first(), QStringLiteral("gettingMac"));
    QCOMPARE(events.last(), QStringLiteral("finished"));
}

// A lookup program stuck printing without line feeds: the endless line is
// dropped as it arrives, so the whole test program stays under 200 MiB, and
// it is no line at all: the next line is read as the first.
void TstArp::flood_data()
{
    QTest::addColumn<QJsonArray>("after");
    QTest::addColumn<QStringList>("expected");

    const QString g = QStringLiteral("gettingMac");
    const QString f = QStringLiteral("finished");
    QTest::newRow("then the MAC") << QJsonArray { "\r\nReply 1.2.3.4 AA:BB:CC\r\n" } << QStringList { g, "received:AA:BB:CC\r\n", f };
    QTest::newRow("then no response") << QJsonArray { " a b c\n", "No response\n" } << QStringList { g, "noResponse", f };
    QTest::newRow("to the end") << QJsonArray { " a b c" } << QStringList { g, f };
}

void TstArp::flood()
{
    QFETCH(QJsonArray, after);
    QFETCH(QStringList, expected);
    const QString ip = QStringLiteral("127.0.0.12");
    QVERIFY(m_dir->writeDevice(ip,
        { { QStringLiteral("arp"),
            QJsonObject { { QStringLiteral("flood"), QStringLiteral("x") }, { QStringLiteral("flood_mib"), 256 },
                { QStringLiteral("flood_seconds"), 10 }, { QStringLiteral("after"), after } } } }));

    const qint64 before = TestPlatform::residentBytes();
    Arp arp;
    Recorder recorder(arp);
    arp.getMac(ip);
    qint64 peak = 0;
    QVERIFY(TestPlatform::waitNotingPeak([&] { return recorder.count(QStringLiteral("finished")) == 1; }, Timeout, &peak));
    QCOMPARE(recorder.events, expected);
    QVERIFY(peak > 0);
    if (!TestPlatform::sanitizedBuild())
        QVERIFY2(
            peak < 200 << 20, qPrintable(QStringLiteral("the test program held %1 MiB, %2 MiB before").arg(peak >> 20).arg(before >> 20)));
}

void TstArp::destroyingEndsTool()
{
    const QString ip = QStringLiteral("127.0.0.9");
    QVERIFY(m_dir->writeDevice(ip, { { QStringLiteral("arp"), QJsonObject { { QStringLiteral("hang"), true } } } }));

    auto arp = std::make_unique<Arp>();
    arp->getMac(ip);
    QTRY_VERIFY_WITH_TIMEOUT(m_dir->calls().size() == 1, Timeout);
    const qint64 pid = arp->processId();
    QVERIFY(pid > 0);
    QVERIFY(TestPlatform::processAlive(pid));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Destroyed while process")));
    arp.reset();
    // Ended and reaped: the id no longer names a process of ours.
    QVERIFY(!TestPlatform::processAlive(pid));
}

QTEST_GUILESS_MAIN(TstArp)
#include "tst_arp.moc"
