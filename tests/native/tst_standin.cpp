// The stand-in tool itself, where the bridge tests do not already show what
// it does: the name it acts by, where its output goes, the script sources,
// the payload copy, and noise that replays for the same seed.
#include "standindir.h"
#include "testplatform.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

namespace {

constexpr int Timeout = 20000;
// The address passed to both tools. StandinDir also uses it as the key for the device record
// written before a run and the payload read after it.
const QString Ip = QStringLiteral("127.0.0.2");

// exitCode -1 and CrashExit stand for a run that never finished or could not be installed. Every
// comparison with NormalExit fails on them.
struct Run {
    QByteArray out;
    QByteArray err;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
};

// Arguments for eflash: the address after -i, "m" after -m, the payload path and --verbose. The
// behaviour test also expects the logged argv to equal this list.
QStringList flashArgs(const QString &payload)
{
    return { QStringLiteral("-i"), Ip, QStringLiteral("-m"), QStringLiteral("m"), payload, QStringLiteral("--verbose") };
}

// Compact JSON keeps the whole script on one line, as the value of an ARPPING_SCRIPT or
// EFLASH_SCRIPT variable.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

class TstStandin : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void behaviour_data();
    void behaviour();
    void noise_data();
    void noise();

private:
    // Each env entry is NAME=value and is added on top of the system environment.
    Run run(const QString &tool, const QStringList &args, const QStringList &env = {});

    // A fresh directory comes from init and goes in cleanup. Installed copies, logs, device
    // records and received payloads therefore do not carry over.
    std::unique_ptr<StandinDir> m_dir;
};

void TstStandin::init()
{
    BURNLIGHT_SKIP_IF_EXCLUDED("standin");
    m_dir = std::make_unique<StandinDir>();
    QVERIFY(m_dir->isValid());
    // "abc" is the payload the flash rows expect the device to receive. The script file writes one
    // line and exits with 4, as the "script from a file" row expects.
    QVERIFY(m_dir->writeFile(QStringLiteral("payload.bin"), "abc"));
    QVERIFY(m_dir->writeFile(QStringLiteral("script.json"), R"({"lines": ["from a file\n"], "exit": 4})"));
}

void TstStandin::cleanup()
{
    m_dir.reset();
}

