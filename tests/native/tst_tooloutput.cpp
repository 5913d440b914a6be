/*
 * Checks the ToolOutput line readers against slow reference versions built from QRegExp and
 * QString's own conversion. Small tables fix single cases of decodeLine, isNoResponse, macField,
 * the progress and error helpers, and readFlashLine. Exhaustive tests try every short text over an
 * alphabet of the characters that steer the parsing. Generated tests build longer random lines
 * from fixed seeds. readFlashLine takes raw bytes, so its reference first decodes UTF-8 up to the
 * first NUL and then takes the same string steps. Any mismatch is reported with the text or bytes
 * escaped into printable form.
 */
#include "tooloutput.h"

#include <QRandomGenerator>
#include <QRegExp>
#include <QtTest>

namespace {

// What the bridges must reproduce: the two removals with QRegExp in its
// default syntax, then the toolkit's base-10 conversion.
QString referenceStrip(QString text)
{
    // The greedy pattern removes everything up to and including the last space, so "Complete:
    // 45%\r\n" becomes "45%\r\n"; with no space at all nothing is removed.
    text.replace(QRegExp(QStringLiteral("^.* ")), QString());
    // Removes from the first '%' to the end, line end included, so "45%\r\n" becomes "45". The
    // "percent with CR LF" rows expect 45, which holds only if '.' here also matches the line
    // feed.
    text.replace(QRegExp(QStringLiteral("%.*$")), QString());
    return text;
}

// toInt gives 0 on any failure, so "2147483648", "0x1f" and an empty text all read as 0.
int referenceValue(const QString &text)
{
    return referenceStrip(text).toInt(nullptr, 10);
}

// The whole handling of one raw line the slow way: UTF-8 up to the first
// NUL, then the "Complete:" test, the two QRegExp removals, the conversion
// and the "ERROR" test.
ToolOutput::FlashLine referenceLine(const QByteArray &raw)
{
    // Only the bytes before the first NUL count, so "Complete: 5%\0ERROR\n" reads as "Complete:
    // 5%".
    int length = 0;
    while (length < raw.size() && raw.at(length) != '\0')
        ++length;
    // fromUtf8 turns malformed sequences into replacement characters, so an overlong space or
    // percent never becomes ' ' or '%'.
    QString text = QString::fromUtf8(raw.constData(), length);
    ToolOutput::FlashLine line;
    // The removals and the conversion run only behind the exact, case-sensitive marker. The error
    // test then sees the stripped text, so in "ERROR Complete: 60%" the ERROR goes with the part
    // before the last space.
    if (text.contains(QLatin1String("Complete:"))) {
        text = referenceStrip(text);
        line.progress = true;
        line.value = text.toInt(nullptr, 10);
    }
    line.error = text.contains(QLatin1String("ERROR"));
    return line;
}

// Escapes each byte outside printable ASCII as \xNN for failure messages: a NUL shows as "\x00"
// and 0xff as "\xff".
QString printableBytes(const QByteArray &raw)
{
    QString out;
    for (const char c : raw) {
        const uchar u = uchar(c);
        if (u < 0x20 || u > 0x7e)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(c);
    }
    return out;
}

// Empty when readFlashLine agrees with the slow way on this line.
QString flashLineDifference(const QByteArray &raw)
{
    // All three fields must match. The message gives the escaped line, then the actual progress,
    // value and error, then the expected ones.
    const ToolOutput::FlashLine expected = referenceLine(raw);
    const ToolOutput::FlashLine actual = ToolOutput::readFlashLine(raw.constData(), raw.size());
    if (actual.progress == expected.progress && actual.value == expected.value && actual.error == expected.error)
        return QString();
    return QStringLiteral("\"%1\": progress %2 value %3 error %4 instead of %5 %6 %7")
        .arg(printableBytes(raw))
        .arg(actual.progress)
        .arg(actual.value)
        .arg(actual.error)
        .arg(expected.progress)
        .arg(expected.value)
        .arg(expected.error);
}

// Byte pieces that could fool a reader of raw bytes: the markers, digits
// and signs, line ends, NUL, characters that look like digits or spaces,
// and malformed UTF-8, overlong forms of " " and "%" among them, which a
// decoder must not turn into those characters.
const QList<QByteArray> &bytePieces()
{
    // Built once, on the first call, and shared by every later call.
    static const QList<QByteArray> pieces = {
        " ",
        "  ",
        "%",
        "%%",
        "Complete:",
        "Complete: ",
        "Complete:%",
        "omplete:",
        "ERROR",
        "ERR",
        "Writing flash:",
        "\r",
        "\n",
        "\r\n",
        "\t",
        QByteArray("\0", 1),
        "0",
        "7",
        "45",
        "100",
        "-",
        "+",
        "-3",
        "+9",
        "123456789",
        "1234567890",
        "2147483648",
        "0x1f",
        "1e2",
        "4.5",
        "\xc3\xa9", // e acute
        "\xe4\xb8\xad", // CJK
        "\xf0\x9f\x94\xa5", // outside the BMP
        "\xc2\xa0", // no-break space
        "\xd9\xa4", // Arabic-Indic four
        "\xef\xbc\x91", // fullwidth one
        "\xef\xbc\x85", // fullwidth percent
        "\xef\xbb\xbf", // byte order mark
        "\x80",
        "\xbf",
        "\xc3",
        "\xe4\xb8",
        "\xf0\x9f\x94", // stray or cut short
        "\xc0\xa0", // overlong space
        "\xe0\x80\xa5", // overlong percent
        "\xc1\x81", // overlong letter
        "\xed\xa0\x80", // surrogate
        "\xf8\x88\x80\x80\x80",
        "\xfe",
        "\xff",
        "x",
    };
    return pieces;
}

QString printable(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

class TstToolOutput : public QObject {
    Q_OBJECT

private slots:
    void decodeLine_data();
    void decodeLine();
    void noResponse_data();
    void noResponse();
    void macField_data();
    void macField();
    void progressAndError_data();
    void progressAndError();
    void stripAgreesWithRegExp_exhaustive();
    void stripAgreesWithRegExp_generated();
    void flashLineAgreesWithSlowWay_exhaustive();
    void flashLineAgreesWithSlowWay_generated();
    void flashLine_data();
    void flashLine();
};

// The line end stays in the decoded text, and a NUL anywhere ends it. A NUL first, or no bytes at
// all, gives an empty text.
void TstToolOutput::decodeLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");

    QTest::newRow("terminator kept") << QByteArray("a b c\r\n") << QStringLiteral("a b c\r\n");
    QTest::newRow("utf8 decoded") << QByteArray("caf\xc3\xa9 \xe4\xb8\xad\n") << QString::fromUtf8("caf\xc3\xa9 \xe4\xb8\xad\n");
    QTest::newRow("cut at nul") << QByteArray("a b\0c d e\n", 10) << QStringLiteral("a b");
    QTest::newRow("nul first") << QByteArray("\0a b c\n", 7) << QString();
    QTest::newRow("nul last") << QByteArray("ERROR\0", 6) << QStringLiteral("ERROR");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TstToolOutput::decodeLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QCOMPARE(ToolOutput::decodeLine(line), text);
}

// The match is case-sensitive, needs exactly one space, and may sit anywhere in the line, so "No
// responses" counts too.
void TstToolOutput::noResponse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noResponse");

