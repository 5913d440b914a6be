#include "arp.h"

#include "tooloutput.h"

Arp::Arp(QObject *parent) : ToolProcess(QStringLiteral("./arpping.exe"), parent)
{
    connect(this, &QProcess::readyReadStandardOutput, this, &Arp::readOutput);
    // QProcess announces the end of the output just before finished(), after
    // the last read: the scene's handlers of finished() run before any C++
    // slot of finished() would, so the last line has to be read here.
    connect(this, &QProcess::readChannelFinished, this, &Arp::readLastLine);
    connect(this, &QProcess::errorOccurred, this, &Arp::onErrorOccurred);
}

void Arp::getMac(const QString &ip)
{
    // End an earlier run before announcing the new one: its finished() must
    // reach the scene first, or it would clear the flag of the new lookup.
    endRun();
    emit gettingMac();
    macReported = false;
    // A partial last line of the earlier run is dropped, as starting drops
    // what the process itself still held.
    m_lines.clear();
    startRun({ QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-w"), QStringLiteral("3000"), ip });
}

void Arp::readOutput()
{
    // Read in pieces, so that a line that never ends is dropped as it
    // arrives instead of growing the process's buffer. The reader is asked
    // afresh for every line: a handler may start the next lookup.
    ToolLineReader::Line line;
    do {
        while (m_lines.next(&line))
            handleLine(line);
    } while (m_lines.readFrom(*this));
}

void Arp::readLastLine()
{
    readOutput();
    // A handler above may have started the next lookup, whose output this
    // is not.
    if (state() != QProcess::NotRunning)
        return;
    // What the tool printed after its last line feed is its last line. A run
    // that was killed or crashed may have been cut anywhere in it, though,
    // and a piece of a MAC must not pass for one.
    ToolLineReader::Line last;
    if (m_lines.rest(&last) && exitStatus() == QProcess::NormalExit)
        handleLine(last);
}

void Arp::handleLine(const ToolLineReader::Line &line)
{
    // A line too long to keep says nothing: it is neither a MAC nor an
    // answer that the device is silent, and the next line is read as if it
    // had not been there.
    if (line.dropped)
        return;
    const QString text = ToolOutput::decodeLine(QByteArray::fromRawData(line.data, line.size));
    if (ToolOutput::isNoResponse(text)) {
        emit noResponse();
        return;
    }
    if (!macReported && !text.isEmpty()) {
        mac = ToolOutput::macField(text);
        emit received(mac);
        macReported = true;
    }
}

void Arp::onErrorOccurred(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart)
        emit startFailed();
}
