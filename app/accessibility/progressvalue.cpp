#include "progressvalue.h"

#include <QAccessible>

#include <algorithm>

ProgressValue::ProgressValue(QQuickItem *parent) : QQuickItem(parent) { }

int ProgressValue::value() const
{
    return m_value;
}

void ProgressValue::setValue(int value)
{
    value = std::clamp(value, 0, 100);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_value);
        QAccessible::updateAccessibility(&event);
    }
}

QString ProgressValue::name() const
{
    return m_name;
}

void ProgressValue::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}
