#include "linesplitter.h"

void LineSplitter::append(const QByteArray &bytes)
{
    // Drop what has been read once it is the larger part, so that the buffer
    // does not grow over a long run.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_start);
        if (m_lineEnd >= 0)
            m_lineEnd -= m_start;
        m_start = 0;
    }
    m_buffer.append(bytes);
}

bool LineSplitter::canReadLine() const
{
    if (m_lineEnd >= 0)
        return true;
    const int found = m_buffer.indexOf('\n', m_start + m_scanned);
    if (found < 0) {
        m_scanned = m_buffer.size() - m_start;
        return false;
    }
    m_lineEnd = found;
    return true;
}

QByteArray LineSplitter::readLine()
{
    if (!canReadLine())
        return QByteArray();
    const QByteArray line = m_buffer.mid(m_start, m_lineEnd + 1 - m_start);
    m_start = m_lineEnd + 1;
    m_scanned = 0;
    m_lineEnd = -1;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return line;
}

QByteArray LineSplitter::pending() const
{
    return m_buffer.mid(m_start);
}

void LineSplitter::clear()
{
    m_buffer.clear();
    m_start = 0;
    m_scanned = 0;
    m_lineEnd = -1;
}
