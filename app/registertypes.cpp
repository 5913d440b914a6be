#include "registertypes.h"

#include "arp.h"
#include "eflash.h"

#include <QtQml>

void registerTypes()
{
    qmlRegisterType<eFlash>("Flash", 1, 0, "Flash");
    qmlRegisterType<Arp>("Arp", 1, 0, "Arp");
}
