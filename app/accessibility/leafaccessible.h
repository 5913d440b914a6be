#ifndef LEAFACCESSIBLE_H
#define LEAFACCESSIBLE_H

#include <QAccessibleObject>

class PartVoice;

// What the accessibility interfaces of every PartVoice share: a leaf
// placed in the tree under its nearest accessible ancestor item, as Qt Quick
// places its own items, named by the item, focusable and focused as the
// part it speaks for.
class LeafAccessible : public QAccessibleObject {
public:
    explicit LeafAccessible(PartVoice *item);

    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    QRect rect() const override;

protected:
    PartVoice *part() const;
};

#endif // LEAFACCESSIBLE_H
