/*
 * Holds a part's name and focus holder and reports their changes to assistive technology. A new
 * name sends NameChanged, and the holder's focus and Tab-stop signals become state-change events
 * that name which flag moved.
 */
#include "partvoice.h"

#include <QAccessible>

PartVoice::PartVoice(QQuickItem *parent) : QQuickItem(parent) { }

QString PartVoice::name() const
{
    return m_name;
}

void PartVoice::setName(const QString &name)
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

QQuickItem *PartVoice::focusHolder() const
{
    return m_focusHolder;
}

void PartVoice::setFocusHolder(QQuickItem *holder)
{
    if (holder == m_focusHolder)
        return;
    // Ties to the previous holder are cut first, so its later focus changes no longer announce
    // this item.
    if (m_focusHolder)
        disconnect(m_focusHolder, nullptr, this, nullptr);
    m_focusHolder = holder;
    if (holder) {
        connect(holder, &QQuickItem::activeFocusChanged, this, [this] { announceState(false, true); });
        connect(holder, &QQuickItem::activeFocusOnTabChanged, this, [this] { announceState(true, false); });
    }
    emit focusHolderChanged();
    // keyboardItem now points at another item, so both flags may differ and both are reported.
    announceState(true, true);
}

const QQuickItem *PartVoice::keyboardItem() const
{
    return m_focusHolder ? m_focusHolder.data() : this;
}

void PartVoice::announceState(bool focusable, bool focused)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.focusable = focusable;
    changed.focused = focused;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}
