#include "icoicon.h"
#include "scenefileselection.h"
#include "startup.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlFileSelector>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int Timeout = 20000;

// Restores an environment variable, set or not, when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char *name) : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) { }
    ~EnvGuard()
    {
        if (m_wasSet)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_value;
};

// QObject::receivers() is protected; a member pointer formed in a derived
// class reaches it without pretending that an object is of that class.
struct ReceiverCount : QObject {
    static int of(const QObject *object, const char *signal)
    {
        int (QObject::*receivers)(const char *) const = &ReceiverCount::receivers;
        return (object->*receivers)(signal);
    }
};

int quitReceivers(const QQmlEngine *engine)
{
    return ReceiverCount::of(engine, SIGNAL(quit()));
}

// The title names the product and "v" with the first two numbers of the
// version the build was given.
QString expectedTitle()
{
    const QStringList version = QStringLiteral(BURNLIGHT_PROJECT_VERSION).split(QLatin1Char('.'));
    return QStringLiteral("Burnlight v%1.%2").arg(version.value(0), version.value(1));
}

// A plain QIcon of the product icon's images up to the given side.
QIcon plainIconUpTo(int largestSide)
{
    QIcon icon;
    QImageReader reader(QStringLiteral(":/burnlight.ico"));
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            return QIcon();
        const QImage image = reader.read();
        if (image.isNull())
            return QIcon();
        if (image.width() <= largestSide && image.height() <= largestSide)
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

class TstStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void applicationName_data();
    void applicationName();
    void applicationIdentity();
    void renamedCopyNamesItself_data();
    void renamedCopyNamesItself();
    void windowIconSizes_data();
    void windowIconSizes();
    void windowIconDrawsLikeThePlainIcon_data();
    void windowIconDrawsLikeThePlainIcon();
    void nativeTypes_data();
    void nativeTypes();
    void mainWindow();
    void coreProfile_data();
    void coreProfile();
    void brokenRootScene_data();
    void brokenRootScene();
    void rootScenePanelIsOurs();
    void fileSelection_data();
    void fileSelection();
    void fileSelectionGoesWithItsSelector();

private:
    QUrl writeScene(const QString &name, const QByteArray &text);

    QTemporaryDir m_scenes;
};

void TstStartup::initTestCase()
{
    QVERIFY(m_scenes.isValid());
    // Read once, when the first selection is made.
    qputenv("QT_FILE_SELECTORS", "burnlightselect");
    Startup::setUpApplication(*qGuiApp);
}

QUrl TstStartup::writeScene(const QString &name, const QByteArray &text)
{
    QFile file(m_scenes.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return QUrl();
    return QUrl::fromLocalFile(file.fileName());
}

void TstStartup::applicationName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");

    QTest::newRow("dots in the file name") << "C:/x/tool.v2.exe"
                                           << "tool";
    QTest::newRow("plain windows executable") << "C:/Program Files/Burnlight/burnlight.exe"
                                              << "burnlight";
    QTest::newRow("no suffix") << "/opt/burnlight/bin/burnlight"
                               << "burnlight";
    QTest::newRow("dotted directory") << "/opt/burn.light/flasher"
                                      << "flasher";
}

void TstStartup::applicationName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(Startup::applicationNameFor(path), name);
}

// The name a real executable gets on this system, copied under another file
// name: on Windows an ".exe" name with dots in it.
void TstStartup::renamedCopyNamesItself_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");

    QTest::newRow("dots in the file name") << "tool.v2"
                                           << "tool";
    QTest::newRow("plain name") << "burnlight"
                                << "burnlight";
    QTest::newRow("space and letters beyond ASCII") << "Brûleur 2.beta"
                                                    << "Brûleur 2";
}

void TstStartup::renamedCopyNamesItself()
{
    QFETCH(QString, file);
    QFETCH(QString, name);

#ifdef Q_OS_WIN
    file += QStringLiteral(".exe");
#endif
    const QString copy = m_scenes.filePath(file);
    QFile::remove(copy);
    QVERIFY(QFile::copy(QStringLiteral(BURNLIGHT_APPNAME_CHILD), copy));
    QProcess child;
    child.start(copy, QStringList());
    QVERIFY2(child.waitForFinished(60000), qPrintable(child.errorString()));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), name);
}

void TstStartup::applicationIdentity()
{
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Corvessa"));
    QVERIFY(!QCoreApplication::organizationDomain().isEmpty());
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("tst_startup"));
    const QIcon icon = QGuiApplication::windowIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> offered
        = { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 96, 96 }, { 128, 128 }, { 192, 192 }, { 256, 256 } };
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](const QSize &a, const QSize &b) { return a.width() < b.width(); });
    QCOMPARE(sizes, offered);
}

// The window offers the sizes a desktop shows, from a title bar's 16 pixels
// to a task switcher's 256: the platform copies every offered size when the
// window is shown. The file itself keeps its 512 pixel image for the
// executable's icon (tst_resources).
void TstStartup::windowIconSizes_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("given");

    QTest::newRow("title bar") << 16 << 16;
    QTest::newRow("taskbar") << 32 << 32;
    QTest::newRow("large taskbar") << 64 << 64;
    QTest::newRow("switcher") << 256 << 256;
    QTest::newRow("larger than any desktop shows") << 512 << 256;
    QTest::newRow("larger than the file holds") << 700 << 256;
}

