#include "arp.h"

#include "tooloutput.h"

Arp::Arp(QObject *parent) : QProcess(parent)
{
    setProgram(QStringLiteral("./arpping.exe"));
    connect(this, &QProcess::readyReadStandardOutput, this, &Arp::readOutput);
    connect(this, &QProcess::errorOccurred, this, &Arp::onErrorOccurred);
}

Arp::~Arp()
{
    // QProcess's destructor ends a tool that still runs and reports that end;
    // by then this part of the object is gone, so its slots must not run.
    disconnect(this, nullptr, this, nullptr);
}

void Arp::getMac(const QString &ip)
{
    // End an earlier run before announcing the new one: its finished() must
    // reach the scene first, or it would clear the flag of the new lookup, and
    // a process that has not been reaped yet cannot be started again.
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(3000);
    }
    emit gettingMac();
    macReported = false;
    setArguments({ QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-w"), QStringLiteral("3000"), ip });
    start(QIODevice::ReadWrite);
}

void Arp::readOutput()
{
    while (canReadLine()) {
        const QString text = ToolOutput::decodeLine(readLine());
        if (ToolOutput::isNoResponse(text)) {
            emit noResponse();
            continue;
        }
        if (!macReported && !text.isEmpty()) {
            mac = ToolOutput::macField(text);
            emit received(mac);
            macReported = true;
        }
    }
}

void Arp::onErrorOccurred(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart)
        emit startFailed();
}
