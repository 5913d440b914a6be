#include "accessiblefocus.h"
#include "eflash.h"
#include "progressvalue.h"
#include "startup.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QtPlugin>
#include <QtTest>

#include <functional>
#include <memory>

// What assistive technology is told by the native accessibility helpers,
// read through Qt's own accessibility interfaces and events, as a desktop's
// bridge reads them, offscreen and with no accessibility bus
// (AccessibleOffscreen).

Q_IMPORT_PLUGIN(AccessibleOffscreenPlugin)

namespace {

// The events of one test row, each as "Type object [detail]".
QStringList g_heard;

QString describe(QAccessibleEvent *event)
{
    QObject *object = event->object();
    const QString who = object ? object->objectName() : QString();
    switch (event->type()) {
    case QAccessible::Focus:
        return QStringLiteral("Focus ") + who;
    case QAccessible::NameChanged:
        return QStringLiteral("NameChanged ") + who;
    case QAccessible::TextUpdated: {
        auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        return QStringLiteral("TextUpdated %1 [%2] -> [%3]").arg(who, update->textRemoved(), update->textInserted());
    }
    case QAccessible::TextInserted:
        return QStringLiteral("TextInserted %1 [%2]").arg(who, static_cast<QAccessibleTextInsertEvent *>(event)->textInserted());
    case QAccessible::TextRemoved:
        return QStringLiteral("TextRemoved %1 [%2]").arg(who, static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved());
    case QAccessible::ValueChanged:
        return QStringLiteral("ValueChanged %1 %2").arg(who, static_cast<QAccessibleValueChangeEvent *>(event)->value().toString());
    case QAccessible::StateChanged: {
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        QStringList states;
        if (changed.focusable)
            states << QStringLiteral("focusable");
        if (changed.focused)
            states << QStringLiteral("focused");
        return states.isEmpty() ? QString() : QStringLiteral("StateChanged %1 %2").arg(who, states.join(QLatin1Char(',')));
    }
    default:
        return QString();
    }
}

// Only the parts a row looks at, named in the fixture; Qt Quick's own
// items send more than these.
void record(QAccessibleEvent *event)
{
    QObject *object = event->object();
    if (!object || object->objectName().isEmpty())
        return;
    const QString text = describe(event);
    if (!text.isEmpty())
        g_heard << text;
}

// A card that holds the keyboard for its face and its progress reading, as
// the action button does, a second part that takes the keyboard itself, and
// a reading that belongs to no part.
const char Fixture[] = R"(
import QtQuick 2.1
import Burnlight.Access 1.0

Item {
    width: 200
    height: 150

    Rectangle {
        id: card
        objectName: "card"
        width: 200
        height: 50
        activeFocusOnTab: true

        Rectangle {
            objectName: "face"
            anchors.fill: parent
            Accessible.role: Accessible.Button
            Accessible.name: "Card"
            Accessible.focusable: true
            Accessible.focused: card.activeFocus
        }

        ProgressValue {
            objectName: "reading"
            anchors.fill: parent
            name: "Flashing firmware"
            focusHolder: card
            // Out of the tree while hidden, as in the panel.
            Accessible.ignored: !visible
        }
    }

    Rectangle {
        objectName: "other"
        y: 50
        width: 200
        height: 50
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "Other"
    }

    ProgressValue {
        objectName: "loose"
        y: 100
        width: 200
        height: 50
        name: "Loose"
    }
}
)";

// Every accessible node below an interface that is not invisible, as
// "role name [value]".
void collect(QAccessibleInterface *iface, QStringList *out)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child)
            continue;
        if (!child->state().invisible) {
            QString line = QStringLiteral("%1 %2").arg(int(child->role())).arg(child->text(QAccessible::Name));
            if (child->valueInterface())
                line += QLatin1Char(' ') + child->text(QAccessible::Value);
            *out << line;
        }
        collect(child, out);
    }
}

