#ifndef MASKEDTEXT_H
#define MASKEDTEXT_H

#include "partvoice.h"

// A password field as assistive technology reads it (MaskedTextAccessible):
// a password text with a name that says what to type, whose text is one "*"
// for each character typed. It is told the number of characters only, so
// nothing it reports can hold the password. Qt Quick gives a password field
// no name at all, whatever name the scene gives it, and a screen reader
// then announces an unnamed field. Exposed to the scene as "MaskedText" of
// "Burnlight.Access" 1.0.
class MaskedText : public PartVoice {
    Q_OBJECT
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(int length READ length WRITE setLength NOTIFY lengthChanged)

public:
    explicit MaskedText(QQuickItem *parent = nullptr);

    QString description() const;
    void setDescription(const QString &description);
    int length() const;
    // Negative lengths count as 0.
    void setLength(int length);
    // What the field reads as: one "*" for each character.
    QString maskedText() const;

signals:
    void descriptionChanged();
    void lengthChanged();

private:
    QString m_description;
    int m_length = 0;
};

#endif // MASKEDTEXT_H
