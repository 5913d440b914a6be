#include "maskedtext.h"

#include <QAccessible>

MaskedText::MaskedText(QQuickItem *parent) : PartVoice(parent) { }

QString MaskedText::description() const
{
    return m_description;
}

void MaskedText::setDescription(const QString &description)
{
    if (description == m_description)
        return;
    m_description = description;
    emit descriptionChanged();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

int MaskedText::length() const
{
    return m_length;
}

// The change is told as the whole text replaced: only the number of
// characters is known, not where they were typed or taken away.
void MaskedText::setLength(int length)
{
    length = qMax(length, 0);
    if (length == m_length)
        return;
    const QString before = maskedText();
    m_length = length;
    emit lengthChanged();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, before, maskedText());
        QAccessible::updateAccessibility(&event);
    }
}

QString MaskedText::maskedText() const
{
    return QString(m_length, QLatin1Char('*'));
}