    QTest::newRow("tool wording") << QStringLiteral("No response from 192.168.1.20\r\n") << true;
    QTest::newRow("inside a line") << QStringLiteral("x: No responses\n") << true;
    QTest::newRow("lower case") << QStringLiteral("no response\n") << false;
    QTest::newRow("two spaces") << QStringLiteral("No  response\n") << false;
    QTest::newRow("reply") << QStringLiteral("Reply 1.2.3.4 00:11:22:33:44:55\r\n") << false;
}

void TstToolOutput::noResponse()
{
    QFETCH(QString, text);
    QFETCH(bool, noResponse);
    QCOMPARE(ToolOutput::isNoResponse(text), noResponse);
}

// Fields are split at single spaces only, and empty fields are kept; the third field is the
// result. "  " has three empty fields, so its third is empty, and lines with fewer than three
// fields give empty.
void TstToolOutput::macField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mac");

    QTest::newRow("third of four") << QStringLiteral("a b c d") << QStringLiteral("c");
    QTest::newRow("double space makes an empty field") << QStringLiteral("a  b c") << QStringLiteral("b");
    QTest::newRow("leading space makes an empty field") << QStringLiteral(" a b c") << QStringLiteral("b");
    QTest::newRow("terminator stays on the last field") << QStringLiteral("a b c\r\n") << QStringLiteral("c\r\n");
    QTest::newRow("tab is no separator") << QStringLiteral("a\tb c d") << QStringLiteral("d");
    QTest::newRow("three empty fields") << QStringLiteral("  ") << QString();
    QTest::newRow("two fields") << QStringLiteral("a b\n") << QString();
    QTest::newRow("one field") << QStringLiteral("abc\n") << QString();
    QTest::newRow("line feed only") << QStringLiteral("\n") << QString();
}

