#ifndef TOOLOUTPUT_H
#define TOOLOUTPUT_H

#include <QByteArray>
#include <QString>

// Line handling shared by the two tool bridges, kept free of any process so
// that it can be tested and fuzzed on plain bytes.
namespace ToolOutput {

// One raw output line (terminator included) as text: UTF-8 up to the first NUL.
QString decodeLine(const QByteArray &line);

// Lookup tool: true when the line says the device did not answer.
bool isNoResponse(const QString &text);

// Lookup tool: the third single-space-separated field (index 2), unchanged,
// or the empty string when the line has fewer than three fields.
QString macField(const QString &text);

// Flashing tool: true when the line carries a progress report.
bool isProgress(const QString &text);

// Flashing tool: removes everything up to and including the last space, then
// everything from the first "%" on. Gives the same text as replacing "^.* "
// and then "%.*$" with QRegExp, without compiling an expression per line.
QString stripProgress(const QString &text);

// Flashing tool: the percentage of a progress line after stripProgress,
// converted in base 10; a text that does not convert gives 0.
int progressValue(const QString &stripped);

// Flashing tool: true when the (already stripped) line reports a failure.
bool isError(const QString &text);

// Flashing tool: what one raw output line means, read straight from its bytes.
struct FlashLine {
    bool progress = false; // the line carries "Complete:"
    int value = 0; // the percentage, when it does
    bool error = false; // "ERROR" is left after the removals
};

// The same verdict as decodeLine, isProgress, stripProgress, progressValue
// and isError one after the other, without building a text for the usual
// lines: a flashing program can print far more lines than the window can
// afford texts for. UTF-8 decoding keeps every ASCII byte as its own
// character and makes none from other bytes, so the ASCII markers ("Complete:",
// "ERROR", the last space, the first "%") sit where the bytes say; anything
// but a plain number between them goes the text way.
FlashLine readFlashLine(const char *data, qsizetype size);

} // namespace ToolOutput

#endif // TOOLOUTPUT_H
