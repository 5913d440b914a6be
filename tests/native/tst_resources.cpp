/*
 * Checks the program's bundled resources: that each expected path is a non-empty file, that the
 * PNG and GIF pictures have the expected sizes, formats and frame counts, that the icon file holds
 * one square 32-bit image for each size in IconSizes, and, on Windows, that the executable's
 * version record matches the build's version. Helpers in the anonymous namespace parse the raw
 * bytes of PNG, GIF and ICO files by hand. The test slots check those results and then compare
 * them with what QImageReader, QImage and QIcon report for the same resource. On other platforms
 * both version tests are skipped.
 */
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QResource>
#include <QtEndian>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Returns an empty array when the file cannot be opened, so each parser below reports that as an
// invalid or malformed file rather than failing here.
QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fields of the PNG IHDR chunk; valid stays false and every number stays zero when the data is not
// a PNG.
struct PngHeader {
    bool valid = false;
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
};

// The IHDR chunk always comes first, right after the signature.
PngHeader pngHeader(const QByteArray &data)
{
    PngHeader header;
    // 26 bytes covers the 8-byte signature, the 4-byte chunk length, the type "IHDR" at offset 12,
    // width at 16, height at 20 (both big-endian), bit depth at 24 and colour type at 25.
    if (data.size() < 26 || !data.startsWith("\x89PNG\r\n\x1a\n") || data.mid(12, 4) != "IHDR")
        return header;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    header.valid = true;
    header.width = qFromBigEndian<quint32>(bytes + 16);
    header.height = qFromBigEndian<quint32>(bytes + 20);
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    return header;
}

// Counts the image descriptors of a GIF by walking its blocks; -1 when the
// file is malformed.
int gifFrameCount(const QByteArray &data)
{
    // 13 bytes are the 6-byte header plus the 7-byte logical screen descriptor; byte 10 is its
    // packed field, whose top bit flags a global colour table of 2^(n+1) three-byte entries, n
    // being the low three bits. Example: packed 0xF7 gives 3 * 256 = 768 bytes.
    const auto *b = reinterpret_cast<const uchar *>(data.constData());
    const int size = data.size();
    int pos = 13;
    if (size < pos)
        return -1;
    if (b[10] & 0x80)
        pos += 3 * (1 << ((b[10] & 0x07) + 1));
    // Each sub-block starts with its length byte, so a block of length L moves pos by L + 1; the
    // zero terminator is stepped over too. pos can pass size, which ends the outer loop and yields
    // -1.
    auto skipSubBlocks = [&] {
        while (pos < size && b[pos] != 0)
            pos += b[pos] + 1;
        ++pos;
    };
    int frames = 0;
    while (pos < size) {
        // 0x3b is the trailer and returns the count; 0x21 is an extension, whose label byte is
        // skipped before its sub-blocks; 0x2c is an image descriptor. Any other byte here means
        // the walk has lost its place.
        const uchar block = b[pos++];
        if (block == 0x3b)
            return frames;
        if (block == 0x21) {
            ++pos;
            skipSubBlocks();
        } else if (block == 0x2c) {
            if (pos + 9 > size)
                return -1;
            // The descriptor holds left, top, width and height as two bytes each, then the packed
            // byte at offset 8, whose local colour table follows the same size rule as the global
            // one.
            const uchar flags = b[pos + 8];
            pos += 9;
            if (flags & 0x80)
                pos += 3 * (1 << ((flags & 0x07) + 1));
            ++pos; // LZW minimum code size
            skipSubBlocks();
            ++frames;
        } else {
            return -1;
        }
    }
    // Running out of data before a trailer counts as malformed.
    return -1;
}

// Width, height and rgba come from the embedded image's own header; bitCount comes from the
// directory entry.
struct IconEntry {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    bool png = false;
    bool rgba = false;
};