// The first node below an interface for which found() holds, invisible
// ones too: a reader can walk to those as well.
template<typename Found> QAccessibleInterface *findNode(QAccessibleInterface *iface, Found found)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child)
            continue;
        if (found(child))
            return child;
        if (QAccessibleInterface *inside = findNode(child, found))
            return inside;
    }
    return nullptr;
}

QString node(QAccessible::Role role, const QString &name, const QString &value = QString())
{
    QString line = QStringLiteral("%1 %2").arg(int(role)).arg(name);
    if (!value.isEmpty())
        line += QLatin1Char(' ') + value;
    return line;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TstAccessibilityHelpers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reading_data();
    void reading();
    void events_data();
    void events();
    void panelReadsTheCaption_data();
    void panelReadsTheCaption();
    void panelAnnouncesTheKeyboard_data();
    void panelAnnouncesTheKeyboard();
    void panelReadsTheFields_data();
    void panelReadsTheFields();
    void panelPasswordBar();

private:
    template<typename T = QQuickItem> T *part(const char *name) const;
    bool giveKeyboardTo(const QString &name);
    QQuickItem *actionButton(QQuickView &view) const;
    QQuickItem *bar(QQuickView &view, const QString &placeHolder) const;

    QQmlEngine *m_engine = nullptr;
    QQmlComponent *m_fixture = nullptr;
    AccessibleFocus *m_announcer = nullptr;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_root = nullptr;
};

void TstAccessibilityHelpers::initTestCase()
{
    Startup::setUpApplication(*qGuiApp);
    QVERIFY(QAccessible::isActive());
    // Takes the events in place of the platform's bridge.
    QAccessible::installUpdateHandler(record);

    m_engine = new QQmlEngine(this);
    m_fixture = new QQmlComponent(m_engine, this);
    // A local file's address: the document compiles at once.
    m_fixture->setData(Fixture, QUrl(QStringLiteral("file:///accessibility-fixture.qml")));
    QVERIFY2(m_fixture->isReady(), qPrintable(m_fixture->errorString()));
    m_announcer = m_engine->singletonInstance<AccessibleFocus *>(qmlTypeId("Burnlight.Access", 1, 0, "AccessibleFocus"));
    QVERIFY(m_announcer);
}

void TstAccessibilityHelpers::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_root = qobject_cast<QQuickItem *>(m_fixture->create());
    QVERIFY2(m_root, qPrintable(m_fixture->errorString()));
    m_window->resize(200, 150);
    m_root->setParentItem(m_window->contentItem());
    m_window->show();
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    settle();
    g_heard.clear();
}

void TstAccessibilityHelpers::cleanup()
{
    delete m_root;
    m_root = nullptr;
    m_window.reset();
    settle();
}

template<typename T> T *TstAccessibilityHelpers::part(const char *name) const
{
    auto *found = m_root->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the fixture has no %s", name);
    return found;
}

// An empty name leaves the keyboard on no part. False when the keyboard did
// not go where it was sent.
bool TstAccessibilityHelpers::giveKeyboardTo(const QString &name)
{
    if (name.isEmpty()) {
        if (QQuickItem *focused = m_window->activeFocusItem())
            focused->setFocus(false);
        QQuickItem *focused = m_window->activeFocusItem();
        return !focused || focused == m_window->contentItem() || focused == m_root;
    }
    QQuickItem *item = part(qPrintable(name));
    item->forceActiveFocus();
    return m_window->activeFocusItem() == item;
}

void TstAccessibilityHelpers::reading_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("keyboard");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("valueText");
    QTest::addColumn<bool>("focusable");
    QTest::addColumn<bool>("focused");

    QTest::newRow("start") << "reading" << 0 << "" << true << "Flashing firmware"
                           << "0%" << true << false;
    QTest::newRow("midway") << "reading" << 42 << "other" << true << "Flashing firmware"
                            << "42%" << true << false;
    QTest::newRow("complete") << "reading" << 100 << "" << true << "Flashing firmware"
                              << "100%" << true << false;
    QTest::newRow("past 100, as the tool printed it") << "reading" << 150 << "" << true << "Flashing firmware"
                                                      << "150%" << true << false;
    QTest::newRow("below 0, as the tool printed it") << "reading" << -5 << "" << true << "Flashing firmware"
                                                     << "-5%" << true << false;
    QTest::newRow("keyboard on its part") << "reading" << 42 << "card" << true << "Flashing firmware"
                                          << "42%" << true << true;
    QTest::newRow("keyboard on its part, hidden") << "reading" << 42 << "card" << false << "Flashing firmware"
                                                  << "42%" << true << true;
    QTest::newRow("belongs to no part") << "loose" << 7 << "card" << true << "Loose"
                                        << "7%" << false << false;
}

