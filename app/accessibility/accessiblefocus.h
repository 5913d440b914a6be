#ifndef ACCESSIBLEFOCUS_H
#define ACCESSIBLEFOCUS_H

#include <QObject>
#include <QPointer>

class QQuickItem;

// Tells assistive technology that the keyboard is now on an item that speaks
// for the item really holding the focus (Qt Quick announces only the latter).
// Exposed to the scene as the singleton "AccessibleFocus" of
// "Burnlight.Access" 1.0.
class AccessibleFocus : public QObject {
    Q_OBJECT

public:
    explicit AccessibleFocus(QObject *parent = nullptr);

    // Announces the item once the scene has settled from the change that
    // prompted the call (bindings that hide a face or turn a card may still
    // be pending then), and only if the keyboard is then on it: the window's
    // active focus item is the item or holds it, and the item's own
    // accessible state says focused and showing. Of several calls before
    // then, the last counts. A part that lost the keyboard, or only became
    // able to take it, is never announced.
    Q_INVOKABLE void announce(QQuickItem *item);

private:
    void deliver();

    QPointer<QQuickItem> m_pending;
    bool m_queued = false;
};

#endif // ACCESSIBLEFOCUS_H
