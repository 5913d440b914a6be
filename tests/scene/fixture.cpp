#include "fixture.h"

#include "animationclock.h"
#include "devicemanagerclient.h"
#include "testplatform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleHints>
#include <QUrl>

namespace {

// Reads one JSON object per line. Blank lines are skipped, a line that is not a JSON object yields
// an empty map, and a file that cannot be opened yields an empty list.
QVariantList readJsonLines(const QString &path)
{
    QVariantList out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        out.append(QJsonDocument::fromJson(line).object().toVariantMap());
    }
    return out;
}

// The key of m_devices and m_remoteDevices, which stopDevices() splits again at the last colon.
QString key(const QString &host, int port)
{
    return host + QLatin1Char(':') + QString::number(port);
}

QPair<QHostAddress, int> addressBlock()
{
    // Computed once per process. Anything but an IPv4 loopback block with a 16-bit prefix ends the
    // test at once, since every device address is derived from it.
    static const QPair<QHostAddress, int> block = [] {
        const QString text = qEnvironmentVariable("BURNLIGHT_ADDRESSES");
        const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(text);
        if (subnet.first.protocol() != QAbstractSocket::IPv4Protocol || !subnet.first.isLoopback() || subnet.second != 16)
            qFatal("BURNLIGHT_ADDRESSES is \"%s\", not a block 127.N.0.0/16: run the scene tests through CTest, "
                   "which gives every test a block of its own",
                qPrintable(text));
        return subnet;
    }();
    return block;
}

} // namespace

Fixture::Fixture(QObject *parent) : QObject(parent) { }

Fixture::~Fixture()
{
    uninstallAnimationClock();
    stopDevices();
}

QString Fixture::sourceDir()
{
    return QStringLiteral(BURNLIGHT_SOURCE_DIR);
}

QString Fixture::workDir()
{
    // m_dir is set before installStandins() runs, because that function calls workDir() again;
    // with the order reversed the two calls would recurse without end.
    if (!m_dir) {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir(m_dir->path()).mkpath(QStringLiteral("simdevices"));
        // Relative paths used elsewhere, such as standin-calls.jsonl, resolve against this
        // directory.
        QDir::setCurrent(m_dir->path());
        installStandins();
    }
    return m_dir->path();
}

void Fixture::installStandins()
{
    // The one built stand-in acts as either tool by the name it is copied to.
    const QString standin = QStringLiteral(BURNLIGHT_STANDIN);
    for (const QString &tool : { QStringLiteral("arpping.exe"), QStringLiteral("eflash.exe") }) {
        const QString target = workDir() + QLatin1Char('/') + tool;
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(target);
        QFile::copy(standin, target);
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }
}

QString Fixture::simDir() const
{
    return m_dir ? m_dir->filePath(QStringLiteral("simdevices")) : QString();
}

QString Fixture::requestLogPath(const QString &host, int port) const
{
    return simDir() + QStringLiteral("/%1-%2.requests.jsonl").arg(host).arg(port);
}

QString Fixture::address(int subnet, int host) const
{
    // The host byte is limited to 1..254 and the subnet byte to 0..255, so the result always lies
    // inside the block.
    if (subnet < 0 || subnet > 255 || host < 1 || host > 254)
        qFatal("no address %d.%d in a block of loopback addresses", subnet, host);
    return QHostAddress(addressBlock().first.toIPv4Address() + quint32(subnet << 8) + quint32(host)).toString();
}