void TstAccessibilityHelpers::reading()
{
    QFETCH(QString, reading);
    QFETCH(int, value);
    QFETCH(QString, keyboard);
    QFETCH(bool, visible);
    QFETCH(QString, name);
    QFETCH(QString, valueText);
    QFETCH(bool, focusable);
    QFETCH(bool, focused);

    auto *item = part<ProgressValue>(qPrintable(reading));
    item->setPercent(value);
    item->setVisible(visible);
    QVERIFY(giveKeyboardTo(keyboard));

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::ProgressBar);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Value), valueText);
    QAccessibleValueInterface *valueIface = iface->valueInterface();
    QVERIFY(valueIface);
    QCOMPARE(valueIface->currentValue().toInt(), value);
    QCOMPARE(valueIface->minimumValue().toInt(), 0);
    QCOMPARE(valueIface->maximumValue().toInt(), 100);
    // Nothing outside moves the reading.
    valueIface->setCurrentValue(3);
    QCOMPARE(item->percent(), value);

    const QAccessible::State state = iface->state();
    QCOMPARE(bool(state.readOnly), true);
    QCOMPARE(bool(state.invisible), !visible);
    QCOMPARE(bool(state.focusable), focusable);
    QCOMPARE(bool(state.focused), focused);
    // Placed under the window, as Qt Quick places an item with no
    // accessible ancestor.
    QCOMPARE(iface->parent(), QAccessible::queryAccessibleInterface(m_window.get()));
}

// Each row's steps, separated by ";": "value N", "name T", "hide",
// "keyboard PART" (an empty PART: no part), "announce PART" and
// "settle" (the event loop runs once).
void TstAccessibilityHelpers::events_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("expected");

    // Qt Quick's own events as the keyboard moves: the faces and the
    // reading of the card follow its focus, and the other part, an item
    // that takes the keyboard itself, is announced by Qt Quick.
    const QStringList toCard { "StateChanged face focused", "StateChanged reading focused" };
    const QStringList toOther = toCard + QStringList { "Focus other" };

    QTest::newRow("value changes") << "value 42" << QStringList { "ValueChanged reading 42" };
    QTest::newRow("same value again") << "value 42; settle; value 42" << QStringList { "ValueChanged reading 42" };
    QTest::newRow("value past 100") << "value 150" << QStringList { "ValueChanged reading 150" };
    QTest::newRow("value below 0") << "value -5" << QStringList { "ValueChanged reading -5" };
    QTest::newRow("name changes") << "name Writing" << QStringList { "NameChanged reading" };
    QTest::newRow("its part takes the keyboard") << "keyboard card" << toCard;
    QTest::newRow("its part loses the keyboard") << "keyboard card; settle; keyboard other" << toCard + toOther;
    QTest::newRow("announced with the keyboard on its part")
        << "keyboard card; announce reading" << toCard + QStringList { "Focus reading" };
    QTest::newRow("face announced with the keyboard on its card")
        << "keyboard card; announce face" << toCard + QStringList { "Focus face" };
    QTest::newRow("the last of several calls counts")
        << "keyboard card; announce face; announce reading" << toCard + QStringList { "Focus reading" };
    QTest::newRow("announced while the keyboard is elsewhere") << "keyboard other; announce reading" << QStringList { "Focus other" };
    QTest::newRow("face announced while its card has no keyboard") << "keyboard other; announce face" << QStringList { "Focus other" };
    QTest::newRow("announced with the keyboard on no part") << "keyboard ; announce reading" << QStringList {};
    QTest::newRow("announced as its part loses the keyboard") << "keyboard card; announce reading; keyboard other" << toCard + toOther;
    QTest::newRow("announced hidden") << "keyboard card; hide; announce reading" << toCard;
    QTest::newRow("belongs to no part") << "keyboard card; announce loose" << toCard;
    QTest::newRow("announced nothing") << "keyboard card; announce " << toCard;
}