void TstStartup::windowIconSizes()
{
    QFETCH(int, asked);
    QFETCH(int, given);

    const QIcon icon = QGuiApplication::windowIcon();
    QCOMPARE(icon.actualSize(QSize(asked, asked)), QSize(given, given));
    QCOMPARE(icon.pixmap(QSize(asked, asked)).size(), QSize(given, given));
}

// The window icon decodes its images ahead on a thread of its own, or only
// when asked for them; whatever is asked, it must answer as a plain QIcon of
// the same images does.
void TstStartup::windowIconDrawsLikeThePlainIcon_data()
{
    QTest::addColumn<bool>("decodeAhead");

    QTest::newRow("decoded when asked") << false;
    QTest::newRow("decoded ahead") << true;
}

void TstStartup::windowIconDrawsLikeThePlainIcon()
{
    QFETCH(bool, decodeAhead);

    const QIcon lazy = loadIcoIcon(QStringLiteral(":/burnlight.ico"), 256, decodeAhead);
    // A copy that Qt detaches (its engine cloned) shares the images decoded
    // ahead, and takes the one it asks for first.
    QIcon copy = lazy;
    copy.addFile(QStringLiteral(":/no/such/icon.png"));
    QVERIFY(copy.cacheKey() != lazy.cacheKey());
    QCOMPARE(copy.pixmap(QSize(48, 48)).toImage(), plainIconUpTo(256).pixmap(QSize(48, 48)).toImage());
    const QIcon plain = plainIconUpTo(256);
    QVERIFY(!plain.isNull());
    QCOMPARE(lazy.availableSizes(), plain.availableSizes());
    QCOMPARE(lazy.availableSizes(QIcon::Disabled), plain.availableSizes(QIcon::Disabled));
    for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected }) {
        for (const QIcon::State state : { QIcon::Off, QIcon::On }) {
            for (const int side : { 1, 8, 16, 20, 24, 33, 47, 64, 100, 192, 200, 256, 300, 512, 700 }) {
                const QSize size(side, side);
                const QString where = QStringLiteral("mode %1 state %2 size %3").arg(mode).arg(state).arg(side);
                QCOMPARE(lazy.actualSize(size, mode, state), plain.actualSize(size, mode, state));
                const QImage got = lazy.pixmap(size, mode, state).toImage();
                const QImage want = plain.pixmap(size, mode, state).toImage();
                QVERIFY2(got == want, qPrintable(where));
            }
            // A wide request picks by area, as the plain icon does.
            QCOMPARE(lazy.pixmap(QSize(100, 30), mode, state).toImage(), plain.pixmap(QSize(100, 30), mode, state).toImage());
        }
    }
}

void TstStartup::nativeTypes_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("className");

    QTest::newRow("Flash") << QByteArray("import Flash 1.0\nFlash { }\n") << QByteArray("eFlash");
    QTest::newRow("Arp") << QByteArray("import Arp 1.0\nArp { }\n") << QByteArray("Arp");
}

// Both tool bridges can be created by a scene under their registered names.
void TstStartup::nativeTypes()
{
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, className);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(document, QUrl(QStringLiteral("file:///native-type.qml")));
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(QByteArray(object->metaObject()->className()), className);
}

void TstStartup::mainWindow()
{
    const QUrl scene = writeScene(QStringLiteral("window.qml"), "import QtQuick 2.0\nRectangle { width: 320; height: 550 }\n");
    QVERIFY(scene.isValid());

    QQuickView view;
    QVERIFY(Startup::setUpView(view, scene));
    QCOMPARE(view.title(), expectedTitle());
    QCOMPARE(view.minimumSize(), QSize(320, 550));
    QCOMPARE(view.maximumSize(), QSize(320, 550));
    QVERIFY(view.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(view.isExposed(), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(view.size(), QSize(320, 550), Timeout);
    QCOMPARE(view.resizeMode(), QQuickView::SizeViewToRootObject);
    QVERIFY(!view.icon().isNull());

    // A scene may end the program by asking its engine to quit. Quitting for
    // real would upset this test's own event loops, so only the connection
    // is looked at: a bare engine has no receiver for it.
    QQmlEngine bare;
    QCOMPARE(quitReceivers(&bare), 0);
    QCOMPARE(quitReceivers(view.engine()), 1);
}

void TstStartup::coreProfile_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("core");

    QTest::newRow("unset") << false << QByteArray() << false;
    QTest::newRow("empty") << true << QByteArray("") << false;
    QTest::newRow("zero") << true << QByteArray("0") << false;
    QTest::newRow("not a number") << true << QByteArray("abc") << false;
    QTest::newRow("one") << true << QByteArray("1") << true;
    QTest::newRow("negative") << true << QByteArray("-3") << true;
}

void TstStartup::coreProfile()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(bool, core);

    EnvGuard guard("QT_QUICK_CORE_PROFILE");
    if (set)
        qputenv("QT_QUICK_CORE_PROFILE", value);
    else
        qunsetenv("QT_QUICK_CORE_PROFILE");

    const QUrl scene = writeScene(QStringLiteral("plain.qml"), "import QtQuick 2.0\nItem { width: 320; height: 550 }\n");
    QQuickView view;
    const QSurfaceFormat before = view.requestedFormat();
    QVERIFY(Startup::setUpView(view, scene));
    // What the window asked for; the surface it got depends on the platform.
    const QSurfaceFormat format = view.requestedFormat();
    if (core) {
        QCOMPARE(format.profile(), QSurfaceFormat::CoreProfile);
        QCOMPARE(format.majorVersion(), 4);
        QCOMPARE(format.minorVersion(), 4);
    } else {
        QCOMPARE(format, before);
        QVERIFY(format.profile() != QSurfaceFormat::CoreProfile);
    }
}

