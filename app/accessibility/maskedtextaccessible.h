#ifndef MASKEDTEXTACCESSIBLE_H
#define MASKEDTEXTACCESSIBLE_H

#include "leafaccessible.h"

class MaskedText;

// The accessibility interface of a MaskedText: a password text, named by
// the item, whose text and value are the item's stars, with the caret
// after the last. Focus given to it by assistive technology goes to the
// part it speaks for, which passes the keyboard on to the field.
class MaskedTextAccessible : public LeafAccessible, public QAccessibleTextInterface, public QAccessibleActionInterface {
public:
    explicit MaskedTextAccessible(MaskedText *item);

    // For QAccessible::installFactory.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    QString text(QAccessible::Text type) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    MaskedText *item() const;
};

#endif // MASKEDTEXTACCESSIBLE_H
