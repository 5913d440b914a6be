// Stand-in for the Windows tools arpping.exe and eflash.exe, built from this
// one source for Linux and for Windows.
//
// Acts as the tool named by its own file name (a name starting with "arpping"
// or "eflash", any case). It never opens a socket: all it knows about devices
// comes from files, so tests can run it anywhere without reaching the network.
//
// Every run first appends one JSON line to ./standin-calls.jsonl:
//     {"tool": "arpping.exe" | "eflash.exe", "argv": [args...], "cwd": "..."}
//
// Device address: arpping takes its last argument, eflash the one after "-i".
//
// Script, first found wins:
//   1. env ARPPING_SCRIPT / EFLASH_SCRIPT: JSON text, or "@/path/to/file.json"
//      ("null" counts as no script);
//   2. the device registry $BURNLIGHT_SIM_DIR/<ip>.json (default
//      ./simdevices/<ip>.json) = {"mac": "...", "arp": script|null,
//      "flash": script|null}, using its "arp" or "flash" member;
//   3. the defaults below.
//
// Script object (every key optional), run in this order:
//   "stderr": text written to standard error first
//   "chunks": strings written in order, each flushed on its own
//   "hex": hex strings, each written as raw bytes
//   "lines": strings written in order (no line feed added)
//   "progress": ints, each written as "Writing flash: Complete: N%\r\n"
//   "random_bytes": N pseudo-random bytes, the same for the same "seed"
//   "seed": seed of those bytes (default 1), so a failing run can be replayed:
//       an integer or a text, giving the bytes that Python's
//       random.Random(seed).randbytes(N) gives
//   "long_line": N bytes of "x" without a line feed
//   "flood": a text written again and again, no line feed added, until
//       "flood_mib" MiB (default 64) have gone out or "flood_seconds" seconds
//       (default 5) have passed, whichever comes first: a tool stuck
//       printing, bounded so that a test stays short
//   "after": strings written in order after everything above
//   "delay_ms": pause before every write after the first
//   "exit": exit code (default 0)
//   "crash": true ends the tool by a real fault after its output (SIGSEGV on
//       Linux, an access violation on Windows)
//   "hang": true sleeps after the output until the tool is killed
//   "copy": eflash only; false suppresses the payload copy, true forces it
// A key counts as set by Python's truth (null, false, 0, "", [] and {} do
// not), as the simulated device reads its configuration; a list key given a
// text walks its characters.
//
// Defaults:
//   arpping, device with a "mac": "Reply <ip> <mac>\r\n", exit 0.
//   arpping, no device: "No response from <ip>\r\n", exit 1.
//   eflash, device known (or "copy": true): the payload file (the argument
//     before "--verbose") is copied to <simdir>/<ip>.received before any
//     output; then, without a script, progress 0, 10, ..., 100 and exit 0.
//   eflash, no device and no script: "ERROR: no device at <ip>\r\n", exit 1.
//   eflash, payload unreadable: "ERROR: cannot read <path>\r\n", exit 1.
//   A script it cannot read: a message on standard error, exit 1.
//   Any other name: a message on standard error, exit 2.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// A script or a registry entry, when there is one.
using MaybeObject = std::optional<QJsonObject>;

[[noreturn]] void quit(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// Every write is flushed at once, so that the reader gets the pieces as the
// script cuts them. A reader that went away ends the tool with a failure.
void writeTo(FILE *stream, const char *data, size_t size)
{
    if ((size > 0 && std::fwrite(data, 1, size, stream) != size) || std::fflush(stream) != 0)
        std::_Exit(1);
}

// Standard error, which the bridges read and drop, also goes to
// ./standin-stderr.log, so that a test can show why a run went wrong.
void writeError(const QByteArray &bytes)
{
    QFile log(QStringLiteral("standin-stderr.log"));
    // One write, so that runs side by side do not mix.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        log.write(QStringLiteral("%1[%2]: ").arg(QCoreApplication::applicationName()).arg(QCoreApplication::applicationPid()).toUtf8()
            + bytes + (bytes.endsWith('\n') ? "" : "\n"));
    writeTo(stderr, bytes.constData(), size_t(bytes.size()));
}

[[noreturn]] void fail(const QString &message)
{
    writeError(QStringLiteral("standin: %1\n").arg(message).toUtf8());
    quit(1);
}

