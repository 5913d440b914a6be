#include "tooloutput.h"

#include <QStringList>

#include <string_view>

namespace ToolOutput {

QString decodeLine(const QByteArray &line)
{
    // The cut is made here, by length: QString::fromUtf8(QByteArray) stops
    // at a NUL in Qt 5 only, and a line that begins with one must have empty
    // text whichever toolkit decodes it.
    const int nul = line.indexOf('\0');
    return QString::fromUtf8(line.constData(), nul < 0 ? line.size() : nul);
}

bool isNoResponse(const QString &text)
{
    return text.contains(QLatin1String("No response"));
}

QString macField(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    return fields.size() >= 3 ? fields.at(2) : QString();
}

bool isProgress(const QString &text)
{
    return text.contains(QLatin1String("Complete:"));
}

QString stripProgress(const QString &text)
{
    QString rest = text;
    const int lastSpace = rest.lastIndexOf(QLatin1Char(' '));
    if (lastSpace >= 0)
        rest.remove(0, lastSpace + 1);
    const int percent = rest.indexOf(QLatin1Char('%'));
    if (percent >= 0)
        rest.truncate(percent);
    return rest;
}

int progressValue(const QString &stripped)
{
    return stripped.toInt(nullptr, 10);
}

bool isError(const QString &text)
{
    return text.contains(QLatin1String("ERROR"));
}

namespace {

// A sign and one to nine ASCII digits, nothing else: the only texts whose
// base-10 value is certain without the toolkit's conversion (more digits
// could overflow, other characters could be accepted or refused by it).
bool plainNumber(std::string_view text, int *value)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 9)
        return false;
    int result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = negative ? -result : result;
    return true;
}

} // namespace

FlashLine readFlashLine(const char *data, qsizetype size)
{
    FlashLine line;
    std::string_view bytes(data, size_t(size));
    bytes = bytes.substr(0, bytes.find('\0'));

    if (bytes.find("Complete:") == std::string_view::npos) {
        line.error = bytes.find("ERROR") != std::string_view::npos;
        return line;
    }

    line.progress = true;
    const size_t space = bytes.rfind(' ');
    const std::string_view rest = space == std::string_view::npos ? bytes : bytes.substr(space + 1);
    const size_t percent = rest.find('%');
    if (percent != std::string_view::npos && plainNumber(rest.substr(0, percent), &line.value))
        return line;

    const QString text = stripProgress(decodeLine(QByteArray(bytes.data(), int(bytes.size()))));
    line.value = progressValue(text);
    line.error = isError(text);
    return line;
}

} // namespace ToolOutput
