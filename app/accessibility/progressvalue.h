#ifndef PROGRESSVALUE_H
#define PROGRESSVALUE_H

#include <QPointer>
#include <QQuickItem>
#include <QString>

// A percentage as assistive technology reads it: the item draws nothing and
// is announced as a progress bar whose range runs from 0 to 100. Qt Quick's
// own items give that role a name but no value. Exposed to the scene as
// "ProgressValue" of "Burnlight.Access" 1.0.
class ProgressValue : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QQuickItem *focusHolder READ focusHolder WRITE setFocusHolder NOTIFY focusHolderChanged)

public:
    explicit ProgressValue(QQuickItem *parent = nullptr);

    int value() const;
    // Kept as given, also outside the announced range: the reading is the
    // number the part shows beside it, which a tool may put past 100 or
    // below 0, and a reader that says anything else contradicts the screen.
    void setValue(int value);
    QString name() const;
    void setName(const QString &name);

    // The part the reading belongs to, which holds the keyboard for it: the
    // reading reports that part's focus, as the faces of a part report the
    // focus of the part. Without one it reports its own.
    QQuickItem *focusHolder() const;
    void setFocusHolder(QQuickItem *holder);
    // The item whose keyboard focus the reading reports.
    const QQuickItem *keyboardItem() const;

signals:
    void valueChanged();
    void nameChanged();
    void focusHolderChanged();

private:
    void announceState(bool focusable, bool focused);

    int m_value = 0;
    QString m_name;
    QPointer<QQuickItem> m_focusHolder;
};

#endif // PROGRESSVALUE_H
