#include "originboundnetwork.h"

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
    // The platform's XMLHttpRequest follows a redirect itself, sending the
    // same headers wherever it points, unless the redirect has been dealt
    // with here: every one is put before the check below instead.
    QNetworkRequest checked(request);
    checked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, checked, outgoingData);
    const QUrl origin = request.url();
    connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl &target) {
        if (sameOrigin(origin, target))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    return reply;
}
