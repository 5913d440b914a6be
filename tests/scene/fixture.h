#ifndef FIXTURE_H
#define FIXTURE_H

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class AnimationClock;
class DeviceManagerClient;
class QProcess;

// Test support for scene tests: a temporary working directory holding the
// stand-in tools, simulated devices on loopback addresses, and file helpers.
// Exposed to scene tests as the singleton "Fixture" of "Burnlight.Test" 1.0.
class Fixture : public QObject {
    Q_OBJECT

public:
    explicit Fixture(QObject *parent = nullptr);
    ~Fixture() override;

    // Creates the working directory (once), installs the stand-ins in it and
    // makes it the current directory. Returns its absolute path.
    Q_INVOKABLE QString workDir();
    // (Re)installs both stand-in tools in the working directory.
    Q_INVOKABLE void installStandins();

    // The address subnet.host of this test's own block of loopback
    // addresses, 127.N.subnet.host. CTest runs tests side by side and the
    // devices share port 80, so every test owns a block 127.N.0.0/16, handed
    // to it in BURNLIGHT_ADDRESSES by the plan in tests/CMakeLists.txt.
    Q_INVOKABLE QString address(int subnet, int host) const;

    // Starts a simulated device on host:port (host must lie in this test's
    // block) with the given configuration and waits until it listens.
    Q_INVOKABLE bool startDevice(const QString &host, int port, const QVariantMap &config);
    Q_INVOKABLE void stopDevice(const QString &host, int port);
    Q_INVOKABLE void stopDevices();
    // Every request the device has recorded so far, oldest first.
    Q_INVOKABLE QVariantList requests(const QString &host, int port) const;
    Q_INVOKABLE void clearRequests(const QString &host, int port);
    // The device's count of connections: "open" now, "peak", "accepted",
    // and its endless answers that the client ended, "streams_ended", with
    // the bytes they sent, "streamed" (devicesim/device.py).
    Q_INVOKABLE QVariantMap deviceConnections(const QString &host, int port) const;
    // A device that is starting up answers from now on.
    Q_INVOKABLE bool bringDeviceUp(const QString &host, int port);

    // Every start of a stand-in tool recorded in the working directory.
    Q_INVOKABLE QVariantList standinCalls() const;
    // Also writes what the stand-ins wrote to standard error since the last
    // call into the test's output.
    Q_INVOKABLE void clearStandinCalls();

    // Writes payloadSize pseudo-random bytes followed by the trailer bytes
    // (Latin-1). Returns the lower-case hex MD5 of the payload alone.
    Q_INVOKABLE QString writeImage(const QString &path, int payloadSize, const QString &trailer);
    Q_INVOKABLE bool writeBytes(const QString &path, const QString &hex);
    Q_INVOKABLE bool writeText(const QString &path, const QString &text);
    Q_INVOKABLE QString fileMd5(const QString &path) const;
    Q_INVOKABLE qint64 fileSize(const QString &path) const;
    Q_INVOKABLE bool fileExists(const QString &path) const;
    Q_INVOKABLE bool removeFile(const QString &path);
    Q_INVOKABLE bool makeDir(const QString &path);
    Q_INVOKABLE QString fileUrl(const QString &path) const;
    // Sets or clears every execute permission bit of the file.
    Q_INVOKABLE bool setExecutable(const QString &path, bool executable);
    Q_INVOKABLE bool makeFifo(const QString &path);
    // A sparse file of size bytes whose last bytes are the trailer (Latin-1).
    Q_INVOKABLE bool makeSparse(const QString &path, qint64 size, const QString &trailer);

    // Independent digests, computed over the UTF-8 bytes of the text.
    Q_INVOKABLE QString md5Hex(const QString &text) const;
    Q_INVOKABLE QString md5HexOfHexBytes(const QString &hex) const;

    // Why this test function (and data row) cannot run on this system, or an
    // empty text: the build's one list of exclusions.
    Q_INVOKABLE QString exclusion(const QString &test, const QString &function, const QString &row) const;

    Q_INVOKABLE void setEnv(const QString &name, const QString &value);
    Q_INVOKABLE void unsetEnv(const QString &name);
    Q_INVOKABLE QString env(const QString &name) const;

    // The running children of this process whose command line mentions name.
    Q_INVOKABLE int childProcessCount(const QString &name) const;
    // What the whole test program, the panel included, holds in memory now,
    // in MiB (resident set; on Windows the working set); -1 where unknown.
    Q_INVOKABLE double residentMebibytes() const;
    // True in a build with AddressSanitizer: it keeps freed memory in
    // quarantine and adds its shadow memory, so the resident size says
    // nothing of what the program itself holds.
    Q_INVOKABLE bool sanitized() const;

    // Independent HMAC-MD5 (lower-case hex): over the UTF-8 bytes of key and
    // data, or over bytes given in hex.
    Q_INVOKABLE QString hmacMd5Hex(const QString &key, const QString &data) const;
    Q_INVOKABLE QString hmacMd5HexOfHexBytes(const QString &keyHex, const QString &dataHex) const;
    // Standard Base64 (with padding) of bytes given in hex.
    Q_INVOKABLE QString base64OfHexBytes(const QString &hex) const;

    // Saves what the item's window shows, cut to the item, as a picture:
    // the window is redrawn first and the picture is taken from what it
    // handed to the screen. Returns false when nothing could be taken.
    Q_INVOKABLE bool grabItem(QObject *item, const QString &path) const;
    // Compares two pictures pixel for pixel (every channel, exactly) and
    // returns how many pixels differ; a missing or unreadable picture counts
    // as all of the other's pixels differing, and pictures of different
    // sizes differ wherever either has a pixel the other lacks. When any
    // pixel differs, writes a difference picture to diffPath: the reference
    // faded, differing pixels in solid magenta.
    Q_INVOKABLE int compareImages(const QString &actualPath, const QString &referencePath, const QString &diffPath) const;
    // Sets how fast text carets blink; 0 keeps them steadily on.
    Q_INVOKABLE void setCursorFlashTime(int milliseconds);

    // From now on the scene's animations stand still but for steps of the
    // animation clock (AnimationClock), each 16 ms of animation time.
    Q_INVOKABLE void installAnimationClock();
    // Steps the clock the given number of times. Animations started since
    // the last step join at the start of the first.
    Q_INVOKABLE void stepAnimationClock(int steps);
    // Animations run on the system's own clock again.
    Q_INVOKABLE void uninstallAnimationClock();

    static QString sourceDir();

private:
    QString simDir() const;
    QString requestLogPath(const QString &host, int port) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QHash<QString, QProcess *> m_devices;
    QSet<QString> m_remoteDevices;
    std::unique_ptr<DeviceManagerClient> m_manager;
    std::unique_ptr<AnimationClock> m_clock;
};

#endif // FIXTURE_H