void TstAccessibilityHelpers::events()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, expected);

    auto *reading = part<ProgressValue>("reading");

    for (const QString &step : steps.split(QLatin1Char(';'))) {
        const QString verb = step.trimmed().section(QLatin1Char(' '), 0, 0);
        const QString argument = step.trimmed().section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("value"))
            reading->setPercent(argument.toInt());
        else if (verb == QLatin1String("name"))
            reading->setName(argument);
        else if (verb == QLatin1String("hide"))
            reading->setVisible(false);
        else if (verb == QLatin1String("keyboard"))
            QVERIFY(giveKeyboardTo(argument));
        else if (verb == QLatin1String("announce"))
            m_announcer->announce(argument.isEmpty() ? nullptr : part(qPrintable(argument)));
        else if (verb == QLatin1String("settle"))
            settle();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    settle();

    // In order of kind and part: a bridge keeps no order among them either.
    QStringList heard = g_heard;
    heard.sort();
    expected.sort();
    QCOMPARE(heard.join(QLatin1String(" | ")), expected.join(QLatin1String(" | ")));
}

QQuickItem *TstAccessibilityHelpers::actionButton(QQuickView &view) const
{
    const QList<QQuickItem *> items = view.rootObject()->findChildren<QQuickItem *>();
    for (QQuickItem *item : items)
        if (item->metaObject()->indexOfProperty("labelFront") >= 0)
            return item;
    return nullptr;
}

// The real panel during a flash: what the caption shows is what is read.
// Each row starts the progress display as the button's own click does, then
// has the flash object report the percentages, then may set a caption over
// the bar or turn the card to an error message.
void TstAccessibilityHelpers::panelReadsTheCaption_data()
{
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QStringList>("valuesHeard");

    const QString progressBar = node(QAccessible::ProgressBar, QStringLiteral("Flashing firmware"), QStringLiteral("%1"));
    const QString failed = QStringLiteral("Error during flash, try again.");
    QTest::newRow("start") << QList<int> {} << ""
                           << ""
                           << "0%" << progressBar.arg("0%") << QStringList {};
    QTest::newRow("midway") << QList<int> { 42 } << ""
                            << ""
                            << "42%" << progressBar.arg("42%") << QStringList { "42" };
    QTest::newRow("complete") << QList<int> { 42, 100 } << ""
                              << ""
                              << "100%" << progressBar.arg("100%") << QStringList { "42", "100" };
    QTest::newRow("past 100") << QList<int> { 150 } << ""
                              << ""
                              << "150%" << progressBar.arg("150%") << QStringList { "150" };
    QTest::newRow("far past 100") << QList<int> { 250 } << ""
                                  << ""
                                  << "250%" << progressBar.arg("250%") << QStringList { "250" };
    QTest::newRow("below 0") << QList<int> { -5 } << ""
                             << ""
                             << "-5%" << progressBar.arg("-5%") << QStringList { "-5" };
    QTest::newRow("back from past 100") << QList<int> { 150, 100 } << ""
                                        << ""
                                        << "100%" << progressBar.arg("100%") << QStringList { "150", "100" };
    QTest::newRow("same percentage twice") << QList<int> { 42, 42 } << ""
                                           << ""
                                           << "42%" << progressBar.arg("42%") << QStringList { "42" };
    // A failed run's bar stays up under the step the panel asks for next.
    QTest::newRow("message over the bar") << QList<int> { 42 } << "Insert valid MAC"
                                          << ""
                                          << "Insert valid MAC" << node(QAccessible::Button, QStringLiteral("Insert valid MAC"))
                                          << QStringList { "42", "0" };
    // While the card shows the error, its face does; the bar is behind it.
    QTest::newRow("error over the bar") << QList<int> { 42 } << "" << failed << "42%" << node(QAccessible::Button, failed)
                                        << QStringList { "42", "0" };
}

