#ifndef NETWORKFACTORY_H
#define NETWORKFACTORY_H

#include <QQmlNetworkAccessManagerFactory>

// Gives every engine of the scene, the request workers' included (they ask
// the engine that declares them), an OriginBoundNetwork. Called from the
// workers' threads too; it holds no state.
class NetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

#endif // NETWORKFACTORY_H
