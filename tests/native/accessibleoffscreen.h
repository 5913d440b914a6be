#ifndef ACCESSIBLEOFFSCREEN_H
#define ACCESSIBLEOFFSCREEN_H

#include <qpa/qplatformintegration.h>

#include <memory>

class QPlatformAccessibility;

// Qt's offscreen platform with its accessibility switched on, as a desktop's
// bridge switches it on when a screen reader starts. Offscreen has no
// accessibility of its own, and Qt passes no accessibility event on, not
// even to an update handler, while none is on. Every other part of the
// platform is offscreen's.
class AccessibleOffscreen : public QPlatformIntegration {
public:
    // Takes the offscreen integration over.
    explicit AccessibleOffscreen(QPlatformIntegration *offscreen);
    ~AccessibleOffscreen() override;

    QPlatformAccessibility *accessibility() const override;

    bool hasCapability(Capability cap) const override;
    QPlatformPixmap *createPlatformPixmap(QPlatformPixmap::PixelType type) const override;
    QPlatformWindow *createPlatformWindow(QWindow *window) const override;
    QPlatformBackingStore *createPlatformBackingStore(QWindow *window) const override;
#ifndef QT_NO_OPENGL
    QPlatformOpenGLContext *createPlatformOpenGLContext(QOpenGLContext *context) const override;
#endif
    QAbstractEventDispatcher *createEventDispatcher() const override;
    void initialize() override;
    void destroy() override;
    QPlatformFontDatabase *fontDatabase() const override;
#ifndef QT_NO_CLIPBOARD
    QPlatformClipboard *clipboard() const override;
#endif
#if QT_CONFIG(draganddrop)
    QPlatformDrag *drag() const override;
#endif
    QPlatformInputContext *inputContext() const override;
    QPlatformNativeInterface *nativeInterface() const override;
    QPlatformServices *services() const override;
    QVariant styleHint(StyleHint hint) const override;
    QStringList themeNames() const override;
    QPlatformTheme *createPlatformTheme(const QString &name) const override;
    QPlatformOffscreenSurface *createPlatformOffscreenSurface(QOffscreenSurface *surface) const override;

private:
    std::unique_ptr<QPlatformIntegration> m_offscreen;
    std::unique_ptr<QPlatformAccessibility> m_accessibility;
};

#endif // ACCESSIBLEOFFSCREEN_H