void TstStartup::brokenRootScene_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("syntax error") << QByteArray("import QtQuick 2.0\nItem { width: 320; height: \n");
    QTest::newRow("unknown type") << QByteArray("import QtQuick 2.0\nNoSuchType { }\n");
    QTest::newRow("missing module") << QByteArray("import No.Such.Module 1.0\nItem { }\n");
}

void TstStartup::brokenRootScene()
{
    QFETCH(QByteArray, text);
    const QUrl broken = writeScene(QStringLiteral("broken.qml"), text);

    QQuickView view;
    QVERIFY(!Startup::setUpView(view, broken));
    QCOMPARE(view.status(), QQuickView::Error);
    QVERIFY(!view.isVisible());
    QVERIFY(view.title() != expectedTitle());

    // A missing file fails the same way.
    QQuickView missing;
    QVERIFY(!Startup::setUpView(missing, QUrl::fromLocalFile(m_scenes.filePath(QStringLiteral("none.qml")))));
    QVERIFY(!missing.isVisible());
}

// "ListView" in the root scene must resolve to the panel document in the
// embedded "content" folder, not to the Qt Quick type of the same name.
void TstStartup::rootScenePanelIsOurs()
{
    QQuickView view;
    QVERIFY(Startup::setUpView(view));
    QCOMPARE(view.source(), QUrl(QStringLiteral("qrc:///main")));

    QQuickItem *root = view.rootObject();
    QVERIFY(root);
    QCOMPARE(root->width(), 320.0);
    QCOMPARE(root->property("color").value<QColor>(), QColor(QStringLiteral("#d6d6d6")));

    const QList<QQuickItem *> children = root->childItems();
    QCOMPARE(children.size(), 1);
    QQuickItem *panel = children.first();
    const QString className = QString::fromLatin1(panel->metaObject()->className());
    QVERIFY2(!panel->inherits("QQuickListView"), qPrintable(className));
    // Only types made from a scene document get such a class name; the
    // toolkit's own ListView is a native class.
    QVERIFY2(className.contains(QLatin1String("_QMLTYPE_")), qPrintable(className));
    // Declared by the root scene itself, with nothing set on it.
    QCOMPARE(qmlContext(panel)->baseUrl(), QUrl(QStringLiteral("qrc:/main")));
}

// The scene's own files are chosen by the file selectors in force; files on
// disk, where the toolkit's modules lie, are taken as they are named.
void TstStartup::fileSelection_data()
{
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("scene in the resources") << true << "selected";
    QTest::newRow("scene on disk") << false << "plain";
}

void TstStartup::fileSelection()
{
    QFETCH(bool, embedded);
    QFETCH(QString, chosen);

    QUrl scene(QStringLiteral("qrc:/selection/main.qml"));
    if (!embedded) {
        QVERIFY(QDir(m_scenes.path()).mkpath(QStringLiteral("selection/+burnlightselect")));
        for (const QString &name : { "main.qml", "Mark.qml", "+burnlightselect/Mark.qml" }) {
            const QString target = m_scenes.filePath(QStringLiteral("selection/") + name);
            QFile::remove(target);
            QVERIFY(QFile::copy(QStringLiteral(":/selection/") + name, target));
        }
        scene = QUrl::fromLocalFile(m_scenes.filePath(QStringLiteral("selection/main.qml")));
    }

    QQuickView view;
    QVERIFY(Startup::setUpView(view, scene));
    QVERIFY(view.rootObject());
    QCOMPARE(view.rootObject()->property("chosen").toString(), chosen);
}

// An engine that outlives the selector loads as if it never had one.
void TstStartup::fileSelectionGoesWithItsSelector()
{
    QQmlEngine engine;
    auto *selector = new QQmlFileSelector(&engine);
    new SceneFileSelection(&engine, selector);
    QVERIFY(engine.urlInterceptor());
    delete selector;
    QCOMPARE(engine.urlInterceptor(), nullptr);

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/selection/main.qml")));
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("chosen").toString(), QStringLiteral("plain"));
}

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
