#ifndef FUZZCHECK_H
#define FUZZCHECK_H

#include "linesplitter.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: a failed check aborts, which libFuzzer records
// as a finding and the replay runner as a failed test.
#define FUZZ_CHECK(condition, what)                                                                                                        \
    do {                                                                                                                                   \
        if (!(condition)) {                                                                                                                \
            std::fprintf(stderr, "check failed: %s (%s) at %s:%d\n", what, #condition, __FILE__, __LINE__);                                \
            std::abort();                                                                                                                  \
        }                                                                                                                                  \
    } while (0)

// The lines a QIODevice hands out for a whole stream: the reference that the
// bridges' line reading follows.
inline QList<QByteArray> deviceLines(const QByteArray &stream)
{
    QByteArray copy = stream;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QList<QByteArray> lines;
    while (buffer.canReadLine())
        lines.append(buffer.readLine());
    return lines;
}

// Feeds the stream in pieces whose sizes come from seed (1 byte up to
// maxPiece), the way a pipe may deliver a tool's output, and collects the
// complete lines after every piece. Checks them against deviceLines.
inline QList<QByteArray> splitInPieces(const QByteArray &stream, uint32_t seed, int maxPiece)
{
    uint32_t state = seed * 2654435761u + 1u;
    LineSplitter splitter;
    QList<QByteArray> lines;
    int pos = 0;
    while (pos < stream.size()) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const int piece = 1 + int(state % uint32_t(maxPiece));
        splitter.append(stream.mid(pos, piece));
        pos += piece;
        while (splitter.canReadLine())
            lines.append(splitter.readLine());
    }
    FUZZ_CHECK(!splitter.canReadLine() && splitter.readLine().isEmpty(), "no line left after draining");

    const QList<QByteArray> expected = deviceLines(stream);
    FUZZ_CHECK(lines == expected, "lines cut from pieces equal QIODevice's lines");
    const int lastFeed = stream.lastIndexOf('\n');
    FUZZ_CHECK(splitter.pending() == stream.mid(lastFeed + 1), "the unfinished line is kept");
    return lines;
}

// The lines the bridges handle for a tool that has ended by itself: those of
// splitInPieces, then whatever followed the last line feed as the last line.
inline QList<QByteArray> linesToEnd(const QByteArray &stream, uint32_t seed, int maxPiece)
{
    QList<QByteArray> lines = splitInPieces(stream, seed, maxPiece);
    const QByteArray last = stream.mid(stream.lastIndexOf('\n') + 1);
    if (!last.isEmpty())
        lines.append(last);
    return lines;
}

#endif // FUZZCHECK_H
