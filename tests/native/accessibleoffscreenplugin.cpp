/*
 * Answers only the key "accessibleoffscreen", in any letter case, and builds Qt's offscreen
 * integration with the same parameters and arguments to wrap.
 */
#include "accessibleoffscreenplugin.h"

#include "accessibleoffscreen.h"

#include <qpa/qplatformintegrationfactory_p.h>

QPlatformIntegration *AccessibleOffscreenPlugin::create(const QString &key, const QStringList &paramList, int &argc, char **argv)
{
    if (key.compare(QLatin1String("accessibleoffscreen"), Qt::CaseInsensitive) != 0)
        return nullptr;
    QPlatformIntegration *offscreen = QPlatformIntegrationFactory::create(QStringLiteral("offscreen"), paramList, argc, argv);
    // Null where offscreen itself cannot be made.
    return offscreen ? new AccessibleOffscreen(offscreen) : nullptr;
}
