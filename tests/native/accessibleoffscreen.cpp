/*
 * Implements the wrapper by forwarding: each override except accessibility() calls the same method
 * on the owned offscreen integration and returns its result unchanged, so windows, pixmaps, fonts,
 * the theme and the event dispatcher all come from offscreen. The one accessibility object is made
 * and switched on in the constructor, before Qt can first ask for it, and lives exactly as long as
 * the wrapper.
 */
#include "accessibleoffscreen.h"

#include <qpa/qplatformaccessibility.h>

// The unique_ptr takes ownership of offscreen, so the wrapper deletes it; members go in reverse
// order of declaration, so the accessibility object is destroyed before offscreen.
AccessibleOffscreen::AccessibleOffscreen(QPlatformIntegration *offscreen)
    : m_offscreen(offscreen), m_accessibility(std::make_unique<QPlatformAccessibility>())
{
    // Active from the start, so the first accessibility() Qt gets back already passes events on.
    m_accessibility->setActive(true);
}

// Defined here, where QPlatformAccessibility is a complete type, because the header only declares
// it and the unique_ptr needs the full type to delete it.
AccessibleOffscreen::~AccessibleOffscreen() = default;

// The pointer stays owned by the wrapper and valid until it is destroyed; callers must not delete
// it.
QPlatformAccessibility *AccessibleOffscreen::accessibility() const
{
    return m_accessibility.get();
}

bool AccessibleOffscreen::hasCapability(Capability cap) const
{
    return m_offscreen->hasCapability(cap);
}

QPlatformPixmap *AccessibleOffscreen::createPlatformPixmap(QPlatformPixmap::PixelType type) const
{
    return m_offscreen->createPlatformPixmap(type);
}

QPlatformWindow *AccessibleOffscreen::createPlatformWindow(QWindow *window) const
{
    return m_offscreen->createPlatformWindow(window);
}

QPlatformBackingStore *AccessibleOffscreen::createPlatformBackingStore(QWindow *window) const
{
    return m_offscreen->createPlatformBackingStore(window);
}

#ifndef QT_NO_OPENGL
QPlatformOpenGLContext *AccessibleOffscreen::createPlatformOpenGLContext(QOpenGLContext *context) const
{
    return m_offscreen->createPlatformOpenGLContext(context);
}
#endif

QAbstractEventDispatcher *AccessibleOffscreen::createEventDispatcher() const
{
    return m_offscreen->createEventDispatcher();
}

// Forwarded so that offscreen's own setup and teardown run at the points Qt calls them.
void AccessibleOffscreen::initialize()
{
    m_offscreen->initialize();
}

void AccessibleOffscreen::destroy()
{
    m_offscreen->destroy();
}

QPlatformFontDatabase *AccessibleOffscreen::fontDatabase() const
{
    return m_offscreen->fontDatabase();
}

#ifndef QT_NO_CLIPBOARD
QPlatformClipboard *AccessibleOffscreen::clipboard() const
{
    return m_offscreen->clipboard();
}
#endif

#if QT_CONFIG(draganddrop)
QPlatformDrag *AccessibleOffscreen::drag() const
{
    return m_offscreen->drag();
}
#endif

QPlatformInputContext *AccessibleOffscreen::inputContext() const
{
    return m_offscreen->inputContext();
}

QPlatformNativeInterface *AccessibleOffscreen::nativeInterface() const
{
    return m_offscreen->nativeInterface();
}

QPlatformServices *AccessibleOffscreen::services() const
{
    return m_offscreen->services();
}

QVariant AccessibleOffscreen::styleHint(StyleHint hint) const
{
    return m_offscreen->styleHint(hint);
}

QStringList AccessibleOffscreen::themeNames() const
{
    return m_offscreen->themeNames();
}

QPlatformTheme *AccessibleOffscreen::createPlatformTheme(const QString &name) const
{
    return m_offscreen->createPlatformTheme(name);
}

QPlatformOffscreenSurface *AccessibleOffscreen::createPlatformOffscreenSurface(QOffscreenSurface *surface) const
{
    return m_offscreen->createPlatformOffscreenSurface(surface);
}