// Runs the stand-in installed under the name tool, with NAME=value pairs
// added to the environment.
Run TstStandin::run(const QString &tool, const QStringList &args, const QStringList &env)
{
    const QString path = m_dir->filePath(tool);
    if (!QFile::exists(path)) {
        // Owner-only read, write and execute. If either step fails, the default Run is returned.
        if (!QFile::copy(StandinDir::standinSource(), path)
            || !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return {};
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Split at the first '=', so "A=b=c" sets A to "b=c", and "A=" sets A to an empty value.
    for (const QString &pair : env)
        environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("./") + tool, args);
    Run result;
    // Killing and waiting again keeps the process from outliving the QProcess. The returned Run
    // keeps its failure defaults.
    if (!process.waitForFinished(Timeout)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // The two channels are read apart, which lets rows check stdout and stderr on their own.
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.exitCode = process.exitCode();
    result.status = process.exitStatus();
    return result;
}

void TstStandin::behaviour_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QJsonObject>("device");
    // An empty device object writes no record. An empty errPart requires empty stderr. logged says
    // whether one call record is expected, and received is the payload the device must end up
    // holding.
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("errPart");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<QByteArray>("received");

    const QStringList ip { Ip };
    const QJsonObject mac { { "mac", "aa:bb" } };
    // The reply a device record with mac "aa:bb" yields: "Reply", the address, the mac, then CR
    // LF.
    const QByteArray reply = "Reply 127.0.0.2 aa:bb\r\n";

    QTest::newRow("name without .exe") << "arpping" << ip << QStringList() << mac << reply << "" << 0 << true << QByteArray();
    QTest::newRow("name in upper case") << "EFLASH.EXE" << flashArgs("payload.bin") << QStringList()
                                        << QJsonObject { { "flash", QJsonObject { { "progress", QJsonArray { 7 } } } } }
                                        << QByteArray("Writing flash: Complete: 7%\r\n") << "" << 0 << true << QByteArray("abc");
    // A name that is neither tool writes only to stderr, exits with 2 and logs no call.
    QTest::newRow("any other name") << "standin" << ip << QStringList() << mac << QByteArray() << "arpping.exe or eflash.exe" << 2 << false
                                    << QByteArray();
    QTest::newRow("stderr apart from stdout")
        << "arpping.exe" << ip << QStringList()
        << QJsonObject { { "arp", QJsonObject { { "stderr", "to stderr\n" }, { "lines", QJsonArray { "to stdout\n" } } } } }
        << QByteArray("to stdout\n") << "to stderr\n"
        << 0 << true << QByteArray();
    // Spaces between and around the hex pairs are ignored. The expected length is given because
    // the output holds a NUL.
    QTest::newRow("hex with spaces between pairs")
        << "arpping.exe" << ip << QStringList() << QJsonObject { { "arp", QJsonObject { { "hex", QJsonArray { "0d 0a", " 00ff " } } } } }
        << QByteArray("\r\n\0\xff", 4) << "" << 0 << true << QByteArray();
    // The valid piece before the bad one is still written, so stdout holds "\r" before the failure
    // with exit 1.
    QTest::newRow("broken hex") << "arpping.exe" << ip << QStringList()
                                << QJsonObject { { "arp", QJsonObject { { "hex", QJsonArray { "0d", "0g" } } } } } << QByteArray("\r")
                                << "hex" << 1 << true << QByteArray();
    QTest::newRow("script from a file") << "arpping.exe" << ip << QStringList { "ARPPING_SCRIPT=@script.json" } << mac
                                        << QByteArray("from a file\n") << "" << 4 << true << QByteArray();
    QTest::newRow("script of null defers to the registry")
        << "arpping.exe" << ip << QStringList { "ARPPING_SCRIPT=null" } << mac << reply << "" << 0 << true << QByteArray();
    QTest::newRow("script that is no object") << "arpping.exe" << ip << QStringList { "ARPPING_SCRIPT=[1]" } << mac << QByteArray()
                                              << "ARPPING_SCRIPT" << 1 << true << QByteArray();
    // An address that is a path out of the device directory finds no record and gets the
    // no-response line with exit 1.
    QTest::newRow("address leading out of the registry")
        << "arpping.exe" << QStringList { "../simdevices/127.0.0.2" } << QStringList() << mac
        << QByteArray("No response from ../simdevices/127.0.0.2\r\n") << "" << 1 << true << QByteArray();
    // A whole MiB of the text, the last copy cut, then what follows it.
    QTest::newRow("flood bounded by its size, then more")
        << "arpping.exe" << ip << QStringList()
        << QJsonObject { { "arp",
               QJsonObject {
                   { "flood", "abc" }, { "flood_mib", 1 }, { "after", QJsonArray { "\r\n", "Reply x y\r\n" } }, { "exit", 3 } } } }
        << QByteArray("abc").repeated(1 << 20).left(1 << 20) + "\r\nReply x y\r\n"
        << "" << 3 << true << QByteArray();
    // The script forces the copy without any device record, and the payload still reaches
    // received.
    QTest::newRow("copy forced without a device")
        << "eflash.exe" << flashArgs("payload.bin")
        << QStringList { "EFLASH_SCRIPT=" + json({ { "copy", true }, { "lines", QJsonArray { "ok\r\n" } } }) } << QJsonObject()
        << QByteArray("ok\r\n") << "" << 0 << true << QByteArray("abc");
    // A device record can switch the copy off. It then exits with 5 and writes nothing.
    QTest::newRow("copy suppressed for a device")
        << "eflash.exe" << flashArgs("payload.bin") << QStringList()
        << QJsonObject { { "flash", QJsonObject { { "copy", false }, { "exit", 5 } } } } << QByteArray() << "" << 5 << true << QByteArray();
    // A payload that cannot be read is reported on stdout, not stderr, and nothing is received.
    QTest::newRow("payload that cannot be read") << "eflash.exe" << flashArgs("missing.bin") << QStringList() << mac
                                                 << QByteArray("ERROR: cannot read missing.bin\r\n") << "" << 1 << true << QByteArray();
    QTest::newRow("payload that is a directory") << "eflash.exe" << flashArgs("simdevices") << QStringList() << mac
                                                 << QByteArray("ERROR: cannot read simdevices\r\n") << "" << 1 << true << QByteArray();
}

void TstStandin::behaviour()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QFETCH(QStringList, env);
    QFETCH(QJsonObject, device);
    QFETCH(QByteArray, out);
    QFETCH(QString, errPart);
    QFETCH(int, exitCode);
    QFETCH(bool, logged);
    QFETCH(QByteArray, received);

    // Rows with an empty object leave the address without a device record.
    if (!device.isEmpty())
        QVERIFY(m_dir->writeDevice(Ip, device));
    // The log is removed first, so any file found afterwards comes from this run alone.
    QFile kept(m_dir->filePath(QStringLiteral("standin-stderr.log")));
    kept.remove();

    const Run result = run(tool, args, env);
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.out, out);
    if (errPart.isEmpty())
        QCOMPARE(result.err, QByteArray());
    else
        QVERIFY2(result.err.contains(errPart.toUtf8()), result.err.constData());
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(m_dir->received(Ip), received);
    // Standard error is also kept beside the tool, for the test's log.
    if (result.err.isEmpty()) {
        // A run that writes nothing to stderr creates no log file at all.
        QVERIFY(!kept.exists());
    } else {
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QByteArray log = kept.readAll();
        // Only containment of the trimmed text is checked, so the log may hold more around it.
        QVERIFY2(log.contains(result.err.trimmed()), log.constData());
    }

    const QList<QJsonObject> calls = m_dir->calls();
    // A recognised tool records exactly one call. The "any other name" row records none.
    QCOMPARE(calls.size(), logged ? 1 : 0);
    if (logged) {
        // The recorded name is the canonical lower-case one with ".exe", whatever the copy was
        // called. "EFLASH.EXE" is logged as eflash.exe and "arpping" as arpping.exe.
        QCOMPARE(calls.first().value(QStringLiteral("tool")).toString(),
            tool.startsWith(QLatin1String("arp"), Qt::CaseInsensitive) ? QStringLiteral("arpping.exe") : QStringLiteral("eflash.exe"));
        QCOMPARE(calls.first().value(QStringLiteral("argv")).toVariant().toStringList(), args);
    }
}