void TstAccessibilityHelpers::panelReadsTheCaption()
{
    QFETCH(QList<int>, progress);
    QFETCH(QString, message);
    QFETCH(QString, error);
    QFETCH(QString, caption);
    QFETCH(QString, read);
    QFETCH(QStringList, valuesHeard);

    QQuickView view;
    QVERIFY(Startup::setUpView(view));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QQuickItem *button = actionButton(view);
    QVERIFY(button);
    auto *flash = view.rootObject()->findChild<eFlash *>();
    QVERIFY(flash);
    auto *reading = view.rootObject()->findChild<ProgressValue *>();
    QVERIFY(reading);
    reading->setObjectName(QStringLiteral("reading"));
    QStringList tree;
    collect(QAccessible::queryAccessibleInterface(&view), &tree);
    // The parts above the button: the logo, the IP and MAC bars, the file.
    const int above = tree.indexOf(node(QAccessible::Button, QStringLiteral("Insert valid IP")));
    QCOMPARE(above, 4);

    button->setProperty("labelFront", QStringLiteral("0%"));
    button->setProperty("noProg", true);
    settle();
    g_heard.clear();
    for (int value : progress)
        flash->setProgress(value);
    if (!message.isEmpty())
        button->setProperty("labelFront", message);
    if (!error.isEmpty()) {
        QVERIFY(QMetaObject::invokeMethod(button, "error", Q_ARG(QVariant, error)));
        QTRY_COMPARE_WITH_TIMEOUT(button->property("side").toInt(), int(1), 10000);
    }
    settle();
    QCOMPARE(button->property("labelFront").toString(), caption);

    // The button is read once, by the part that speaks for it.
    tree.clear();
    collect(QAccessible::queryAccessibleInterface(&view), &tree);
    QCOMPARE(tree.mid(above).join(QLatin1String(" | ")), read);
    // Its parent lists it where the tree shows it, after the file picture,
    // so that a reader can move from it to the parts before it (the face it
    // lies on is out of the tree while it shows).
    QAccessibleInterface *readingIface = QAccessible::queryAccessibleInterface(reading);
    QAccessibleInterface *parent = readingIface->parent();
    QVERIFY(parent);
    if (message.isEmpty() && error.isEmpty()) {
        QCOMPARE(parent, QAccessible::queryAccessibleInterface(&view));
        QCOMPARE(parent->indexOfChild(readingIface), above);
        QCOMPARE(parent->child(above - 1)->text(QAccessible::Name), QStringLiteral("Choose firmware file"));
    }
    // The range and the number, as a bridge reads a progress bar's value:
    // the number shown, within 0 to 100 or not.
    QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(reading)->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 100);
    if (message.isEmpty() && error.isEmpty())
        QCOMPARE(value->currentValue().toString() + QLatin1Char('%'), caption);
    // Each new number is heard once.
    QStringList heard;
    for (const QString &event : g_heard.filter(QRegularExpression(QStringLiteral("^ValueChanged reading "))))
        heard << event.section(QLatin1Char(' '), 2);
    QCOMPARE(heard.join(QLatin1String(" | ")), valuesHeard.join(QLatin1String(" | ")));
}

// The real panel: the part that speaks for the action button is announced,
// and reports the focus, only while the button holds the keyboard; the
// progress reading while the flash shows, the error's face once an error
// has turned the card.
void TstAccessibilityHelpers::panelAnnouncesTheKeyboard_data()
{
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("announced");

    QTest::newRow("keyboard on the action button") << true << false << QStringList { "Focus reading" };
    QTest::newRow("keyboard on the IP bar") << false << false << QStringList {};
    QTest::newRow("error, keyboard on the action button") << true << true << QStringList { "Focus reading", "Focus back face" };
    QTest::newRow("error, keyboard on the IP bar") << false << true << QStringList {};
}

