#include "startup.h"

#include "icoicon.h"
#include "networkfactory.h"
#include "registertypes.h"
#include "scenefileselection.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QQmlFileSelector>
#include <QQuickView>
#include <QSurfaceFormat>

namespace Startup {

namespace {

// The largest icon a desktop shows for a window: a task switcher's. A title
// bar or a taskbar takes 16 to 64 pixels. X11 copies every size the window
// icon offers into the window's _NET_WM_ICON when the window is shown, and
// the 512 pixel image alone would be a megabyte of it. The executable's own
// icon resource keeps every size of the file for the file manager.
constexpr int LargestWindowIcon = 256;

} // namespace

void prepare()
{
    // Logical sizes stay 320 x 550; high-DPI displays scale them up.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
}

QString applicationNameFor(const QString &executablePath)
{
    return QFileInfo(executablePath).baseName();
}

void setIdentity(QGuiApplication &app)
{
    app.setOrganizationName(QStringLiteral("Corvessa"));
    app.setOrganizationDomain(QStringLiteral("corvessa.example"));
    app.setApplicationName(applicationNameFor(QCoreApplication::applicationFilePath()));
    // X11 copies every size into the window when it is shown; elsewhere a
    // window asks for one or two.
    const bool everySize = QGuiApplication::platformName() == QLatin1String("xcb");
    app.setWindowIcon(loadIcoIcon(QStringLiteral(":/burnlight.ico"), LargestWindowIcon, everySize));
}

void setUpApplication(QGuiApplication &app)
{
    setIdentity(app);
    registerTypes();
}

void setUpEngine(QQmlEngine &engine)
{
    // Outlives every engine: the workers may ask it for a network access
    // until their engine is gone.
    static NetworkFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
}

bool setUpView(QQuickView &view, const QUrl &root)
{
    view.setMaximumHeight(550);
    view.setMaximumWidth(320);
    view.setMinimumHeight(550);
    view.setMinimumWidth(320);
    // Without it Windows gives the window a sizing border and a maximise
    // button that only bounce back to the fixed size.
    view.setFlags(view.flags() | Qt::MSWindowsFixedSizeDialogHint);

    if (qgetenv("QT_QUICK_CORE_PROFILE").toInt(nullptr, 10) != 0) {
        QSurfaceFormat format = view.format();
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setVersion(4, 4);
        view.setFormat(format);
    }

    setUpEngine(*view.engine());
    QObject::connect(view.engine(), &QQmlEngine::quit, qApp, &QCoreApplication::quit);
    new SceneFileSelection(view.engine(), new QQmlFileSelector(view.engine(), &view));

    view.setSource(root);
    if (view.status() == QQuickView::Error)
        return false;

    view.setIcon(QGuiApplication::windowIcon());
    view.setTitle(QStringLiteral(BURNLIGHT_TITLE));
    view.show();
    return true;
}

} // namespace Startup
