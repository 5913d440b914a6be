#ifndef PROGRESSACCESSIBLE_H
#define PROGRESSACCESSIBLE_H

#include <QAccessibleObject>

class ProgressValue;

// The accessibility interface of a ProgressValue: a read-only progress bar
// over the range 0 to 100 whose value is the item's percent, placed in the
// tree under its nearest accessible ancestor item, as Qt Quick places its
// own items, and focused while its focus holder has the keyboard.
class ProgressAccessible : public QAccessibleObject, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(ProgressValue *item);

    // For QAccessible::installFactory.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text type) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    ProgressValue *item() const;
};

#endif // PROGRESSACCESSIBLE_H