void TstToolOutput::macField()
{
    QFETCH(QString, text);
    QFETCH(QString, mac);
    const QString field = ToolOutput::macField(text);
    QCOMPARE(field, mac);
    // An empty result must be a real empty text, as the scene compares it.
    QVERIFY(!field.isNull() || mac.isEmpty());
}

void TstToolOutput::progressAndError_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("error");

    // Each row follows isProgress, then stripProgress and progressValue only on progress lines,
    // then isError on whatever text is left.
    QTest::newRow("percent with CR LF") << QStringLiteral("Complete: 45%\r\n") << true << 45 << false;
    QTest::newRow("words before") << QStringLiteral("Writing flash now Complete: 7%\n") << true << 7 << false;
    // The last space comes before the '%', so stripping leaves "%\n"; the second removal empties
    // it and the value is 0.
    QTest::newRow("space before percent") << QStringLiteral("Complete: 12 %\n") << true << 0 << false;
    // With no space the first removal does nothing, and "Complete:45" fails the conversion, giving
    // 0.
    QTest::newRow("no space at all") << QStringLiteral("Complete:45%\n") << true << 0 << false;
    QTest::newRow("no percent") << QStringLiteral("Complete: 33x\n") << true << 0 << false;
    QTest::newRow("negative") << QStringLiteral("Complete: -5%\n") << true << -5 << false;
    QTest::newRow("explicit plus") << QStringLiteral("Complete: +8%\n") << true << 8 << false;
    QTest::newRow("lower case complete") << QStringLiteral("complete: 50%\n") << false << 0 << false;
    QTest::newRow("no colon") << QStringLiteral("Complete 50%\n") << false << 0 << false;
    QTest::newRow("error with colon") << QStringLiteral("ERROR: device busy\r\n") << false << 0 << true;
    QTest::newRow("error before last space") << QStringLiteral("ERROR Complete: 60%\n") << true << 60 << false;
    // The ERROR lies after the last space, survives the strip as "ERROR", and is found there.
    QTest::newRow("error after last space") << QStringLiteral("Complete: ERROR%\n") << true << 0 << true;
    // The '%' removal drops everything after it, the ERROR included.
    QTest::newRow("error after percent") << QStringLiteral("Complete: 70%ERROR\n") << true << 70 << false;
    QTest::newRow("lower case error") << QStringLiteral("error: busy\n") << false << 0 << false;
}

void TstToolOutput::progressAndError()
{
    QFETCH(QString, text);
    QFETCH(bool, progress);
    QFETCH(int, value);
    QFETCH(bool, error);

    // Mirrors how a bridge handles a line: the error test sees the stripped text only when the
    // line was progress.
    QString line = text;
    QCOMPARE(ToolOutput::isProgress(line), progress);
    if (progress) {
        line = ToolOutput::stripProgress(line);
        QCOMPARE(ToolOutput::progressValue(line), value);
    }
    QCOMPARE(ToolOutput::isError(line), error);
}

// Every text of up to six characters over the characters that matter to the
// two removals, with and without line ends.
void TstToolOutput::stripAgreesWithRegExp_exhaustive()
{
    // These five characters are the ones that steer the two removals: space, '%', a digit, another
    // letter and a carriage return.
    const QString alphabet = QStringLiteral(" %4x\r");
    const QStringList endings = { QString(), QStringLiteral("\n"), QStringLiteral("\r\n") };
    // level holds every body of the current length; the next level appends each alphabet character
    // to each body.
    QStringList level = { QString() };
    int checked = 0;
    for (int length = 0; length <= 6; ++length) {
        for (const QString &body : qAsConst(level)) {
            for (const QString &ending : endings) {
                const QString text = body + ending;
                const QString expected = referenceStrip(text);
                const QString actual = ToolOutput::stripProgress(text);
                // The value is checked as well as the text, against the reference conversion of
                // the expected text.
                if (actual != expected || ToolOutput::progressValue(actual) != expected.toInt(nullptr, 10))
                    QFAIL(qPrintable(QStringLiteral("differs for \"%1\": \"%2\" instead of \"%3\"")
                                         .arg(printable(text), printable(actual), printable(expected))));
                ++checked;
            }
        }
        QStringList next;
        for (const QString &body : qAsConst(level)) {
            for (const QChar c : alphabet)
                next.append(body + c);
        }
        level = next;
    }
    // Bodies of length 0 to 6 over 5 characters number 1+5+25+125+625+3125+15625 = 19531. Times 3
    // endings that makes 58593 checks.
    QVERIFY(checked > 50000);
}

