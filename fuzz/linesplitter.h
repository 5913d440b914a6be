#ifndef LINESPLITTER_H
#define LINESPLITTER_H

#include <QByteArray>

// Cuts a tool's output, arriving in pieces of any size, into complete lines
// the way the bridges' QProcess does with canReadLine()/readLine(): a line
// ends after its line feed and keeps it; a partial line waits for the rest.
// The fuzz targets feed output through it in pieces without a process, and
// check it against QIODevice's own line reading.
class LineSplitter {
public:
    void append(const QByteArray &bytes);
    bool canReadLine() const;
    // The next complete line, or an empty array when there is none.
    QByteArray readLine();
    // Whatever has arrived after the last complete line.
    QByteArray pending() const;
    void clear();

private:
    QByteArray m_buffer;
    int m_start = 0;
    // Bytes from m_start on known to hold no line feed, so that a very long
    // line is not searched again from its beginning for every new piece.
    mutable int m_scanned = 0;
    mutable int m_lineEnd = -1;
};

#endif // LINESPLITTER_H
