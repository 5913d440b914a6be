// Fuzz target: the flashing program's output, fed in pieces of random size;
// every line, the last piece without a line feed included, is judged by the
// bridge's fast reader and by its plain functions, and both are checked
// against the QRegExp removals they stand for.
#include "fuzzcheck.h"
#include "tooloutput.h"

#include <QRegExp>

namespace {

struct Verdict {
    bool progress = false;
    int value = 0;
    bool error = false;
};

// The written rule, literally: UTF-8 up to the first NUL, "Complete:" test,
// "^.* " and "%.*$" removed with QRegExp, base-10 conversion, "ERROR" test.
Verdict reference(const QByteArray &line)
{
    const int nul = line.indexOf('\0');
    QString text = QString::fromUtf8(nul < 0 ? line : line.left(nul));
    Verdict verdict;
    if (text.contains(QLatin1String("Complete:"))) {
        text.replace(QRegExp(QStringLiteral("^.* ")), QString());
        text.replace(QRegExp(QStringLiteral("%.*$")), QString());
        verdict.progress = true;
        verdict.value = text.toInt(nullptr, 10);
    }
    verdict.error = text.contains(QLatin1String("ERROR"));
    return verdict;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray stream(reinterpret_cast<const char *>(data) + 2, int(size - 2));
    const QList<QByteArray> lines = linesToEnd(stream, data[0], 1 + data[1] % 64);

    for (const QByteArray &line : lines) {
        const Verdict expected = reference(line);

        QString text = ToolOutput::decodeLine(line);
        Verdict plain;
        plain.progress = ToolOutput::isProgress(text);
        if (plain.progress) {
            text = ToolOutput::stripProgress(text);
            plain.value = ToolOutput::progressValue(text);
        }
        plain.error = ToolOutput::isError(text);
        FUZZ_CHECK(plain.progress == expected.progress, "plain functions: progress line");
        FUZZ_CHECK(plain.value == expected.value, "plain functions: percentage");
        FUZZ_CHECK(plain.error == expected.error, "plain functions: error");

        const ToolOutput::FlashLine fast = ToolOutput::readFlashLine(line.constData(), line.size());
        FUZZ_CHECK(fast.progress == expected.progress, "fast reader: progress line");
        FUZZ_CHECK(!expected.progress || fast.value == expected.value, "fast reader: percentage");
        FUZZ_CHECK(fast.error == expected.error, "fast reader: error");
    }
    return 0;
}
