#ifndef TOOLLINEREADER_H
#define TOOLLINEREADER_H

#include <QByteArray>

class QIODevice;

// Cuts a tool's output into lines as it arrives, in pieces of any size, and
// holds at most one line's worth of it: a line ends after its line feed and
// keeps it; a line longer than the bound is dropped while it arrives, and
// reading goes on after its line feed. Free of any process, so that it can be
// tested and fuzzed on plain bytes.
//
// A dropped line still tells whether a given text (the marker) stood anywhere
// in it, also where the text was cut between two pieces, so that a failure
// printed inside an endless line is not lost with it.
class ToolLineReader {
public:
    // Real lines of both tools are a few dozen bytes: a thousand times that
    // is no line any working tool prints, and small enough to hold for each
    // tool run.
    static constexpr int LineBound = 64 * 1024;
    // What one read from a device takes at most.
    static constexpr int ReadPiece = 64 * 1024;

    struct Line {
        // The line's bytes, line feed included (none for the last line): valid
        // until the next call on the reader. Empty for a dropped line.
        const char *data = nullptr;
        int size = 0;
        // Longer than the bound (line feed not counted): its bytes are gone.
        bool dropped = false;
        // Dropped, and the marker stood somewhere in it.
        bool marked = false;
    };

    explicit ToolLineReader(const QByteArray &marker = QByteArray(), int bound = LineBound);

    void append(const char *data, int size);
    // Appends one piece of at most ReadPiece bytes from the device; false
    // when it had nothing to give.
    bool readFrom(QIODevice &device);
    // The next complete line, if there is one.
    bool next(Line *line);
    // What followed the last line feed, as the output's last line, when there
    // is anything; the reader is empty afterwards. Meant for after next()
    // has given every complete line.
    bool rest(Line *line);
    void clear();

private:
    // Drops what the buffer holds from m_start on, the start of a line too
    // long to keep, and notes whether the marker stood in it.
    void startDropping();
    // Notes whether the marker stands in these dropped bytes, or across the
    // boundary with those dropped before them.
    void dropBytes(const char *data, int size);
    bool holdsMarker(const char *data, int size) const;

    QByteArray m_marker;
    int m_bound;
    QByteArray m_buffer;
    // Start of the first line not handed out yet.
    int m_start = 0;
    // No line feed lies between m_start and m_scanned.
    int m_scanned = 0;
    // A line too long is being dropped: nothing of it is in the buffer.
    bool m_dropping = false;
    bool m_marked = false;
    // The last bytes dropped, fewer than the marker has: the marker may go on
    // in the next piece.
    QByteArray m_tail;
    // A dropped line has ended and comes before whatever the buffer holds.
    bool m_droppedEnded = false;
    bool m_droppedMarked = false;
    QByteArray m_piece;
};

#endif // TOOLLINEREADER_H
