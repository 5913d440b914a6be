#ifndef PROGRESSVALUE_H
#define PROGRESSVALUE_H

#include "partvoice.h"

// A percentage as assistive technology reads it: announced as a progress
// bar whose range runs from 0 to 100 (ProgressAccessible). Qt Quick's own
// items give that role a name but no value. Exposed to the scene as
// "ProgressValue" of "Burnlight.Access" 1.0.
class ProgressValue : public PartVoice {
    Q_OBJECT
    // Not named "value": Qt Quick's Accessible attached object announces
    // the change of any item property of that name, and each change would
    // be heard twice.
    Q_PROPERTY(int percent READ percent WRITE setPercent NOTIFY percentChanged)

public:
    explicit ProgressValue(QQuickItem *parent = nullptr);

    int percent() const;
    // Kept as given, also outside the announced range: the reading is the
    // number the part shows beside it, which a tool may put past 100 or
    // below 0, and a reader that says anything else contradicts the screen.
    void setPercent(int percent);

signals:
    void percentChanged();

private:
    int m_percent = 0;
};

#endif // PROGRESSVALUE_H