// Says its last words on standard output and exits, without any pause.
[[noreturn]] void say(const QString &text, int code)
{
    const QByteArray bytes = text.toUtf8();
    writeTo(stdout, bytes.constData(), size_t(bytes.size()));
    quit(code);
}

// Python's truth of a JSON value, which the script keys follow.
bool isSet(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0;
    case QJsonValue::String:
        return !value.toString().isEmpty();
    case QJsonValue::Array:
        return !value.toArray().isEmpty();
    case QJsonValue::Object:
        return !value.toObject().isEmpty();
    default:
        return false;
    }
}

// A whole number as Python's int() makes it: fractions cut toward zero,
// decimal text accepted.
qint64 toInteger(const QJsonValue &value, const QString &key)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        const double number = std::trunc(value.toDouble());
        if (std::isfinite(number) && std::fabs(number) < 9.2e18)
            return qint64(number);
        break;
    }
    case QJsonValue::String: {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
        break;
    }
    default:
        break;
    }
    fail(QStringLiteral("%1: not a whole number").arg(key));
}

qint64 integerOr(const QJsonObject &script, const QString &key, qint64 fallback)
{
    const QJsonValue value = script.value(key);
    return value.isUndefined() ? fallback : toInteger(value, key);
}

// The members of a list key, walked as Python would walk the value.
QJsonArray itemsOf(const QJsonObject &script, const QString &key)
{
    const QJsonValue value = script.value(key);
    if (!isSet(value))
        return {};
    if (value.isArray())
        return value.toArray();
    QJsonArray items;
    if (value.isString()) {
        const QVector<uint> characters = value.toString().toUcs4();
        for (const uint character : characters)
            items.append(QString::fromUcs4(&character, 1));
        return items;
    }
    if (value.isObject()) {
        const QStringList keys = value.toObject().keys();
        for (const QString &name : keys)
            items.append(name);
        return items;
    }
    fail(QStringLiteral("%1: not a list").arg(key));
}

QString textOf(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        fail(QStringLiteral("%1: not a string").arg(key));
    return value.toString();
}

bool isHexSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\v')
        || c == QLatin1Char('\f');
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Pairs of hex digits, white space allowed between pairs only; anything else
// is a broken script rather than bytes to guess at.
QByteArray fromHex(const QString &text)
{
    QByteArray bytes;
    int i = 0;
    while (i < text.size()) {
        if (isHexSpace(text.at(i))) {
            ++i;
            continue;
        }
        const int high = hexDigit(text.at(i));
        const int low = i + 1 < text.size() ? hexDigit(text.at(i + 1)) : -1;
        if (high < 0 || low < 0)
            fail(QStringLiteral("hex: not hex at position %1 of \"%2\"").arg(i).arg(text));
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return bytes;
}

// The Mersenne Twister seeded as Python's random.Random seeds it, so that a
// seed gives the same bytes here as in the simulated device's tooling.
class Noise {
public:
    explicit Noise(const QJsonValue &seed) { seedBy(keyOf(seed)); }

    quint32 next()
    {
        if (m_index >= N)
            twist();
        quint32 y = m_state[m_index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

    // random.Random.randbytes(size): whole words little-endian, the last
    // partial word from its top bits.
    QByteArray bytes(qint64 size)
    {
        QByteArray out;
        out.reserve(int(size));
        for (qint64 left = size; left > 0; left -= 4) {
            quint32 word = next();
            const int take = int(std::min<qint64>(left, 4));
            if (take < 4)
                word >>= 32 - 8 * take;
            for (int b = 0; b < take; ++b)
                out.append(char((word >> (8 * b)) & 0xffu));
        }
        return out;
    }

private:
    static constexpr int N = 624;

    // The seed as Python turns it into 32-bit words: an integer by its
    // absolute value; text by its UTF-8 bytes followed by their SHA-512,
    // read as one big-endian number.
    static QVector<quint32> keyOf(const QJsonValue &seed)
    {
        QByteArray bigEndian;
        if (seed.isString()) {
            const QByteArray text = seed.toString().toUtf8();
            bigEndian = text + QCryptographicHash::hash(text, QCryptographicHash::Sha512);
        } else if (seed.isNull()) {
            // Python seeds itself from the system here: no replay possible.
            quint32 words[2];
            QRandomGenerator::system()->fillRange(words);
            return { words[0], words[1] };
        } else {
            const double number = seed.isBool() ? (seed.toBool() ? 1 : 0) : seed.toDouble(-1);
            if (!seed.isBool() && (!seed.isDouble() || std::trunc(number) != number || std::fabs(number) >= 18446744073709551616.0))
                fail(QStringLiteral("seed: not a whole number or a text"));
            const quint64 magnitude = quint64(std::fabs(number));
            for (int shift = 56; shift >= 0; shift -= 8)
                bigEndian.append(char((magnitude >> shift) & 0xffu));
        }
        QVector<quint32> key;
        for (int end = bigEndian.size(); end > 0; end -= 4) {
            quint32 word = 0;
            for (int i = std::max(0, end - 4); i < end; ++i)
                word = (word << 8) | quint8(bigEndian.at(i));
            key.append(word);
        }
        while (key.size() > 1 && key.last() == 0)
            key.removeLast();
        if (key.isEmpty())
            key.append(0);
        return key;
    }

    void seedBy(const QVector<quint32> &key)
    {
        m_state[0] = 19650218u;
        for (int i = 1; i < N; ++i)
            m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + quint32(i);
        int i = 1;
        int j = 0;
        for (int k = std::max(N, key.size()); k > 0; --k) {
            m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1664525u)) + key.at(j) + quint32(j);
            ++i;
            ++j;
            if (i >= N) {
                m_state[0] = m_state[N - 1];
                i = 1;
            }
            if (j >= key.size())
                j = 0;
        }
        for (int k = N - 1; k > 0; --k) {
            m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1566083941u)) - quint32(i);
            ++i;
            if (i >= N) {
                m_state[0] = m_state[N - 1];
                i = 1;
            }
        }
        m_state[0] = 0x80000000u;
        m_index = N;
    }

    void twist()
    {
        for (int k = 0; k < N; ++k) {
            const quint32 y = (m_state[k] & 0x80000000u) | (m_state[(k + 1) % N] & 0x7fffffffu);
            m_state[k] = m_state[(k + 397) % N] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        }
        m_index = 0;
    }

    quint32 m_state[N] = {};
    int m_index = N;
};

