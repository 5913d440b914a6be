/*
 * Turns each announce call into at most one queued delivery: announce keeps only the newest item
 * and posts deliver once, and deliver sends a Focus event only after hasKeyboard confirms the
 * keyboard and the item's own state.
 */
#include "accessiblefocus.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

bool hasKeyboard(QQuickItem *item)
{
    QQuickWindow *window = item ? item->window() : nullptr;
    QQuickItem *keyboard = window ? window->activeFocusItem() : nullptr;
    // The content item holds the focus when no part does.
    if (!keyboard || keyboard == window->contentItem())
        return false;
    // The focus item must be the item itself or one of its ancestors; focus on an item inside it
    // does not count.
    if (keyboard != item && !keyboard->isAncestorOf(item))
        return false;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    if (!iface)
        return false;
    const QAccessible::State state = iface->state();
    return state.focused && !state.invisible;
}

} // namespace

AccessibleFocus::AccessibleFocus(QObject *parent) : QObject(parent) { }

void AccessibleFocus::announce(QQuickItem *item)
{
    m_pending = item;
    // A delivery is already posted, and it will read the newest m_pending.
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, &AccessibleFocus::deliver, Qt::QueuedConnection);
}

void AccessibleFocus::deliver()
{
    m_queued = false;
    QQuickItem *item = m_pending;
    m_pending.clear();
    if (!item || !QAccessible::isActive() || !hasKeyboard(item))
        return;
    QAccessibleEvent event(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}
