#include "registertypes.h"

#include "arp.h"
#include "eflash.h"
#include "progressaccessible.h"
#include "progressvalue.h"

#include <QAccessible>

#include <QtQml>

void registerTypes()
{
    qmlRegisterType<eFlash>("Flash", 1, 0, "Flash");
    qmlRegisterType<Arp>("Arp", 1, 0, "Arp");
    qmlRegisterType<ProgressValue>("Burnlight.Access", 1, 0, "ProgressValue");
    QAccessible::installFactory(ProgressAccessible::create);
}
