#ifndef PARTVOICE_H
#define PARTVOICE_H

#include <QPointer>
#include <QQuickItem>
#include <QString>

// The voice of a part of the panel that Qt Quick's own items cannot tell
// assistive technology of: an item that draws nothing and holds the part's
// name and the item whose keyboard focus it reports. Each kind has an
// accessibility interface of its own (LeafAccessible and those derived
// from it).
class PartVoice : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QQuickItem *focusHolder READ focusHolder WRITE setFocusHolder NOTIFY focusHolderChanged)

public:
    explicit PartVoice(QQuickItem *parent = nullptr);

    QString name() const;
    void setName(const QString &name);

    // The part this item speaks for, which holds the keyboard for it: the
    // item reports that part's focus, as the faces of a part report the
    // focus of the part. Without one it reports its own.
    QQuickItem *focusHolder() const;
    void setFocusHolder(QQuickItem *holder);
    // The item whose keyboard focus this one reports.
    const QQuickItem *keyboardItem() const;

signals:
    void nameChanged();
    void focusHolderChanged();

private:
    void announceState(bool focusable, bool focused);

    QString m_name;
    QPointer<QQuickItem> m_focusHolder;
};

#endif // PARTVOICE_H
