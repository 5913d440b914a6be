/*
 * Sends one-line JSON commands to the device manager over a TCP connection that is opened on first
 * use and kept for later calls, and reads back one line per command. start() and stop() build the
 * command and ask() does the exchange. ask() returns an empty reply on any failure, so start()
 * then reports false.
 */
#include "devicemanagerclient.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int Timeout = 20000;
} // namespace

bool DeviceManagerClient::wanted()
{
    return !qEnvironmentVariableIsEmpty("BURNLIGHT_DEVICE_MANAGER");
}

QByteArray DeviceManagerClient::ask(const QByteArray &request)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        const QString address = qEnvironmentVariable("BURNLIGHT_DEVICE_MANAGER");
        // The host is what precedes the last colon and the port what follows it.
        const int colon = address.lastIndexOf(QLatin1Char(':'));
        const QHostAddress host(address.left(colon));
        // The manager, like the devices, lives on loopback only.
        if (host.isNull() || !host.isLoopback())
            return QByteArray();
        m_socket.connectToHost(host, quint16(address.mid(colon + 1).toUInt()));
        if (!m_socket.waitForConnected(Timeout))
            return QByteArray();
    }
    m_socket.write(request + '\n');
    if (!m_socket.waitForBytesWritten(Timeout))
        return QByteArray();
    // Each wait gives up after Timeout (20 s). The loop waits for a whole newline-ended line,
    // since a reply may arrive in pieces.
    while (!m_socket.canReadLine()) {
        if (!m_socket.waitForReadyRead(Timeout))
            return QByteArray();
    }
    return m_socket.readLine().trimmed();
}

bool DeviceManagerClient::start(const QString &host, int port, const QString &configPath, const QString &stateDir)
{
    const QJsonObject start { { QStringLiteral("host"), host }, { QStringLiteral("port"), port }, { QStringLiteral("config"), configPath },
        { QStringLiteral("state_dir"), stateDir } };
    const QByteArray request = QJsonDocument(QJsonObject { { QStringLiteral("start"), start } }).toJson(QJsonDocument::Compact);
    return ask(request).startsWith("READY");
}

void DeviceManagerClient::stop(const QString &host, int port)
{
    const QJsonObject stop { { QStringLiteral("host"), host }, { QStringLiteral("port"), port } };
    // The reply is ignored, but waiting for it means stop() returns only once the manager has
    // answered or the wait has timed out.
    ask(QJsonDocument(QJsonObject { { QStringLiteral("stop"), stop } }).toJson(QJsonDocument::Compact));
}
