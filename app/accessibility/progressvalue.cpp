#include "progressvalue.h"

#include <QAccessible>

ProgressValue::ProgressValue(QQuickItem *parent) : QQuickItem(parent) { }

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

QQuickItem *ProgressValue::focusHolder() const
{
    return m_focusHolder;
}

void ProgressValue::setFocusHolder(QQuickItem *holder)
{
    if (holder == m_focusHolder)
        return;
    if (m_focusHolder)
        disconnect(m_focusHolder, nullptr, this, nullptr);
    m_focusHolder = holder;
    if (holder) {
        connect(holder, &QQuickItem::activeFocusChanged, this, [this] { announceState(false, true); });
        connect(holder, &QQuickItem::activeFocusOnTabChanged, this, [this] { announceState(true, false); });
    }
    emit focusHolderChanged();
    announceState(true, true);
}

const QQuickItem *ProgressValue::keyboardItem() const
{
    return m_focusHolder ? m_focusHolder.data() : this;
}

void ProgressValue::announceState(bool focusable, bool focused)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.focusable = focusable;
    changed.focused = focused;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}