// Longer lines as the tool might write them, from a fixed seed so that a
// failure can be repeated.
void TstToolOutput::stripAgreesWithRegExp_generated()
{
    // Beside the spaces, percents, digits, signs and overflowing numbers, these include markers in
    // the wrong case or spacing and characters beyond ASCII that look like digits or spaces.
    const QStringList pieces = {
        QStringLiteral(" "),
        QStringLiteral("  "),
        QStringLiteral("%"),
        QStringLiteral("%%"),
        QStringLiteral("Complete:"),
        QStringLiteral("Complete: "),
        QStringLiteral("complete:"),
        QStringLiteral("Complete :"),
        QStringLiteral("ERROR"),
        QStringLiteral("Writing flash:"),
        QStringLiteral("\r"),
        QStringLiteral("\t"),
        QStringLiteral("0"),
        QStringLiteral("7"),
        QStringLiteral("45"),
        QStringLiteral("100"),
        QStringLiteral("-3"),
        QStringLiteral("+9"),
        QStringLiteral("2147483648"),
        QStringLiteral("0x1f"),
        QString::fromUtf8("\xc3\xa9"),
        QString::fromUtf8("\xe4\xb8\xad"),
        QString::fromUtf8("\xf0\x9f\x94\xa5"),
        QString::fromUtf8("\xc2\xa0"),
        QString::fromUtf8("\xd9\xa4"),
        QStringLiteral("x"),
    };
    const QStringList endings = { QString(), QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r") };

    QRandomGenerator random(20240611);
    for (int i = 0; i < 30000; ++i) {
        QString text;
        // bounded's upper limit is exclusive, so each line has 1 to 11 pieces.
        const int count = random.bounded(1, 12);
        for (int p = 0; p < count; ++p)
            text += pieces.at(random.bounded(pieces.size()));
        text += endings.at(random.bounded(endings.size()));

        const QString expected = referenceStrip(text);
        const QString actual = ToolOutput::stripProgress(text);
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("strip differs for \"%1\": \"%2\" instead of \"%3\"")
                                 .arg(printable(text), printable(actual), printable(expected))));
        // Compared with the reference value of the raw text, so the strip and the conversion are
        // checked end to end.
        if (ToolOutput::progressValue(actual) != referenceValue(text))
            QFAIL(qPrintable(QStringLiteral("value differs for \"%1\"").arg(printable(text))));
        // The error test runs on the stripped text, as a bridge does for a progress line.
        if (ToolOutput::isError(actual) != expected.contains(QLatin1String("ERROR")))
            QFAIL(qPrintable(QStringLiteral("error differs for \"%1\"").arg(printable(text))));
    }
}

// Every line of up to five pieces over the bytes that steer the fast way,
// behind no marker, "Complete:" or "ERROR".
void TstToolOutput::flashLineAgreesWithSlowWay_exhaustive()
{
    // Eight pieces: space, '%', a digit and '-' for the number; NUL to cut the line; a lone lead
    // byte and an overlong space as malformed UTF-8; and CR LF.
    const QList<QByteArray> alphabet = { " ", "%", "4", "-", QByteArray("\0", 1), "\xc3", "\xc0\xa0", "\r\n" };
    const QList<QByteArray> prefixes = { QByteArray(), "Complete:", "ERROR" };
    QList<QByteArray> level = { QByteArray() };
    int checked = 0;
    for (int length = 0; length <= 5; ++length) {
        for (const QByteArray &body : qAsConst(level)) {
            for (const QByteArray &prefix : prefixes) {
                // Each body is tried with the marker both before and after it. With the empty
                // prefix the same line is checked twice, and both checks are counted.
                for (const QByteArray &raw : { prefix + body, body + prefix }) {
                    const QString difference = flashLineDifference(raw);
                    if (!difference.isEmpty())
                        QFAIL(qPrintable(difference));
                    ++checked;
                }
            }
        }
        QList<QByteArray> next;
        for (const QByteArray &body : qAsConst(level)) {
            for (const QByteArray &piece : alphabet)
                next.append(body + piece);
        }
        level = next;
    }
    // Bodies of length 0 to 5 over 8 pieces number 37449. Times 3 prefixes and 2 orders that makes
    // 224694 checks.
    QVERIFY(checked > 200000);
}