// Reads the ICONDIR and, for every entry, the image it points at: entries
// of 256 pixels and more store 0 in their size bytes, so the size is taken
// from the embedded bitmap or PNG header.
QList<IconEntry> iconEntries(const QByteArray &data, QString *problem)
{
    QList<IconEntry> entries;
    const auto *b = reinterpret_cast<const uchar *>(data.constData());
    // ICONDIR is a reserved zero, type 1 for icons and the entry count; 16-byte entries follow,
    // each with width at 0, height at 1, bit count at 6, image length at 8 and image offset at 12.
    if (data.size() < 6 || qFromLittleEndian<quint16>(b) != 0 || qFromLittleEndian<quint16>(b + 2) != 1) {
        *problem = QStringLiteral("no icon header");
        return entries;
    }
    const int count = qFromLittleEndian<quint16>(b + 4);
    if (data.size() < 6 + 16 * count) {
        *problem = QStringLiteral("directory cut short");
        return entries;
    }
    for (int i = 0; i < count; ++i) {
        const uchar *e = b + 6 + 16 * i;
        const quint32 length = qFromLittleEndian<quint32>(e + 8);
        const quint32 offset = qFromLittleEndian<quint32>(e + 12);
        // The sum is taken in 64 bits so a huge offset cannot wrap past the file size; 40 bytes is
        // the bitmap info header, so the width, height and bit-count reads below stay inside the
        // image.
        if (offset + quint64(length) > quint64(data.size()) || length < 40) {
            *problem = QStringLiteral("entry %1 points outside the file").arg(i);
            return entries;
        }
        IconEntry entry;
        entry.bitCount = qFromLittleEndian<quint16>(e + 6);
        const QByteArray image = data.mid(int(offset), int(length));
        const PngHeader png = pngHeader(image);
        if (png.valid) {
            entry.png = true;
            entry.width = int(png.width);
            entry.height = int(png.height);
            entry.rgba = png.bitDepth == 8 && png.colourType == 6;
        } else {
            const auto *bmp = reinterpret_cast<const uchar *>(image.constData());
            // Bitmap info header: width at 4, height at 8, bit count at 14. A 32-pixel icon bitmap
            // stores height 64.
            entry.width = qFromLittleEndian<qint32>(bmp + 4);
            // The bitmap holds the colour rows and the mask rows.
            entry.height = qFromLittleEndian<qint32>(bmp + 8) / 2;
            entry.rgba = qFromLittleEndian<quint16>(bmp + 14) == 32;
        }
        // A zero size byte means 256, and the image size is capped at 256 before comparing, so a
        // 512-pixel image whose entry says 0 passes: qMin(512, 256) = 256.
        const int dirWidth = e[0] == 0 ? 256 : e[0];
        const int dirHeight = e[1] == 0 ? 256 : e[1];
        if (dirWidth != qMin(entry.width, 256) || dirHeight != qMin(entry.height, 256)) {
            *problem = QStringLiteral("entry %1 says %2x%3 but holds %4x%5")
                           .arg(i)
                           .arg(dirWidth)
                           .arg(dirHeight)
                           .arg(entry.width)
                           .arg(entry.height);
            // The first mismatch stops the walk; the entries gathered so far are returned with the
            // problem set.
            return entries;
        }
        entries.append(entry);
    }
    return entries;
}

// Ascending, one entry per size; the tests sort what they find and compare whole lists, so a
// missing, extra or repeated size fails.
const QList<int> IconSizes = { 16, 24, 32, 48, 64, 96, 128, 192, 256, 512 };

// The version the build was given, as the four numbers Windows shows.
QString fourPartVersion()
{
    QStringList parts = QStringLiteral(BURNLIGHT_PROJECT_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.join(QLatin1Char('.'));
}

#ifdef Q_OS_WIN
// The program's version record as Windows reads it; empty when it has none.
QByteArray versionRecord()
{
    const std::wstring program = QDir::toNativeSeparators(QStringLiteral(BURNLIGHT_PROGRAM)).toStdWString();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    // A size of zero means the program has no record, and the empty array is returned.
    QByteArray record(int(size), '\0');
    if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, record.data()))
        return QByteArray();
    return record;
}
#endif

} // namespace

