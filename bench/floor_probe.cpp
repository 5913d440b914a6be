// The floor scenes (toolkit features only, or one rectangle) started the
// plain way, ended at the first frame drawn.
#include "firstframe.h"

#include <QGuiApplication>
#include <QQuickView>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Any real program names itself; the file dialog's settings need it.
    app.setOrganizationName(QStringLiteral("Corvessa"));
    app.setOrganizationDomain(QStringLiteral("corvessa.example"));
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("floor");

    QQuickView view;
    exitOnFirstFrame(view);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/%1.qml").arg(which)));
    if (view.status() == QQuickView::Error)
        return 2;
    view.show();
    return app.exec();
}
