#ifndef PROGRESSACCESSIBLE_H
#define PROGRESSACCESSIBLE_H

#include "leafaccessible.h"

class ProgressValue;

// The accessibility interface of a ProgressValue: a read-only progress bar
// over the range 0 to 100 whose value is the item's percent.
class ProgressAccessible : public LeafAccessible, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(ProgressValue *item);

    // For QAccessible::installFactory.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    QString text(QAccessible::Text type) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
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