bool Fixture::startDevice(const QString &host, int port, const QVariantMap &config)
{
    // Simulated devices live on loopback only, each test in its own block.
    const QHostAddress address(host);
    // The address is checked against the block from BURNLIGHT_ADDRESSES, so a test cannot start a
    // device on another test's addresses.
    if (address.protocol() != QAbstractSocket::IPv4Protocol || !address.isInSubnet(addressBlock())) {
        qWarning("refusing a device on %s: outside this test's block %s", qPrintable(host),
            qPrintable(qEnvironmentVariable("BURNLIGHT_ADDRESSES")));
        return false;
    }
    workDir();
    // Any device already on host:port is stopped, so starting twice replaces the old one.
    stopDevice(host, port);
    // A device starts up afresh.
    QFile::remove(simDir() + QStringLiteral("/%1-%2.up").arg(host).arg(port));

    const QString configPath = simDir() + QStringLiteral("/%1-%2.config.json").arg(host).arg(port);
    QFile configFile(configPath);
    if (!configFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Written before either way of starting, since both the local device and the manager are
    // handed configPath.
    configFile.write(QJsonDocument(QJsonObject::fromVariantMap(config)).toJson());
    configFile.close();

    if (DeviceManagerClient::wanted()) {
        if (!m_manager)
            m_manager = std::make_unique<DeviceManagerClient>();
        if (!m_manager->start(host, port, configPath, simDir()))
            return false;
        // The manager owns the process; only the key is kept, so that stopDevice() knows to ask
        // the manager.
        m_remoteDevices.insert(key(host, port));
        return true;
    }

    auto *device = new QProcess(this);
    // Standard error goes straight to the test's output, while standard output stays readable for
    // the banner below.
    device->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    device->start(QStringLiteral("python3"),
        { sourceDir() + QStringLiteral("/devicesim/device.py"), QStringLiteral("--host"), host, QStringLiteral("--port"),
            QString::number(port), QStringLiteral("--config"), configPath, QStringLiteral("--state-dir"), simDir() });
    QByteArray banner;
    // Reads until the first line is complete. It gives up when 15 seconds pass with no new output
    // or the process ends, and the device counts as listening only when that line starts with
    // READY.
    while (!banner.contains('\n') && device->waitForReadyRead(15000))
        banner += device->readAll();
    if (!banner.startsWith("READY")) {
        // A device that did not report ready is killed and waited for, so no process outlives the
        // failed start.
        device->kill();
        device->waitForFinished();
        delete device;
        return false;
    }
    m_devices.insert(key(host, port), device);
    return true;
}

void Fixture::stopDevice(const QString &host, int port)
{
    // Remote keys are tried first. A key enters m_remoteDevices only after m_manager has been
    // created, so m_manager is set here.
    if (m_remoteDevices.remove(key(host, port))) {
        m_manager->stop(host, port);
        return;
    }
    QProcess *device = m_devices.take(key(host, port));
    if (!device)
        return;
    device->kill();
    device->waitForFinished();
    delete device;
}

void Fixture::stopDevices()
{
    // The keys are copied before the loop because stopDevice() removes each one from its
    // container.
    const QStringList keys = m_devices.keys() + m_remoteDevices.values();
    for (const QString &k : keys) {
        const int colon = k.lastIndexOf(QLatin1Char(':'));
        stopDevice(k.left(colon), k.mid(colon + 1).toInt());
    }
}

QVariantList Fixture::requests(const QString &host, int port) const
{
    return readJsonLines(requestLogPath(host, port));
}

void Fixture::clearRequests(const QString &host, int port)
{
    // Empties the log in place; a log that does not yet exist is not created.
    QFile::resize(requestLogPath(host, port), 0);
}

QVariantMap Fixture::deviceConnections(const QString &host, int port) const
{
    QFile file(simDir() + QStringLiteral("/%1-%2.connections.json").arg(host).arg(port));
    if (!file.open(QIODevice::ReadOnly))
        return QVariantMap();
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

bool Fixture::bringDeviceUp(const QString &host, int port)
{
    QFile up(simDir() + QStringLiteral("/%1-%2.up").arg(host).arg(port));
    // Creates the empty marker file; the result says whether it could be created.
    return up.open(QIODevice::WriteOnly);
}

QVariantList Fixture::standinCalls() const
{
    return readJsonLines(QStringLiteral("standin-calls.jsonl"));
}

void Fixture::clearStandinCalls()
{
    QFile::remove(QStringLiteral("standin-calls.jsonl"));
    // The bridges drop what the tools write to standard error; the stand-ins
    // keep it, and it belongs in the log of the test that ran them.
    QFile errors(QStringLiteral("standin-stderr.log"));
    if (errors.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = errors.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (!line.isEmpty())
                qInfo("stand-in standard error: %s", line.constData());
        }
        errors.close();
        errors.remove();
    }
}

QString Fixture::writeImage(const QString &path, int payloadSize, const QString &trailer)
{
    QByteArray payload(payloadSize, Qt::Uninitialized);
    // The seed depends only on payloadSize, so the same size always yields the same bytes and the
    // same digest from run to run.
    QRandomGenerator generator(quint32(payloadSize) * 2654435761u + 7u);
    for (char &c : payload)
        c = char(generator.bounded(256));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(payload);
    file.write(trailer.toLatin1());
    return QString::fromLatin1(QCryptographicHash::hash(payload, QCryptographicHash::Md5).toHex());
}

bool Fixture::writeBytes(const QString &path, const QString &hex)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    return file.write(bytes) == bytes.size();
}

