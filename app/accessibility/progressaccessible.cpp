#include "progressaccessible.h"

#include "progressvalue.h"

ProgressAccessible::ProgressAccessible(ProgressValue *item) : LeafAccessible(item) { }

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

QString ProgressAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return QString::number(item()->percent()) + QLatin1Char('%');
    return LeafAccessible::text(type);
}

QAccessible::Role ProgressAccessible::role() const
{
    return QAccessible::ProgressBar;
}

QAccessible::State ProgressAccessible::state() const
{
    QAccessible::State state = LeafAccessible::state();
    state.readOnly = true;
    return state;
}

void *ProgressAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return LeafAccessible::interface_cast(type);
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
