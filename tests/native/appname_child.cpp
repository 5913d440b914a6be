#include "startup.h"

#include <QGuiApplication>

#include <cstdio>

// Prints the application name that start-up gives this program, so that a
// test can run a copy of it under any file name.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    Startup::setIdentity(app);
    std::fputs(QCoreApplication::applicationName().toUtf8().constData(), stdout);
    return 0;
}
