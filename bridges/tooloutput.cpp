#include "tooloutput.h"

#include <QStringList>

namespace ToolOutput {

QString decodeLine(const QByteArray &line)
{
    const int nul = line.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? line : line.left(nul));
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

} // namespace ToolOutput
