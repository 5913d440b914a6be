/*
 * Hands each requesting engine a new OriginBoundNetwork owned by the parent it passes.
 */
#include "networkfactory.h"

#include "originboundnetwork.h"

QNetworkAccessManager *NetworkFactory::create(QObject *parent)
{
    return new OriginBoundNetwork(parent);
}
