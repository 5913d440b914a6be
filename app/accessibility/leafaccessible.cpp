#include "leafaccessible.h"

#include "partvoice.h"

#include <QQuickWindow>

LeafAccessible::LeafAccessible(PartVoice *item) : QAccessibleObject(item) { }

PartVoice *LeafAccessible::part() const
{
    return static_cast<PartVoice *>(object());
}

QWindow *LeafAccessible::window() const
{
    return part()->window();
}

namespace {

// An item out of the tree (Accessible.ignored) still has an interface, but
// its parent does not list it: Qt Quick lists its children in its place.
bool listed(QAccessibleInterface *iface)
{
    QAccessibleInterface *parent = iface->parent();
    return !parent || parent->indexOfChild(iface) >= 0;
}

} // namespace

// Qt Quick gives an interface only to items marked accessible; the first
// ancestor that has one and is in the tree is the parent, the window above
// them all. A parent that does not list its child leaves a reader that
// moves from it to its siblings nowhere to go.
QAccessibleInterface *LeafAccessible::parent() const
{
    QQuickWindow *window = part()->window();
    for (QQuickItem *ancestor = part()->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (window && ancestor == window->contentItem())
            break;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(ancestor);
        if (iface && listed(iface))
            return iface;
    }
    return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

QAccessibleInterface *LeafAccessible::child(int) const
{
    return nullptr;
}

int LeafAccessible::childCount() const
{
    return 0;
}

int LeafAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QString LeafAccessible::text(QAccessible::Text type) const
{
    return type == QAccessible::Name ? part()->name() : QString();
}

QAccessible::State LeafAccessible::state() const
{
    QAccessible::State state;
    if (!part()->window() || !part()->window()->isVisible() || !part()->isVisible())
        state.invisible = true;
    // As Qt Quick reports an item's focus: a Tab stop is focusable, the
    // item on the keyboard's path focused.
    const QQuickItem *keyboard = part()->keyboardItem();
    if (keyboard->activeFocusOnTab())
        state.focusable = true;
    if (keyboard->hasActiveFocus())
        state.focused = true;
    return state;
}

QRect LeafAccessible::rect() const
{
    QQuickWindow *window = part()->window();
    if (!window || !part()->isVisible())
        return QRect();
    const QPointF topLeft = part()->mapToScene(QPointF(0, 0));
    return QRect(window->mapToGlobal(topLeft.toPoint()), QSize(int(part()->width()), int(part()->height())));
}
