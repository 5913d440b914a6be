#ifndef ACCESSIBLEFOCUS_H
#define ACCESSIBLEFOCUS_H

#include <QObject>

class QQuickItem;

// Tells assistive technology that the keyboard is now on an item that speaks
// for the item really holding the focus (Qt Quick announces only the latter).
// Exposed to the scene as the singleton "AccessibleFocus" of
// "Burnlight.Access" 1.0.
class AccessibleFocus : public QObject {
    Q_OBJECT

public:
    explicit AccessibleFocus(QObject *parent = nullptr);

    Q_INVOKABLE void announce(QQuickItem *item);
};

#endif // ACCESSIBLEFOCUS_H
