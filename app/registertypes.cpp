/*
 * Makes the native types usable from QML under their module names and installs accessibility
 * factories for two of them.
 */
#include "registertypes.h"

#include "accessiblefocus.h"
#include "arp.h"
#include "eflash.h"
#include "maskedtext.h"
#include "maskedtextaccessible.h"
#include "progressaccessible.h"
#include "progressvalue.h"

#include <QAccessible>

#include <QtQml>

void registerTypes()
{
    qmlRegisterType<eFlash>("Flash", 1, 0, "Flash");
    qmlRegisterType<Arp>("Arp", 1, 0, "Arp");
    qmlRegisterType<ProgressValue>("Burnlight.Access", 1, 0, "ProgressValue");
    qmlRegisterType<MaskedText>("Burnlight.Access", 1, 0, "MaskedText");
    // The lambda builds the singleton whenever an engine first asks for it, ignoring the engine
    // arguments.
    qmlRegisterSingletonType<AccessibleFocus>(
        "Burnlight.Access", 1, 0, "AccessibleFocus", [](QQmlEngine *, QJSEngine *) -> QObject * { return new AccessibleFocus; });
    // Each call adds a factory to the ones QAccessible consults when an object needs an interface.
    QAccessible::installFactory(ProgressAccessible::create);
    QAccessible::installFactory(MaskedTextAccessible::create);
}
