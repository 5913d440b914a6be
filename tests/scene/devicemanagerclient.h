#ifndef DEVICEMANAGERCLIENT_H
#define DEVICEMANAGERCLIENT_H

#include <QString>
#include <QTcpSocket>

// Under Wine a Windows test cannot start or end a Linux process, so the
// Windows lane runs devicesim/manager.py and the fixture asks it to start
// and stop the simulated devices. Its address comes from the environment
// variable BURNLIGHT_DEVICE_MANAGER ("127.0.0.1:PORT").
class DeviceManagerClient {
public:
    // True when the environment names a manager to use.
    static bool wanted();

    bool start(const QString &host, int port, const QString &configPath, const QString &stateDir);
    void stop(const QString &host, int port);

private:
    QByteArray ask(const QByteArray &request);

    QTcpSocket m_socket;
};

#endif // DEVICEMANAGERCLIENT_H
