#ifndef ARP_H
#define ARP_H

#include <QProcess>
#include <QString>

// Looks up a device's MAC address by running ./arpping.exe and reading its
// console output line by line.
class Arp : public QProcess {
    Q_OBJECT

public:
    explicit Arp(QObject *parent = nullptr);
    ~Arp() override;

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
    void handleLine(const QByteArray &line);

    QString mac;
    bool macReported = false;
};

#endif // ARP_H
