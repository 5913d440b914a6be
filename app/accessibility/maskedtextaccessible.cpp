/*
 * Presents a MaskedText to assistive technology using only its length. Text, value and every range
 * come out as runs of stars, and the caret sits at the end. Selection, caret moves and character
 * geometry are refused or come back empty. Focus requests arrive through the single SetFocus
 * action and go to the item's focus holder.
 */
#include "maskedtextaccessible.h"

#include "maskedtext.h"

MaskedTextAccessible::MaskedTextAccessible(MaskedText *item) : LeafAccessible(item) { }

QAccessibleInterface *MaskedTextAccessible::create(const QString &className, QObject *object)
{
    // Returns an interface only for the MaskedText class name on an object that really is one, and
    // nullptr for anything else.
    if (className == QLatin1String("MaskedText"))
        if (auto *item = qobject_cast<MaskedText *>(object))
            return new MaskedTextAccessible(item);
    return nullptr;
}

MaskedText *MaskedTextAccessible::item() const
{
    return static_cast<MaskedText *>(object());
}

QString MaskedTextAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Description:
        return item()->description();
    case QAccessible::Value:
        return item()->maskedText();
    default:
        return LeafAccessible::text(type);
    }
}

QAccessible::Role MaskedTextAccessible::role() const
{
    return QAccessible::EditableText;
}

QAccessible::State MaskedTextAccessible::state() const
{
    QAccessible::State state = LeafAccessible::state();
    state.editable = true;
    state.passwordEdit = true;
    return state;
}

void *MaskedTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Both extra interfaces are this same object; every other type goes to the base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return LeafAccessible::interface_cast(type);
}

// Nothing is ever selected: a selection would say where the characters are.
void MaskedTextAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

int MaskedTextAccessible::selectionCount() const
{
    return 0;
}

void MaskedTextAccessible::addSelection(int, int) { }

void MaskedTextAccessible::removeSelection(int) { }

void MaskedTextAccessible::setSelection(int, int, int) { }

int MaskedTextAccessible::cursorPosition() const
{
    return item()->length();
}

void MaskedTextAccessible::setCursorPosition(int) { }

QString MaskedTextAccessible::text(int startOffset, int endOffset) const
{
    const int length = item()->length();
    // Offsets are clamped to the range 0 to length, and a negative end means the end. With length
    // 5, text(2, -1) gives 3 stars, text(4, 9) gives 1, and text(7, 9) gives none.
    startOffset = qBound(0, startOffset, length);
    endOffset = endOffset < 0 ? length : qBound(startOffset, endOffset, length);
    return QString(endOffset - startOffset, QLatin1Char('*'));
}

int MaskedTextAccessible::characterCount() const
{
    return item()->length();
}

QRect MaskedTextAccessible::characterRect(int) const
{
    return QRect();
}

int MaskedTextAccessible::offsetAtPoint(const QPoint &) const
{
    return -1;
}

void MaskedTextAccessible::scrollToSubstring(int, int) { }

QString MaskedTextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return QString();
}

QStringList MaskedTextAccessible::actionNames() const
{
    return { setFocusAction() };
}

void MaskedTextAccessible::doAction(const QString &actionName)
{
    if (actionName != setFocusAction())
        return;
    // The holder takes the keyboard when one is set; otherwise the item itself does.
    if (QQuickItem *holder = item()->focusHolder())
        holder->forceActiveFocus();
    else
        item()->forceActiveFocus();
}

QStringList MaskedTextAccessible::keyBindingsForAction(const QString &) const
{
    return {};
}