// Standard output as the real tools write it: every write reaches the pipe
// on its own, after the script's pause.
class Writer {
public:
    explicit Writer(qint64 delayMs) : m_delayMs(std::max<qint64>(0, delayMs)) { }

    void write(const QByteArray &bytes)
    {
        begin();
        writeTo(stdout, bytes.constData(), size_t(bytes.size()));
    }

    // One write of size bytes made by produce(count) in pieces, so that ten
    // mebibytes need not be held at once.
    template<typename Produce> void writeLarge(qint64 size, Produce produce)
    {
        begin();
        constexpr qint64 Piece = 1 << 16;
        for (qint64 left = size; left > 0; left -= Piece) {
            const QByteArray piece = produce(std::min(left, Piece));
            writeTo(stdout, piece.constData(), size_t(piece.size()));
        }
    }

    // The text again and again in writes of about 64 KiB, until size bytes
    // have gone out or the time is up; the last write is cut to the size.
    void flood(const QByteArray &text, qint64 size, qint64 milliseconds)
    {
        begin();
        constexpr int Piece = 1 << 16;
        QByteArray piece;
        while (piece.size() < Piece)
            piece += text;
        QElapsedTimer clock;
        clock.start();
        for (qint64 left = size; left > 0 && !clock.hasExpired(milliseconds); left -= piece.size())
            writeTo(stdout, piece.constData(), size_t(std::min<qint64>(left, piece.size())));
    }

private:
    void begin()
    {
        if (!m_first && m_delayMs > 0)
            QThread::msleep(ulong(m_delayMs));
        m_first = false;
    }

    qint64 m_delayMs;
    bool m_first = true;
};

