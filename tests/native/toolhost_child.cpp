// Stands in for Burnlight in the test that ends it hard: runs ./eflash.exe
// from its working folder through eFlash, as the window does, prints
// "started <pid>" once the tool runs, and waits to be ended from outside.
#include "eflash.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    eFlash flash;
    QObject::connect(&flash, &QProcess::started, [&flash] {
        std::printf("started %lld\n", static_cast<long long>(flash.processId()));
        std::fflush(stdout);
    });
    // Nothing is sent to the address: the stand-in only prints it.
    flash.flash(QStringLiteral("127.0.0.2"), QStringLiteral("00:11:22:33:44:55"));
    return app.exec();
}
