// Fuzz target: the lookup program's output, fed in pieces of random size and
// handled line by line as Arp does, up to the last piece without a line feed
// that a tool ending by itself leaves.
#include "fuzzcheck.h"
#include "tooloutput.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray stream(reinterpret_cast<const char *>(data) + 2, int(size - 2));
    const QList<QByteArray> lines = linesToEnd(stream, data[0], 1 + data[1] % 64);

    bool macReported = false;
    int received = 0;
    for (const QByteArray &line : lines) {
        const QString text = ToolOutput::decodeLine(line);
        FUZZ_CHECK(!text.contains(QChar(0)), "decoded text stops before the first NUL");
        FUZZ_CHECK(text == QString::fromUtf8(line.left(line.indexOf('\0') < 0 ? line.size() : line.indexOf('\0'))),
            "decoded text is the UTF-8 of the bytes before the first NUL");
        const bool noResponse = ToolOutput::isNoResponse(text);
        FUZZ_CHECK(noResponse == text.contains(QStringLiteral("No response")), "no-response test");
        if (noResponse)
            continue;
        if (!macReported && !text.isEmpty()) {
            const QString mac = ToolOutput::macField(text);
            const QStringList fields = text.split(QLatin1Char(' '));
            FUZZ_CHECK(mac == (fields.size() >= 3 ? fields.at(2) : QString()), "MAC is the third single-space field");
            FUZZ_CHECK(!mac.contains(QLatin1Char(' ')), "a field holds no space");
            macReported = true;
            ++received;
        }
    }
    FUZZ_CHECK(received <= 1, "at most one MAC per lookup");
    return 0;
}