[[noreturn]] void crash()
{
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef Q_OS_WIN
    // A real access violation, with whatever the system does about it: a
    // real tool that crashes does not keep the crash dialog away itself.
    // Both volatile: the store must happen, and it must not be known to hit 0.
    volatile int *volatile nowhere = nullptr;
    *nowhere = 0;
#else
    // A real crash, not an exit code, and no core file left behind.
    const struct rlimit noCore {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
#endif
    std::abort();
}

[[noreturn]] void finish(const QJsonObject &script)
{
    if (isSet(script.value(QStringLiteral("crash"))))
        crash();
    if (isSet(script.value(QStringLiteral("hang")))) {
        for (;;)
            QThread::sleep(3600);
    }
    quit(int(integerOr(script, QStringLiteral("exit"), 0)));
}

[[noreturn]] void runScript(const QJsonObject &script)
{
    const QJsonValue errorText = script.value(QStringLiteral("stderr"));
    if (isSet(errorText)) {
        writeError(textOf(errorText, QStringLiteral("stderr")).toUtf8());
    }
    Writer out(integerOr(script, QStringLiteral("delay_ms"), 0));
    const QJsonArray chunks = itemsOf(script, QStringLiteral("chunks"));
    for (const QJsonValue &chunk : chunks)
        out.write(textOf(chunk, QStringLiteral("chunks")).toUtf8());
    const QJsonArray hexChunks = itemsOf(script, QStringLiteral("hex"));
    for (const QJsonValue &chunk : hexChunks)
        out.write(fromHex(textOf(chunk, QStringLiteral("hex"))));
    const QJsonArray lines = itemsOf(script, QStringLiteral("lines"));
    for (const QJsonValue &line : lines)
        out.write(textOf(line, QStringLiteral("lines")).toUtf8());
    const QJsonArray progress = itemsOf(script, QStringLiteral("progress"));
    for (const QJsonValue &value : progress)
        out.write(QByteArrayLiteral("Writing flash: Complete: ") + QByteArray::number(toInteger(value, QStringLiteral("progress")))
            + QByteArrayLiteral("%\r\n"));
    const QJsonValue randomBytes = script.value(QStringLiteral("random_bytes"));
    if (isSet(randomBytes)) {
        const qint64 size = toInteger(randomBytes, QStringLiteral("random_bytes"));
        if (size < 0)
            fail(QStringLiteral("random_bytes: negative"));
        const QJsonValue seed = script.value(QStringLiteral("seed"));
        Noise noise(seed.isUndefined() ? QJsonValue(1) : seed);
        // Pieces are multiples of four bytes, so the words fall as in one call.
        out.writeLarge(size, [&noise](qint64 count) { return noise.bytes(count); });
    }
    const QJsonValue longLine = script.value(QStringLiteral("long_line"));
    if (isSet(longLine))
        out.writeLarge(toInteger(longLine, QStringLiteral("long_line")), [](qint64 count) { return QByteArray(int(count), 'x'); });
    const QJsonValue flood = script.value(QStringLiteral("flood"));
    if (isSet(flood))
        out.flood(textOf(flood, QStringLiteral("flood")).toUtf8(), integerOr(script, QStringLiteral("flood_mib"), 64) << 20,
            integerOr(script, QStringLiteral("flood_seconds"), 5) * 1000);
    const QJsonArray after = itemsOf(script, QStringLiteral("after"));
    for (const QJsonValue &text : after)
        out.write(textOf(text, QStringLiteral("after")).toUtf8());
    finish(script);
}

QString simDir()
{
    const QString dir = qEnvironmentVariable("BURNLIGHT_SIM_DIR");
    return dir.isEmpty() ? QStringLiteral("./simdevices") : dir;
}

MaybeObject loadDevice(const QString &ip)
{
    // An address that could escape the registry directory names no device.
    if (ip.isEmpty() || ip.contains(QLatin1Char('/')) || ip.contains(QLatin1Char('\\')) || ip == QLatin1String(".")
        || ip == QLatin1String(".."))
        return std::nullopt;
    QFile file(simDir() + QLatin1Char('/') + ip + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

MaybeObject asScript(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        fail(QStringLiteral("%1: a script must be a JSON object").arg(what));
    return value.toObject();
}

MaybeObject loadEnvScript(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    QByteArray text = qEnvironmentVariable(name).toUtf8();
    if (text.startsWith('@')) {
        const QString path = QString::fromUtf8(text.mid(1));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("%1: cannot read %2").arg(QLatin1String(name), path));
        text = file.readAll();
    }
    if (text.trimmed() == "null")
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("%1: %2").arg(QLatin1String(name), error.errorString()));
    return asScript(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), QLatin1String(name));
}

void logCall(const QString &tool, const QStringList &args)
{
    const QJsonObject record { { QStringLiteral("tool"), tool }, { QStringLiteral("argv"), QJsonArray::fromStringList(args) },
        { QStringLiteral("cwd"), QDir::toNativeSeparators(QDir::currentPath()) } };
    QFile log(QStringLiteral("standin-calls.jsonl"));
    // One write of the whole line, so that runs side by side do not mix.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)
        || log.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n') < 0)
        fail(QStringLiteral("cannot write the call log: %1").arg(log.errorString()));
}

