#include "progressaccessible.h"

#include "progressvalue.h"

#include <QQuickWindow>

ProgressAccessible::ProgressAccessible(ProgressValue *item) : QAccessibleObject(item) { }

QAccessibleInterface *ProgressAccessible::create(const QString &className, QObject *object)
{
    if (className == QLatin1String("ProgressValue"))
        if (auto *item = qobject_cast<ProgressValue *>(object))
            return new ProgressAccessible(item);
    return nullptr;
}

ProgressValue *ProgressAccessible::item() const
{
    return static_cast<ProgressValue *>(object());
}

QWindow *ProgressAccessible::window() const
{
    return item()->window();
}

// Qt Quick gives an interface only to items marked accessible; the first
// ancestor that has one is the parent in the tree, the window above them all.
QAccessibleInterface *ProgressAccessible::parent() const
{
    QQuickWindow *window = item()->window();
    for (QQuickItem *ancestor = item()->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (window && ancestor == window->contentItem())
            return QAccessible::queryAccessibleInterface(window);
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(ancestor))
            return iface;
    }
    return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

QAccessibleInterface *ProgressAccessible::child(int) const
{
    return nullptr;
}

int ProgressAccessible::childCount() const
{
    return 0;
}

int ProgressAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QString ProgressAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name:
        return item()->name();
    case QAccessible::Value:
        return QString::number(item()->percent()) + QLatin1Char('%');
    default:
        return QString();
    }
}

QAccessible::Role ProgressAccessible::role() const
{
    return QAccessible::ProgressBar;
}

QAccessible::State ProgressAccessible::state() const
{
    QAccessible::State state;
    state.readOnly = true;
    if (!item()->window() || !item()->window()->isVisible() || !item()->isVisible())
        state.invisible = true;
    // As Qt Quick reports an item's focus: a Tab stop is focusable, the
    // item on the keyboard's path focused.
    const QQuickItem *keyboard = item()->keyboardItem();
    if (keyboard->activeFocusOnTab())
        state.focusable = true;
    if (keyboard->hasActiveFocus())
        state.focused = true;
    return state;
}

QRect ProgressAccessible::rect() const
{
    QQuickWindow *window = item()->window();
    if (!window || !item()->isVisible())
        return QRect();
    const QPointF topLeft = item()->mapToScene(QPointF(0, 0));
    return QRect(window->mapToGlobal(topLeft.toPoint()), QSize(int(item()->width()), int(item()->height())));
}

void *ProgressAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleObject::interface_cast(type);
}

QVariant ProgressAccessible::currentValue() const
{
    return item()->percent();
}

// The reading follows the flash; nothing outside may move it.
void ProgressAccessible::setCurrentValue(const QVariant &) { }

// The range stays 0 to 100 when the value lies outside it, so that a reader
// that says the value as a share of the range says the value itself.
QVariant ProgressAccessible::maximumValue() const
{
    return 100;
}

QVariant ProgressAccessible::minimumValue() const
{
    return 0;
}

QVariant ProgressAccessible::minimumStepSize() const
{
    return 1;
}
