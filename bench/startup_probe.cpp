// Burnlight's own start-up path, ended at the first frame drawn.
#include "firstframe.h"
#include "startup.h"

#include <QGuiApplication>
#include <QQuickView>

int main(int argc, char *argv[])
{
    Startup::prepare();
    QGuiApplication app(argc, argv);
    Startup::setUpApplication(app);

    QQuickView view;
    exitOnFirstFrame(view);
    if (!Startup::setUpView(view))
        return -1;
    return app.exec();
}