[[noreturn]] void arpping(const QStringList &args)
{
    const QString ip = args.isEmpty() ? QString() : args.last();
    MaybeObject script = loadEnvScript("ARPPING_SCRIPT");
    MaybeObject device;
    if (!script) {
        device = loadDevice(ip);
        const QJsonValue arp = device ? device->value(QStringLiteral("arp")) : QJsonValue();
        if (!arp.isNull() && !arp.isUndefined())
            script = asScript(arp, QStringLiteral("arp"));
    }
    if (script)
        runScript(*script);
    const QJsonValue mac = device ? device->value(QStringLiteral("mac")) : QJsonValue();
    if (isSet(mac))
        say(QStringLiteral("Reply %1 %2\r\n").arg(ip, textOf(mac, QStringLiteral("mac"))), 0);
    say(QStringLiteral("No response from %1\r\n").arg(ip), 1);
}

QString argumentAfter(const QStringList &args, const QString &flag)
{
    const int index = args.indexOf(flag);
    return index >= 0 && index + 1 < args.size() ? args.at(index + 1) : QString();
}

QString argumentBefore(const QStringList &args, const QString &flag)
{
    const int index = args.indexOf(flag);
    return index > 0 ? args.at(index - 1) : QString();
}

// As a file copy refuses them: no special files, not onto itself.
bool copyPayload(const QString &payload, const QString &target)
{
    const QFileInfo source(payload);
    const QFileInfo destination(target);
    if (payload.isEmpty() || !source.isFile() || (destination.exists() && !destination.isFile()))
        return false;
    if (destination.exists() && destination.canonicalFilePath() == source.canonicalFilePath())
        return false;
    QFile in(payload);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    static char buffer[1 << 16];
    for (;;) {
        const qint64 count = in.read(buffer, sizeof buffer);
        if (count < 0)
            return false;
        if (count == 0)
            return out.flush();
        if (out.write(buffer, count) != count)
            return false;
    }
}

[[noreturn]] void eflash(const QStringList &args)
{
    const QString ip = argumentAfter(args, QStringLiteral("-i"));
    const MaybeObject device = loadDevice(ip);
    MaybeObject script = loadEnvScript("EFLASH_SCRIPT");
    if (!script && device) {
        const QJsonValue flash = device->value(QStringLiteral("flash"));
        if (!flash.isNull() && !flash.isUndefined())
            script = asScript(flash, QStringLiteral("flash"));
    }
    const QJsonValue copy = script ? script->value(QStringLiteral("copy")) : QJsonValue();
    const bool forced = copy.isBool() && copy.toBool();
    const bool suppressed = copy.isBool() && !copy.toBool();
    if (forced || (device && !suppressed)) {
        const QString payload = argumentBefore(args, QStringLiteral("--verbose"));
        if (!QDir().mkpath(simDir()) || !copyPayload(payload, simDir() + QLatin1Char('/') + ip + QStringLiteral(".received")))
            say(QStringLiteral("ERROR: cannot read %1\r\n").arg(payload), 1);
    }
    if (script)
        runScript(*script);
    if (!device)
        say(QStringLiteral("ERROR: no device at %1\r\n").arg(ip), 1);
    QJsonArray progress;
    for (int percent = 0; percent <= 100; percent += 10)
        progress.append(percent);
    runScript(QJsonObject { { QStringLiteral("progress"), progress } });
}

} // namespace

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    // Line ends go out as the script has them: "\r\n" must not become "\r\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#else
    // A reader that closed the pipe makes a failed write, not a death by a
    // signal the caller would take for a crash.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const QString self = args.isEmpty() ? QString() : args.takeFirst();
    const QString name = self.mid(std::max(self.lastIndexOf(QLatin1Char('/')), self.lastIndexOf(QLatin1Char('\\'))) + 1).toLower();
    if (name.startsWith(QLatin1String("arpping"))) {
        logCall(QStringLiteral("arpping.exe"), args);
        arpping(args);
    }
    if (name.startsWith(QLatin1String("eflash"))) {
        logCall(QStringLiteral("eflash.exe"), args);
        eflash(args);
    }
    writeError("standin: run me as arpping.exe or eflash.exe\n");
    quit(2);
}
