/*
 * Keeps the unfinished output in m_buffer and hands out complete lines as pointers into it.
 * m_start marks the first line not handed out, and m_scanned marks how far a line feed has already
 * been looked for, so no byte is searched twice. A line that grows past the bound leaves the
 * buffer; dropBytes then only notes whether the marker stood in it, and m_tail keeps the last
 * bytes so that a marker cut between two pieces is still found. When that line's line feed
 * arrives, next() gives one dropped line before whatever the buffer holds after it.
 */
#include "toollinereader.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <string_view>

ToolLineReader::ToolLineReader(const QByteArray &marker, int bound) : m_marker(marker), m_bound(bound) { }

void ToolLineReader::append(const char *data, int size)
{
    // The lines handed out are no longer needed: only the unfinished one,
    // at most the bound and one piece, is moved.
    if (m_start > 0) {
        // Compacting only here, not in next(), keeps the lines already handed out valid until the
        // next append.
        m_buffer.remove(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
    if (m_dropping) {
        const char *feed = static_cast<const char *>(std::memchr(data, '\n', size_t(size)));
        const int dropped = feed ? int(feed - data) : size;
        dropBytes(data, dropped);
        if (!feed)
            return;
        m_dropping = false;
        m_droppedEnded = true;
        // The verdict moves to the ended line, so that m_marked starts fresh for any later dropped
        // line.
        m_droppedMarked = m_marked;
        m_marked = false;
        m_tail.clear();
        // The line feed is skipped too: the bytes after it begin a new line in the buffer.
        data += dropped + 1;
        size -= dropped + 1;
    }
    m_buffer.append(data, size);
}

bool ToolLineReader::readFrom(QIODevice &device)
{
    if (m_piece.size() != ReadPiece)
        m_piece.resize(ReadPiece);
    const qint64 count = device.read(m_piece.data(), ReadPiece);
    if (count <= 0)
        return false;
    append(m_piece.constData(), int(count));
    return true;
}

bool ToolLineReader::next(Line *line)
{
    *line = Line();
    if (m_droppedEnded) {
        m_droppedEnded = false;
        line->dropped = true;
        line->marked = m_droppedMarked;
        return true;
    }
    if (m_dropping)
        return false;
    // Bytes before m_scanned were searched in earlier calls and hold no line feed.
    const int end = m_buffer.indexOf('\n', m_scanned);
    if (end < 0) {
        m_scanned = m_buffer.size();
        if (m_buffer.size() - m_start > m_bound)
            startDropping();
        return false;
    }
    const char *begin = m_buffer.constData() + m_start;
    // Example: with the 64 KiB bound, a 70000-byte line that arrives whole in one piece is
    // reported as dropped here, keeping only its marker verdict.
    if (end - m_start > m_bound) {
        line->dropped = true;
        line->marked = holdsMarker(begin, end - m_start);
    } else {
        line->data = begin;
        line->size = end + 1 - m_start;
    }
    m_start = m_scanned = end + 1;
    return true;
}

bool ToolLineReader::rest(Line *line)
{
    *line = Line();
    bool found = false;
    if (m_dropping) {
        line->dropped = true;
        line->marked = m_marked;
        found = true;
    } else if (m_buffer.size() > m_start) {
        const char *begin = m_buffer.constData() + m_start;
        const int size = m_buffer.size() - m_start;
        if (size > m_bound) {
            line->dropped = true;
            line->marked = holdsMarker(begin, size);
        } else {
            line->data = begin;
            line->size = size;
        }
        found = true;
    }
    // The bytes stay where the line points until the next call.
    m_start = m_scanned = m_buffer.size();
    m_dropping = m_marked = m_droppedEnded = m_droppedMarked = false;
    m_tail.clear();
    return found;
}

void ToolLineReader::clear()
{
    m_buffer.clear();
    m_start = m_scanned = 0;
    m_dropping = m_marked = m_droppedEnded = m_droppedMarked = false;
    m_tail.clear();
}

void ToolLineReader::startDropping()
{
    m_dropping = true;
    m_marked = false;
    m_tail.clear();
    dropBytes(m_buffer.constData() + m_start, m_buffer.size() - m_start);
    m_buffer.clear();
    m_start = m_scanned = 0;
}

void ToolLineReader::dropBytes(const char *data, int size)
{
    if (m_marker.isEmpty() || m_marked || size <= 0)
        return;
    // Example: with "ERROR", 4 bytes are kept, so a piece ending in "xERR" and the next one
    // beginning "OR" give the seam "xERROR", which holds the marker.
    const int keep = m_marker.size() - 1;
    // Where the marker would begin among the bytes kept from before and end
    // among the new ones.
    QByteArray seam = m_tail;
    seam.append(data, std::min(size, keep));
    m_marked = holdsMarker(seam.constData(), seam.size()) || holdsMarker(data, size);
    if (size >= keep) {
        m_tail = QByteArray(data + size - keep, keep);
    } else {
        m_tail.append(data, size);
        // Many small pieces keep only their last bytes.
        m_tail = m_tail.right(keep);
    }
}

bool ToolLineReader::holdsMarker(const char *data, int size) const
{
    return !m_marker.isEmpty()
        && std::string_view(data, size_t(size)).find(std::string_view(m_marker.constData(), size_t(m_marker.size())))
        != std::string_view::npos;
}
