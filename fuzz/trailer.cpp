// Fuzz target: the firmware trailer check, as a pure function and through
// eFlash::testFile on a real file with a stale temporary copy beside it.
#include "eflash.h"
#include "firmware.h"
#include "fuzzcheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The trailer as the written rule reads it: at most four bytes, stopping
// after a line feed, up to the first NUL, decoded as UTF-8.
QString writtenRuleTrailer(const QByteArray &tail)
{
    QByteArray bytes;
    for (const char c : tail) {
        bytes.append(c);
        if (c == '\n')
            break;
    }
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid() && QDir::setCurrent(dir.path()), "scratch directory");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the type the panel would pass: none, one of the
    // eight letters, or (from 9 on) a few arbitrary bytes taken from the input.
    static const char *const letters[] = { "", "A", "B", "C", "D", "E", "F", "G", "H" };
    QString type;
    size_t offset = 1;
    if (data[0] < 9) {
        type = QString::fromLatin1(letters[data[0]]);
    } else {
        const size_t length = qMin<size_t>(data[0] % 4, size - 1);
        type = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, int(length));
        offset += length;
    }
    const QByteArray image(reinterpret_cast<const char *>(data) + offset, int(size - offset));
    const QByteArray tail = image.size() >= Firmware::TrailerSize ? image.right(Firmware::TrailerSize) : QByteArray();

    const bool accepted = Firmware::trailerMatches(tail, type);
    const bool oneAsciiLetter = type.size() == 1 && type.at(0).unicode() < 0x80;
    const bool exact
        = oneAsciiLetter && tail == QByteArrayLiteral("QRV") + type.toLatin1() && type != QLatin1String("\n") && type != QString(QChar(0));
    FUZZ_CHECK(accepted == exact, "accepted exactly when the last four bytes are QRV and the one-letter type");
    if (accepted)
        FUZZ_CHECK(writtenRuleTrailer(tail) == QStringLiteral("QRV") + type, "never accepts what the written rule refuses");

    // The real check on a real file: refused means a signal and no payload,
    // whatever was there before; accepted means the payload byte for byte.
    {
        QFile file(QStringLiteral("x.bin"));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(image) == image.size(), "image");
    }
    {
        QFile stale(eFlash::tempPath());
        FUZZ_CHECK(stale.open(QIODevice::WriteOnly | QIODevice::Truncate) && stale.write("stale") == 5, "stale copy");
    }
    eFlash flash;
    int invalid = 0;
    QObject::connect(&flash, &eFlash::fileInvalid, [&invalid] { ++invalid; });
    flash.testFile(QStringLiteral("x.bin"), type);
    FUZZ_CHECK(invalid == (accepted ? 0 : 1), "testFile signals exactly the refusals");
    FUZZ_CHECK(QFile::exists(eFlash::tempPath()) == accepted, "a payload exactly for accepted images");
    if (accepted)
        FUZZ_CHECK(readAll(eFlash::tempPath()) == image.left(image.size() - Firmware::TrailerSize), "payload copied whole");
    return 0;
}
