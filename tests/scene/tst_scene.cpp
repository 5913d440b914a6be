#include "fixture.h"
#include "registertypes.h"
#include "startup.h"

#include <QGuiApplication>

#include <QQmlEngine>
#include <QtQuickTest>

// Gives every scene test the program's own native types and resources, plus
// the test fixture.
class Setup : public QObject {
    Q_OBJECT

public slots:
    // The file dialog keeps its settings under the application's identity.
    void applicationAvailable() { Startup::setIdentity(*qobject_cast<QGuiApplication *>(QCoreApplication::instance())); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        Startup::setUpEngine(*engine);
        static bool registered = false;
        if (registered)
            return;
        registered = true;
        registerTypes();
        qmlRegisterSingletonType<Fixture>(
            "Burnlight.Test", 1, 0, "Fixture", [](QQmlEngine *, QJSEngine *) -> QObject * { return new Fixture; });
    }
};

QUICK_TEST_MAIN_WITH_SETUP(burnlight_scene, Setup)

#include "tst_scene.moc"