bool Fixture::writeText(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size();
}

QString Fixture::fileMd5(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

qint64 Fixture::fileSize(const QString &path) const
{
    QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

bool Fixture::fileExists(const QString &path) const
{
    return QFileInfo::exists(path);
}

bool Fixture::removeFile(const QString &path)
{
    return QFile::remove(path);
}

bool Fixture::makeDir(const QString &path)
{
    return QDir().mkpath(path);
}

QString Fixture::fileUrl(const QString &path) const
{
    // A relative path is resolved against the current directory before it becomes a file: URL.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
}

bool Fixture::setExecutable(const QString &path, bool executable)
{
    // Clearing masks out only these bits and leaves the other permissions as they are.
    const QFileDevice::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QFileDevice::Permissions now = QFile::permissions(path);
    return QFile::setPermissions(path, executable ? now | exec : now & ~exec);
}

bool Fixture::makeFifo(const QString &path)
{
    return TestPlatform::makeFifo(path);
}

bool Fixture::makeSparse(const QString &path, qint64 size, const QString &trailer)
{
    const QByteArray tail = trailer.toLatin1();
    QFile file(path);
    // A size smaller than the trailer is refused. Example: size 1000 with a four-byte trailer
    // extends the empty file to 996 bytes without writing them, then writes the trailer at offset
    // 996, for 1000 bytes in all.
    if (size < tail.size() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.resize(size - tail.size()) && file.seek(size - tail.size()) && file.write(tail) == tail.size();
}

QString Fixture::md5Hex(const QString &text) const
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Fixture::md5HexOfHexBytes(const QString &hex) const
{
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromHex(hex.toLatin1()), QCryptographicHash::Md5).toHex());
}

void Fixture::setEnv(const QString &name, const QString &value)
{
    qputenv(name.toLocal8Bit().constData(), value.toUtf8());
}

void Fixture::unsetEnv(const QString &name)
{
    qunsetenv(name.toLocal8Bit().constData());
}

QString Fixture::env(const QString &name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString Fixture::exclusion(const QString &test, const QString &function, const QString &row) const
{
    // An empty row is passed as null, so only entries for the whole function can match.
    return TestPlatform::exclusion(
        test.toUtf8().constData(), function.toUtf8().constData(), row.isEmpty() ? nullptr : row.toUtf8().constData());
}

int Fixture::childProcessCount(const QString &name) const
{
    return TestPlatform::childProcessCount(name);
}

double Fixture::residentMebibytes() const
{
    const qint64 bytes = TestPlatform::residentBytes();
    // Example: 52428800 bytes give 50.0. A negative count means unknown and gives -1.
    return bytes < 0 ? -1.0 : double(bytes) / (1024.0 * 1024.0);
}

bool Fixture::sanitized() const
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

QString Fixture::hmacMd5Hex(const QString &key, const QString &data) const
{
    // QMessageAuthenticationCode::hash takes the message first and the key second.
    return QString::fromLatin1(QMessageAuthenticationCode::hash(data.toUtf8(), key.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Fixture::hmacMd5HexOfHexBytes(const QString &keyHex, const QString &dataHex) const
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash(
        QByteArray::fromHex(dataHex.toLatin1()), QByteArray::fromHex(keyHex.toLatin1()), QCryptographicHash::Md5)
                                   .toHex());
}

QString Fixture::base64OfHexBytes(const QString &hex) const
{
    return QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()).toBase64());
}

bool Fixture::grabItem(QObject *item, const QString &path) const
{
    const auto *quickItem = qobject_cast<QQuickItem *>(item);
    QQuickWindow *window = quickItem ? quickItem->window() : nullptr;
    if (!window)
        return false;
    // The offscreen platform's window grab gives nothing; its screen keeps
    // what every window last handed over, which is what a user would see.
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    if (!swapped.wait(10000))
        return false;
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    const qreal ratio = window->effectiveDevicePixelRatio();
    const QRectF area = quickItem->mapRectToScene(QRectF(0, 0, quickItem->width(), quickItem->height()));
    // Scene coordinates are in device-independent units, while the screen grab is in device
    // pixels. Example: at ratio 2, an item at (10, 5) sized 100 by 50 becomes the pixel rectangle
    // at (20, 10) sized 200 by 100.
    const QRect pixels(QPointF(area.topLeft() * ratio).toPoint(), QSizeF(area.size() * ratio).toSize());
    if (shot.isNull() || !shot.rect().contains(pixels))
        return false;
    return shot.copy(pixels).save(path);
}

int Fixture::compareImages(const QString &actualPath, const QString &referencePath, const QString &diffPath) const
{
    const QImage actual = QImage(actualPath).convertToFormat(QImage::Format_ARGB32);
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_ARGB32);
    // The comparison covers the larger width and the larger height, so every pixel either picture
    // has is visited. Example: 10 by 10 against 12 by 10 adds columns 10 and 11, which are 20
    // pixels counted as differing.
    const int width = qMax(actual.width(), reference.width());
    const int height = qMax(actual.height(), reference.height());
    // A missing or unreadable file becomes an image of width and height 0; when both are, the
    // result is -1.
    if (width == 0 || height == 0)
        return -1;

    QImage diff(width, height, QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        QRgb *out = reinterpret_cast<QRgb *>(diff.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool inActual = x < actual.width() && y < actual.height();
            const bool inReference = x < reference.width() && y < reference.height();
            const QRgb want = inReference ? reference.pixel(x, y) : qRgba(0, 0, 0, 0);
            if (inActual && inReference && actual.pixel(x, y) == want) {
                // Faded towards white, so that the differences stand out.
                const int grey = 191 + qGray(want) / 4;
                out[x] = qRgb(grey, grey, grey);
            } else {
                out[x] = qRgb(255, 0, 255);
                ++differing;
            }
        }
    }
    // With no differences, any diffPath left from an earlier run is removed, so a difference
    // picture exists only for pictures that differ.
    if (differing > 0)
        diff.save(diffPath);
    else
        QFile::remove(diffPath);
    return differing;
}

void Fixture::setCursorFlashTime(int milliseconds)
{
    QGuiApplication::styleHints()->setCursorFlashTime(milliseconds);
}

void Fixture::installAnimationClock()
{
    if (m_clock)
        return;
    // Animations stopped with an earlier test's scene stop the animation
    // system on queued calls; those come first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    m_clock = std::make_unique<AnimationClock>();
    m_clock->takeOver();
}

void Fixture::stepAnimationClock(int steps)
{
    // Without an installed clock, steps do nothing; a count of zero or less does nothing either.
    if (!m_clock)
        return;
    for (int i = 0; i < steps; ++i) {
        // A started animation joins the running ones on a queued call, and
        // its kind's timer joins the animation system on another, queued
        // from there.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        m_clock->advance();
    }
}

void Fixture::uninstallAnimationClock()
{
    // Destroying the clock runs handBack(), which gives the animations back to the system's clock;
    // with no clock this does nothing.
    m_clock.reset();
}
