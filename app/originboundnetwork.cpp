#include "originboundnetwork.h"

#include "boundreply.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

int portOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

} // namespace

OriginBoundNetwork::OriginBoundNetwork(QObject *parent) : QNetworkAccessManager(parent) { }

bool OriginBoundNetwork::sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && portOf(a) == portOf(b);
}

QNetworkReply *OriginBoundNetwork::createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData)
{
    // Qt's network layer would follow a redirect on the reply it came on,
    // and a stray answer on a connection the device kept open can then leave
    // that reply without a status or a body. The platform's XMLHttpRequest
    // follows a redirect itself, with a request and a reply of its own,
    // whenever a reply names its target: every redirect is left to it, and
    // one that leaves the origin ends its reply here, before the request is
    // made anywhere else.
    QNetworkRequest manual(request);
    manual.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, manual, outgoingData);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (target.isValid() && !sameOrigin(reply->url(), reply->url().resolved(target.toUrl())))
            reply->abort();
    });
    return new BoundReply(reply, this);
}
