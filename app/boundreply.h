#ifndef BOUNDREPLY_H
#define BOUNDREPLY_H

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>

// What the scene's requests read: Qt's own reply behind a bound on its body.
// A body past MaxBody ends the reply as a request that failed without an
// answer, and Qt's network thread reads no more than ReadAhead ahead of the
// reader, so a device that sends without end costs neither memory nor the
// reader's time. Ending this reply, or deleting it unfinished, ends Qt's
// request too and frees its connection. The platform's XMLHttpRequest cuts
// every tie to a reply before it lets it go, the one through which Qt ends
// the request included: a reply it gave up on kept its connection for good,
// and once six of them were held, every later request to that device waited
// behind them.
class BoundReply : public QNetworkReply {
    Q_OBJECT

public:
    // Far above any device's page (a few kilobytes; the largest one still
    // read, a hostile one, is 6 MiB), and low enough that six bodies at once,
    // with their text, keep the program well below 200 MiB.
    static constexpr qint64 MaxBody = 8 * 1024 * 1024;
    // Unbounded, Qt's network thread reads a fast device into memory far
    // quicker than the worker takes it; bounded, the rest waits in the socket
    // and the device is held back.
    static constexpr qint64 ReadAhead = 256 * 1024;

    // Ends inner with itself. Inner keeps its parent: the manager deletes
    // every reply among its descendants when it goes, so a reply owned here
    // would be deleted twice.
    explicit BoundReply(QNetworkReply *inner, QObject *parent = nullptr);
    ~BoundReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void takeMetaData();
    bool takeBody();
    void endInner();
    void fail();
    void finish();

    QPointer<QNetworkReply> m_inner;
    // Qt reports an HTTP error before the reply has finished; held back
    // until it has (see the constructor).
    NetworkError m_pendingError = NoError;
    // Received and not read yet, from m_readAt on.
    QByteArray m_body;
    qint64 m_readAt = 0;
    qint64 m_received = 0;
};

#endif // BOUNDREPLY_H