void TstAccessibilityHelpers::panelAnnouncesTheKeyboard()
{
    QFETCH(bool, onButton);
    QFETCH(bool, fails);
    QFETCH(QStringList, announced);

    QQuickView view;
    QVERIFY(Startup::setUpView(view));
    view.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QQuickItem *button = actionButton(view);
    QVERIFY(button);
    auto *reading = view.rootObject()->findChild<ProgressValue *>();
    QVERIFY(reading);
    reading->setObjectName(QStringLiteral("reading"));
    button->property("front").value<QQuickItem *>()->setObjectName(QStringLiteral("front face"));
    button->property("back").value<QQuickItem *>()->setObjectName(QStringLiteral("back face"));
    // The panel starts with the keyboard on the IP bar.
    QVERIFY(view.activeFocusItem());
    QVERIFY(view.activeFocusItem() != button);
    if (onButton)
        button->forceActiveFocus();
    settle();
    g_heard.clear();

    button->setProperty("labelFront", QStringLiteral("0%"));
    button->setProperty("noProg", true);
    settle();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(reading);
    QVERIFY(iface);
    QCOMPARE(bool(iface->state().invisible), false);
    QCOMPARE(bool(iface->state().focusable), true);
    QCOMPARE(bool(iface->state().focused), onButton);

    if (fails) {
        QVERIFY(QMetaObject::invokeMethod(button, "error", Q_ARG(QVariant, QStringLiteral("Error during flash, try again."))));
        QTRY_COMPARE_WITH_TIMEOUT(button->property("side").toInt(), int(1), 10000);
        settle();
        QCOMPARE(bool(iface->state().invisible), true);
    }
    QCOMPARE(
        g_heard.filter(QRegularExpression(QStringLiteral("^Focus "))).join(QLatin1String(" | ")), announced.join(QLatin1String(" | ")));
}

QQuickItem *TstAccessibilityHelpers::bar(QQuickView &view, const QString &placeHolder) const
{
    const QList<QQuickItem *> items = view.rootObject()->findChildren<QQuickItem *>();
    for (QQuickItem *item : items)
        if (item->property("placeHolder").toString() == placeHolder)
            return item;
    return nullptr;
}

// The real panel's fields, open, as the technician types into them: what a
// screen reader reads of the one field showing, and what it is told while
// the text changes. The password field says what to type, and its text is
// stars, whatever the bar's caption shows.
void TstAccessibilityHelpers::panelReadsTheFields_data()
{
    QTest::addColumn<QString>("placeHolder");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("password");

    QTest::newRow("address, nothing typed") << "Enter IP Address"
                                            << ""
                                            << ""
                                            << "IP Address"
                                            << "" << false;
    QTest::newRow("address typed") << "Enter IP Address"
                                   << ""
                                   << "127.0.0.20"
                                   << "IP Address"
                                   << "127.0.0.20" << false;
    QTest::newRow("MAC typed") << "Enter MAC Address"
                               << ""
                               << "00:1A:2B:3C:4D:5E"
                               << "MAC Address"
                               << "00:1A:2B:3C:4D:5E" << false;
    QTest::newRow("password asked, nothing typed") << "Enter Password"
                                                   << ""
                                                   << ""
                                                   << "Enter Password"
                                                   << "" << true;
    QTest::newRow("password typed") << "Enter Password"
                                    << ""
                                    << "s3cret"
                                    << "Enter Password"
                                    << "******" << true;
    QTest::newRow("password of letters beyond ASCII") << "Enter Password"
                                                      << "" << QString::fromUtf8("p\xc3\xa4ssw\xc3\xb6rt") << "Enter Password"
                                                      << "********" << true;
    // The bar's caption shows stars once a password has been sent.
    QTest::newRow("password asked again") << "Enter Password"
                                          << "******"
                                          << "nope"
                                          << "Enter Password"
                                          << "****" << true;
    // The bar's own caption is blank.
    QTest::newRow("password bar with no caption") << "Enter Password"
                                                  << "(blank)"
                                                  << "x9-wrong-x9"
                                                  << "Enter Password"
                                                  << "***********" << true;
}

