// Fuzz target: the bounded line reader of both bridges, fed a tool's output
// in pieces of random size with a small bound, checked against the plain
// rule it replaces: the lines QIODevice cuts (the last one, after the last
// line feed, included), where every line longer than the bound is dropped
// and keeps only whether "ERROR" stood anywhere in it.
#include "fuzzcheck.h"
#include "toollinereader.h"

#include <QBuffer>

#include <algorithm>

namespace {

const QByteArray Marker = QByteArrayLiteral("ERROR");

struct Cut {
    QByteArray bytes;
    bool dropped = false;
    bool marked = false;

    bool operator==(const Cut &other) const { return bytes == other.bytes && dropped == other.dropped && marked == other.marked; }
};

Cut judged(const QByteArray &line, int bound)
{
    const int length = line.endsWith('\n') ? line.size() - 1 : line.size();
    if (length <= bound)
        return Cut { line, false, false };
    return Cut { QByteArray(), true, line.contains(Marker) };
}

QList<Cut> reference(const QByteArray &stream, int bound)
{
    QList<Cut> cuts;
    const QList<QByteArray> lines = deviceLines(stream);
    for (const QByteArray &line : lines)
        cuts.append(judged(line, bound));
    const QByteArray last = stream.mid(stream.lastIndexOf('\n') + 1);
    if (!last.isEmpty())
        cuts.append(judged(last, bound));
    return cuts;
}

Cut taken(const ToolLineReader::Line &line)
{
    FUZZ_CHECK(!line.dropped || line.size == 0, "a dropped line has no bytes");
    FUZZ_CHECK(line.dropped || !line.marked, "only a dropped line is marked");
    return Cut { QByteArray(line.data, line.size), line.dropped, line.marked };
}

void drain(ToolLineReader &reader, QList<Cut> *cuts)
{
    ToolLineReader::Line line;
    while (reader.next(&line))
        cuts->append(taken(line));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint32_t seed = data[0];
    const int maxPiece = 1 + data[1] % 64;
    const int bound = 1 + data[2] % 32;
    const QByteArray stream(reinterpret_cast<const char *>(data) + 3, int(size - 3));
    const QList<Cut> expected = reference(stream, bound);

    // In pieces, as a pipe delivers them, each drained before the next.
    ToolLineReader reader(Marker, bound);
    QList<Cut> cuts;
    uint32_t state = seed * 2654435761u + 1u;
    for (int pos = 0; pos < stream.size();) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const int piece = std::min(1 + int(state % uint32_t(maxPiece)), stream.size() - pos);
        reader.append(stream.constData() + pos, piece);
        pos += piece;
        drain(reader, &cuts);
    }
    ToolLineReader::Line line;
    if (reader.rest(&line))
        cuts.append(taken(line));
    FUZZ_CHECK(cuts == expected, "lines from pieces follow the plain rule");
    FUZZ_CHECK(!reader.next(&line) && !reader.rest(&line), "nothing left once the last line is taken");

    // Straight from a device, and again after clear(): the same lines.
    QByteArray copy = stream;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    reader.append("left over", 9);
    reader.clear();
    QList<Cut> fromDevice;
    do
        drain(reader, &fromDevice);
    while (reader.readFrom(device));
    if (reader.rest(&line))
        fromDevice.append(taken(line));
    FUZZ_CHECK(fromDevice == expected, "lines read from a device follow the plain rule");
    return 0;
}
