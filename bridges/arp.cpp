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
    startRun({ QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-w"), QStringLiteral("3000"), ip });
}

void Arp::readOutput()
{
    while (canReadLine())
        handleLine(readLine());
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
    const QByteArray last = readAll();
    if (exitStatus() == QProcess::NormalExit && !last.isEmpty())
        handleLine(last);
}

void Arp::handleLine(const QByteArray &line)
{
    const QString text = ToolOutput::decodeLine(line);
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