// Longer lines from many pieces, from a fixed seed so that a failure can be
// repeated; most carry "Complete:" so that the percentage is read often.
void TstToolOutput::flashLineAgreesWithSlowWay_generated()
{
    const QList<QByteArray> &pieces = bytePieces();
    // The last ending puts a NUL before the line feed, so the line end is cut off before decoding.
    const QList<QByteArray> endings = { QByteArray(), "\n", "\r\n", "\r", QByteArray("\0\n", 2) };
    QRandomGenerator random(20240612);
    int progress = 0;
    int plain = 0;
    for (int i = 0; i < 200000; ++i) {
        QByteArray raw;
        // From 1 to 13 pieces, the upper limit being exclusive.
        const int count = random.bounded(1, 14);
        for (int p = 0; p < count; ++p)
            raw += pieces.at(random.bounded(pieces.size()));
        // Three lines in four get "Complete: " at any position from the start to the very end.
        if (random.bounded(4) != 0)
            raw.insert(random.bounded(raw.size() + 1), "Complete: ");
        raw += endings.at(random.bounded(endings.size()));

        const QString difference = flashLineDifference(raw);
        if (!difference.isEmpty())
            QFAIL(qPrintable(difference));
        const ToolOutput::FlashLine line = ToolOutput::readFlashLine(raw.constData(), raw.size());
        // progress counts progress lines; plain counts those whose value is not 0.
        progress += line.progress;
        plain += line.progress && line.value != 0;
    }
    // The generator must reach both kinds of line and real percentages.
    QVERIFY(progress > 100000);
    // At least 1000 progress lines must have a non-zero value, so the conversion is not met only
    // by lines that read as 0.
    QVERIFY(plain > 1000);
}

void TstToolOutput::flashLine_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("error");

    QTest::newRow("percent with CR LF") << QByteArray("Complete: 45%\r\n") << true << 45 << false;
    QTest::newRow("nine digits") << QByteArray("Complete: 123456789%\n") << true << 123456789 << false;
    // One past the largest int: the conversion fails and the value is 0, with no wrapping.
    QTest::newRow("too large for an int") << QByteArray("Complete: 2147483648%\n") << true << 0 << false;
    QTest::newRow("no percent: the conversion skips the line end") << QByteArray("Complete: 45\r\n") << true << 45 << false;
    QTest::newRow("nul hides the marker") << QByteArray("\0Complete: 5%\n", 15) << false << 0 << false;
    QTest::newRow("nul hides the error") << QByteArray("Complete: 5%\0ERROR\n", 19) << true << 5 << false;
    // The NUL cuts "Complete: 5" short, and with no '%' left the value is simply 5.
    QTest::newRow("nul before the percent") << QByteArray("Complete: 5\0%\n", 15) << true << 5 << false;
    // The overlong bytes decode as replacement characters, not a space. The first removal finds no
    // space, and "Complete:" plus those characters converts to 0.
    QTest::newRow("overlong space is no space") << QByteArray("Complete:\xc0\xa0"
                                                              "5%\n")
                                                << true << 0 << false;
    // The overlong form is not '%', so nothing is cut after the 5. The whole text "5" plus
    // replacement characters fails to convert.
    QTest::newRow("overlong percent is no percent") << QByteArray("Complete: 5\xe0\x80\xa5\n") << true << 0 << false;
    QTest::newRow("error in the number") << QByteArray("Complete: ERROR%\n") << true << 0 << true;
    QTest::newRow("error alone") << QByteArray("ERROR: busy\r\n") << false << 0 << true;
    // The stray byte decodes to a replacement character between "ERR" and "OR", so "ERROR" never
    // occurs.
    QTest::newRow("error split by a stray byte") << QByteArray("ERR\x80OR\n") << false << 0 << false;
}

void TstToolOutput::flashLine()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, progress);
    QFETCH(int, value);
    QFETCH(bool, error);

    const ToolOutput::FlashLine line = ToolOutput::readFlashLine(raw.constData(), raw.size());
    QCOMPARE(line.progress, progress);
    QCOMPARE(line.value, value);
    QCOMPARE(line.error, error);
    // The table itself must hold for the slow way too.
    QCOMPARE(flashLineDifference(raw), QString());
}

QTEST_GUILESS_MAIN(TstToolOutput)
#include "tst_tooloutput.moc"
