// Runs the firmware check on one image in the current directory and prints
// how long it took, in microseconds, and the payload size it left behind.
#include "eflash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IMAGE TYPE\n", argv[0]);
        return 2;
    }
    const QString image = QString::fromLocal8Bit(argv[1]);
    const QString type = QString::fromLocal8Bit(argv[2]);

    eFlash flash;
    bool invalid = false;
    QObject::connect(&flash, &eFlash::fileInvalid, [&] { invalid = true; });

    QElapsedTimer timer;
    timer.start();
    flash.testFile(image, type);
    const qint64 us = timer.nsecsElapsed() / 1000;

    const qint64 payload = QFileInfo(eFlash::tempPath()).size();
    std::printf("%lld %lld\n", static_cast<long long>(us), static_cast<long long>(payload));
    if (invalid || payload != QFileInfo(image).size() - 4)
        return 1;
    return 0;
}
