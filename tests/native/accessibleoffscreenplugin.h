#ifndef ACCESSIBLEOFFSCREENPLUGIN_H
#define ACCESSIBLEOFFSCREENPLUGIN_H

#include <qpa/qplatformintegrationplugin.h>

// The platform "accessibleoffscreen" (AccessibleOffscreen), built into the
// test that uses it as a static plugin.
class AccessibleOffscreenPlugin : public QPlatformIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformIntegrationFactoryInterface_iid FILE "accessibleoffscreen.json")

public:
    QPlatformIntegration *create(const QString &key, const QStringList &paramList, int &argc, char **argv) override;
};

#endif // ACCESSIBLEOFFSCREENPLUGIN_H
