#include "accessiblefocus.h"

#include <QAccessible>
#include <QQuickItem>

AccessibleFocus::AccessibleFocus(QObject *parent) : QObject(parent) { }

void AccessibleFocus::announce(QQuickItem *item)
{
    if (!item || !QAccessible::isActive())
        return;
    QAccessibleEvent event(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}
