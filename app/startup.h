#ifndef STARTUP_H
#define STARTUP_H

#include <QString>
#include <QUrl>

class QGuiApplication;
class QQmlEngine;
class QQuickView;

namespace Startup {

// Settings that must be made before the application object exists.
void prepare();

// The application name: the executable's file name without its directory
// and without everything from the first dot on ("tool.v2.exe" gives "tool").
QString applicationNameFor(const QString &executablePath);

// Identity and window icon of the running application.
void setIdentity(QGuiApplication &app);

// Identity, window icon and native types of the running application.
void setUpApplication(QGuiApplication &app);

// The network policy of the scene's documents, set before the engine loads
// anything. Shared with the scene test runner, so that tests probe devices
// the way the program does.
void setUpEngine(QQmlEngine &engine);

// Sizes the view, chooses its surface format, loads the root scene and, when
// that worked, titles and shows the window. Returns false when the root scene
// failed to load; the view is then never shown.
bool setUpView(QQuickView &view, const QUrl &root = QUrl(QStringLiteral("qrc:///main")));

} // namespace Startup

#endif // STARTUP_H