void TstAccessibilityHelpers::panelReadsTheFields()
{
    QFETCH(QString, placeHolder);
    QFETCH(QString, caption);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, password);

    QQuickView view;
    QVERIFY(Startup::setUpView(view));
    view.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QQuickItem *field = bar(view, placeHolder);
    QVERIFY(field);
    if (password)
        QVERIFY(QMetaObject::invokeMethod(field, "show"));
    if (!caption.isEmpty())
        field->setProperty("label", caption == QLatin1String("(blank)") ? QString() : caption);
    QVERIFY(QMetaObject::invokeMethod(field, "open"));
    settle();

    // The one field showing, as a reader finds it in the tree, once the
    // card has turned to it.
    QAccessibleInterface *iface = nullptr;
    std::function<void(QAccessibleInterface *)> find = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child)
                continue;
            if (child->role() == QAccessible::EditableText && !child->state().invisible)
                iface = child;
            find(child);
        }
    };
    QTRY_VERIFY_WITH_TIMEOUT((find(QAccessible::queryAccessibleInterface(&view)), iface && iface->state().focused), 10000);
    iface->object()->setObjectName(QStringLiteral("field"));
    g_heard.clear();

    field->setProperty("text", typed);
    settle();
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), placeHolder);
    QCOMPARE(iface->text(QAccessible::Value), value);
    QCOMPARE(bool(iface->state().passwordEdit), password);
    QCOMPARE(bool(iface->state().focusable), true);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), value.size());
    QCOMPARE(text->text(0, text->characterCount()), value);
    if (!password)
        return;
    QVERIFY(!name.isEmpty());
    // Told of every change, in stars only.
    const QStringList heard = g_heard.filter(QRegularExpression(QStringLiteral("^Text\\w+ field ")));
    const QString expected = typed.isEmpty() ? QString() : QStringLiteral("TextUpdated field [] -> [%1]").arg(value);
    QCOMPARE(heard.join(QLatin1String(" | ")), expected);
    for (const QString &event : qAsConst(g_heard))
        QVERIFY2(typed.isEmpty() || !event.contains(typed), qPrintable(event));
}

// The real panel's password bar: nowhere in the tree, not even as an
// invisible node, until a device asks for a password; then its field is
// read as one "*" per character, as it is shown.
void TstAccessibilityHelpers::panelPasswordBar()
{
    QQuickView view;
    QVERIFY(Startup::setUpView(view));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QQuickItem *passwordBar = bar(view, QStringLiteral("Enter Password"));
    QVERIFY(passwordBar);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&view);
    // The field is found by what it is, whatever it is named.
    const auto isCaption = [](QAccessibleInterface *node) {
        return node->role() == QAccessible::Button && node->text(QAccessible::Name) == QLatin1String("Password");
    };
    const auto isField = [](QAccessibleInterface *node) { return bool(node->state().passwordEdit); };
    QVERIFY(!findNode(window, isCaption));
    QVERIFY(!findNode(window, isField));

    QVERIFY(QMetaObject::invokeMethod(passwordBar, "show"));
    QVERIFY(QMetaObject::invokeMethod(passwordBar, "open"));
    passwordBar->setProperty("text", QStringLiteral("abc"));
    settle();
    QAccessibleInterface *field = findNode(window, isField);
    QVERIFY(field);
    QCOMPARE(field->text(QAccessible::Value), QStringLiteral("***"));
    QVERIFY(!field->rect().isEmpty());
    // Stars by range, and never a selection, which would say where the
    // characters are.
    QAccessibleTextInterface *text = field->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, 0), QString());
    QCOMPARE(text->text(1, 3), QStringLiteral("**"));
    QCOMPARE(text->text(-5, 2), QStringLiteral("**"));
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, 0);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "accessibleoffscreen");
    QGuiApplication app(argc, argv);
    TstAccessibilityHelpers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility_helpers.moc"