class TstResources : public QObject {
    Q_OBJECT

private slots:
    void pathExists_data();
    void pathExists();
    void pngPictures_data();
    void pngPictures();
    void gifPictures_data();
    void gifPictures();
    void dropTargetShowsDragOver();
    void iconFile();
    void iconLoadsInQt();
    void versionNumbers();
    void versionTexts_data();
    void versionTexts();
};

void TstResources::pathExists_data()
{
    QTest::addColumn<QString>("path");
    const QStringList paths = {
        ":/main",
        ":/content/ListView",
        ":/content/LineInput",
        ":/content/PwdInput",
        ":/content/InputDelegate",
        ":/content/PwdDelegate",
        ":/content/ButtonDelegate",
        ":/content/FocusMark",
        ":/content/Colours",
        ":/content/get",
        ":/content/md5",
        ":/content/resources/kvlogo.png",
        ":/content/resources/upload-checkmark.png",
        ":/content/resources/upload-dropfile.gif",
        ":/content/resources/upload-dropfile-entered.gif",
        ":/burnlight.ico",
    };
    for (const QString &path : paths)
        QTest::newRow(qPrintable(path)) << path;
}

void TstResources::pathExists()
{
    QFETCH(QString, path);
    QFileInfo info(path);
    // Each listed resource must exist as a regular file with at least one byte.
    QVERIFY2(info.exists(), qPrintable(path));
    QVERIFY(info.isFile());
    QVERIFY(info.size() > 0);
}

void TstResources::pngPictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    QTest::newRow("logo") << ":/content/resources/kvlogo.png" << QSize(290, 36);
    QTest::newRow("check mark") << ":/content/resources/upload-checkmark.png" << QSize(320, 300);
}

void TstResources::pngPictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    // Colour type 6 with bit depth 8 is 8-bit RGBA, checked in the file itself before the reader
    // decodes it.
    const PngHeader header = pngHeader(readResource(path));
    QVERIFY(header.valid);
    QCOMPARE(QSize(int(header.width), int(header.height)), size);
    QCOMPARE(header.bitDepth, 8);
    QCOMPARE(header.colourType, 6); // RGBA

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());
}

void TstResources::gifPictures_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("drop target") << ":/content/resources/upload-dropfile.gif";
    QTest::newRow("drop target entered") << ":/content/resources/upload-dropfile-entered.gif";
}

void TstResources::gifPictures()
{
    QFETCH(QString, path);

    const QByteArray data = readResource(path);
    QVERIFY(data.startsWith("GIF89a"));
    const auto *b = reinterpret_cast<const uchar *>(data.constData());
    // Logical screen width and height sit at offsets 6 and 8, little-endian.
    QCOMPARE(QSize(qFromLittleEndian<quint16>(b + 6), qFromLittleEndian<quint16>(b + 8)), QSize(320, 300));
    // The block walk and the reader must both count exactly one frame.
    QCOMPARE(gifFrameCount(data), 1);

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("gif"));
    QCOMPARE(reader.imageCount(), 1);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(320, 300));
}

// The scene swaps the two pictures while a file is dragged over the target;
// the same picture twice would show nothing.
void TstResources::dropTargetShowsDragOver()
{
    const QImage normal(QStringLiteral(":/content/resources/upload-dropfile.gif"));
    const QImage entered(QStringLiteral(":/content/resources/upload-dropfile-entered.gif"));
    QVERIFY(!normal.isNull());
    QVERIFY(!entered.isNull());
    // Both are converted to one format, so the comparison turns on pixels and not on how each
    // GIF's palette was loaded.
    QVERIFY(normal.convertToFormat(QImage::Format_ARGB32) != entered.convertToFormat(QImage::Format_ARGB32));
}

