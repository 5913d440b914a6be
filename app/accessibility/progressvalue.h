#ifndef PROGRESSVALUE_H
#define PROGRESSVALUE_H

#include <QQuickItem>
#include <QString>

// A percentage as assistive technology reads it: the item draws nothing and
// is announced as a progress bar whose value runs from 0 to 100. Qt Quick's
// own items give that role a name but no value. Exposed to the scene as
// "ProgressValue" of "Burnlight.Access" 1.0.
class ProgressValue : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    explicit ProgressValue(QQuickItem *parent = nullptr);

    int value() const;
    // Kept within 0 to 100, the range announced.
    void setValue(int value);
    QString name() const;
    void setName(const QString &name);

signals:
    void valueChanged();
    void nameChanged();

private:
    int m_value = 0;
    QString m_name;
};

#endif // PROGRESSVALUE_H