// The digests are those of Python's random.Random(seed).randbytes(size), which
// the tool's noise follows, so a seed noted from a failing run replays.
void TstStandin::noise_data()
{
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("md5");

    // Eleven bytes do not fill whole words, so the last word is cut. "no seed" has the same
    // digest, which makes a missing seed equal to seed 1.
    QTest::newRow("seed 1, last word partial") << QJsonObject { { "random_bytes", 11 }, { "seed", 1 } } << 11
                                               << QByteArray("5a3afe565e6fe1a0b8238ebd160e0ea2");
    QTest::newRow("no seed is seed 1") << QJsonObject { { "random_bytes", 11 } } << 11 << QByteArray("5a3afe565e6fe1a0b8238ebd160e0ea2");
    QTest::newRow("seed 0") << QJsonObject { { "random_bytes", 5 }, { "seed", 0 } } << 5 << QByteArray("9cb4986133fcec6bd0ff1fa9fb91a5ec");
    QTest::newRow("negative seed as its magnitude")
        << QJsonObject { { "random_bytes", 9 }, { "seed", -99 } } << 9 << QByteArray("cc9f6609690e44feb71c68125b63b938");
    // JSON numbers are doubles; 2^40+5 is still exact in one, so the whole seed reaches the tool.
    QTest::newRow("seed beyond 32 bits") << QJsonObject { { "random_bytes", 6 }, { "seed", double((1LL << 40) + 5) } } << 6
                                         << QByteArray("b2d73820b325f76d2ad0ed20c27d86da");
    QTest::newRow("text seed") << QJsonObject { { "random_bytes", 6 }, { "seed", "abc" } } << 6
                               << QByteArray("8ba277886a0fc25354236463cdad8e33");
    // A size large enough to need more than one piece, so the pieces must join into the same
    // stream.
    QTest::newRow("more than one piece") << QJsonObject { { "random_bytes", 131075 }, { "seed", 7 } } << 131075
                                         << QByteArray("6e658723d4d5fe9073f5f251d4cf8552");
}

void TstStandin::noise()
{
    QFETCH(QJsonObject, script);
    QFETCH(int, size);
    QFETCH(QByteArray, md5);

    // The script travels inline in the environment, so no device record is needed.
    const QStringList env { "ARPPING_SCRIPT=" + json(script) };
    const Run first = run(QStringLiteral("arpping.exe"), { Ip }, env);
    QCOMPARE(first.status, QProcess::NormalExit);
    // The size is checked before the digest, so a short or long output fails with a plain size
    // mismatch.
    QCOMPARE(first.out.size(), size);
    QCOMPARE(QCryptographicHash::hash(first.out, QCryptographicHash::Md5).toHex(), md5);
    // And again: the same seed, the same bytes.
    QCOMPARE(run(QStringLiteral("arpping.exe"), { Ip }, env).out, first.out);
}

QTEST_GUILESS_MAIN(TstStandin)
#include "tst_standin.moc"
