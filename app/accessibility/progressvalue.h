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
    // Not named "value": Qt Quick's Accessible attached object announces
    // the change of any item property of that name, and each change would
    // be heard twice.
    Q_PROPERTY(int percent READ percent WRITE setPercent NOTIFY percentChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QQuickItem *focusHolder READ focusHolder WRITE setFocusHolder NOTIFY focusHolderChanged)

public:
    explicit ProgressValue(QQuickItem *parent = nullptr);

    int percent() const;
    // Kept as given, also outside the announced range: the reading is the
    // number the part shows beside it, which a tool may put past 100 or
    // below 0, and a reader that says anything else contradicts the screen.
    void setPercent(int percent);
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
    void percentChanged();
    void nameChanged();
    void focusHolderChanged();

private:
    void announceState(bool focusable, bool focused);

    int m_percent = 0;
    QString m_name;
    QPointer<QQuickItem> m_focusHolder;
};

#endif // PROGRESSVALUE_H
