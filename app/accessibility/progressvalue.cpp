/*
 * Stores the percentage and, only on a real change while accessibility is active, sends a
 * value-change event carrying the new percent.
 */
#include "progressvalue.h"

#include <QAccessible>

ProgressValue::ProgressValue(QQuickItem *parent) : PartVoice(parent) { }

int ProgressValue::percent() const
{
    return m_percent;
}

void ProgressValue::setPercent(int percent)
{
    if (percent == m_percent)
        return;
    m_percent = percent;
    emit percentChanged();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_percent);
        QAccessible::updateAccessibility(&event);
    }
}
