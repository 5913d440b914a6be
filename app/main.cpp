/*
 * Starts the program in order: pre-application settings, application setup, then a view whose
 * failed scene exits with -1.
 */
#include "startup.h"

#include <QGuiApplication>
#include <QQuickView>

int main(int argc, char *argv[])
{
    Startup::prepare();
    QGuiApplication app(argc, argv);
    Startup::setUpApplication(app);

    QQuickView view;
    if (!Startup::setUpView(view))
        return -1;
    return app.exec();
}
