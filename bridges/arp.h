#ifndef ARP_H
#define ARP_H

#include "toollinereader.h"
#include "toolprocess.h"

#include <QString>

// Looks up a device's MAC address by running ./arpping.exe and reading its
// console output line by line.
class Arp : public ToolProcess {
    Q_OBJECT

public:
    explicit Arp(QObject *parent = nullptr);

    Q_INVOKABLE void getMac(const QString &ip);

signals:
    void gettingMac();
    void noResponse();
    void received(const QString &mac);
    // The lookup program is missing or cannot be run: no output and no
    // finished() will ever follow, so the scene must end the lookup itself.
    void startFailed();

private slots:
    void readOutput();
    void readLastLine();
    void onErrorOccurred(QProcess::ProcessError error);

private:
    void handleLine(const ToolLineReader::Line &line);

    QString mac;
    bool macReported = false;
    ToolLineReader m_lines;
};

#endif // ARP_H
