#ifndef ORIGINBOUNDNETWORK_H
#define ORIGINBOUNDNETWORK_H

#include <QNetworkAccessManager>
#include <QUrl>

// The network access of the scene's documents. Every probe carries the
// technician's credentials for the address he typed, so a redirect is followed
// only while it stays at the scheme, host and port the request was made to;
// one that leads anywhere else ends the request unanswered, before anything is
// sent there.
// Every reply it hands out is a BoundReply: a bounded body, and a
// connection let go when the reader gives the reply up.
class OriginBoundNetwork : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit OriginBoundNetwork(QObject *parent = nullptr);

    // Same scheme, host and port, a port left out meaning the scheme's own.
    static bool sameOrigin(const QUrl &a, const QUrl &b);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

#endif // ORIGINBOUNDNETWORK_H