void TstResources::iconFile()
{
    QString problem;
    const QList<IconEntry> entries = iconEntries(readResource(QStringLiteral(":/burnlight.ico")), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QList<int> sizes;
    for (const IconEntry &entry : entries) {
        // Every image must be square and 32-bit, both by its directory entry and by its own
        // header.
        QCOMPARE(entry.width, entry.height);
        QCOMPARE(entry.bitCount, 32);
        QVERIFY2(entry.rgba, qPrintable(QStringLiteral("%1 px image is not 32-bit").arg(entry.width)));
        sizes.append(entry.width);
    }
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, IconSizes);

    // The window icon opens the file once per image; a compressed resource
    // would be inflated whole each time.
    QCOMPARE(QResource(QStringLiteral(":/burnlight.ico")).compressionAlgorithm(), QResource::NoCompression);
}

void TstResources::iconLoadsInQt()
{
    QImageReader reader(QStringLiteral(":/burnlight.ico"));
    QCOMPARE(reader.format(), QByteArray("ico"));
    // Qt's ico reader must see as many images as IconSizes lists and decode each one with alpha.
    QCOMPARE(reader.imageCount(), IconSizes.size());
    QList<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(QStringLiteral("image %1: %2").arg(i).arg(reader.errorString())));
        QCOMPARE(image.width(), image.height());
        QVERIFY(image.hasAlphaChannel());
        sizes.append(image.width());
    }
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, IconSizes);

    QList<int> iconSizes;
    // QIcon builds its size list from the same file; it must offer the same sizes.
    const QList<QSize> available = QIcon(QStringLiteral(":/burnlight.ico")).availableSizes();
    for (const QSize &size : available)
        iconSizes.append(size.width());
    std::sort(iconSizes.begin(), iconSizes.end());
    QCOMPARE(iconSizes, IconSizes);
}

void TstResources::versionNumbers()
{
#ifdef Q_OS_WIN
    const QByteArray record = versionRecord();
    QVERIFY2(!record.isEmpty(), "burnlight.exe carries no version record");
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The root query "\\" returns the fixed part of the record, whose first field must be the
    // fixed-info signature 0xFEEF04BD.
    QVERIFY(VerQueryValueW(record.constData(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    QVERIFY(length >= sizeof(VS_FIXEDFILEINFO));
    QCOMPARE(fixed->dwSignature, DWORD(0xFEEF04BD));
    const auto words = [](DWORD high, DWORD low) {
        return QStringLiteral("%1.%2.%3.%4").arg(HIWORD(high)).arg(LOWORD(high)).arg(HIWORD(low)).arg(LOWORD(low));
    };
    QCOMPARE(words(fixed->dwFileVersionMS, fixed->dwFileVersionLS), fourPartVersion());
    QCOMPARE(words(fixed->dwProductVersionMS, fixed->dwProductVersionLS), fourPartVersion());
#else
    QSKIP("only a Windows program carries a version record");
#endif
}

void TstResources::versionTexts_data()
{
#ifndef Q_OS_WIN
    // Skipping in the data slot skips every row, so on other platforms versionTexts never runs its
    // body.
    QSKIP("only a Windows program carries a version record");
#endif
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("file version") << "FileVersion" << fourPartVersion();
    QTest::newRow("product version") << "ProductVersion" << fourPartVersion();
    QTest::newRow("product name") << "ProductName"
                                  << "Burnlight";
}

void TstResources::versionTexts()
{
#ifdef Q_OS_WIN
    QFETCH(QString, name);
    QFETCH(QString, value);

    const QByteArray record = versionRecord();
    QVERIFY2(!record.isEmpty(), "burnlight.exe carries no version record");
    // The string table for language 0409 (U.S. English) and code page 04b0 (Unicode); each name is
    // looked up inside it.
    const std::wstring path = (QStringLiteral("\\StringFileInfo\\040904b0\\") + name).toStdWString();
    wchar_t *text = nullptr;
    UINT length = 0;
    // A successful query with a null pointer would leave nothing to compare, so both are required.
    QVERIFY2(VerQueryValueW(record.constData(), path.c_str(), reinterpret_cast<void **>(&text), &length) && text,
        qPrintable(name + QStringLiteral(" is missing")));
    QCOMPARE(QString::fromWCharArray(text), value);
#endif
}

QTEST_MAIN(TstResources)
#include "tst_resources.moc"
