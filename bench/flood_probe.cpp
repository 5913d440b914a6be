// Burnlight's window with its real panel runs ./eflash.exe (the flooding
// stand-in, placed in the current directory by the driver) through the
// panel's own Flash object, with all of the panel's handlers attached.
// Prints the microseconds from the start of the run until its end has been
// handled, and the last progress value seen.
#include "eflash.h"
#include "flood.h"
#include "startup.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    Startup::prepare();
    QGuiApplication app(argc, argv);
    Startup::setUpApplication(app);

    QQuickView view;
    if (!Startup::setUpView(view))
        return 2;
    const QList<eFlash *> found = view.rootObject()->findChildren<eFlash *>();
    if (found.size() != 1) {
        std::fprintf(stderr, "expected one Flash object in the panel, found %d\n", found.size());
        return 2;
    }
    eFlash *flash = found.first();

    const int expected = int(Flood::lastPercentage());

    QElapsedTimer timer;
    int status = 0;
    // Queued after the panel's own handler, so the elapsed time includes it.
    QObject::connect(
        flash, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &app,
        [&](int exitCode, QProcess::ExitStatus exitStatus) {
            const qint64 us = timer.nsecsElapsed() / 1000;
            std::printf("%lld %d\n", static_cast<long long>(us), flash->progress());
            if (exitStatus != QProcess::NormalExit || exitCode != 0 || flash->progress() != expected) {
                std::fprintf(stderr, "run ended with code %d, progress %d (expected %d)\n", exitCode, flash->progress(), expected);
                status = 1;
            }
            app.exit(status);
        },
        Qt::QueuedConnection);

    // Once the window is up and idle, as when the technician clicks.
    QTimer::singleShot(200, &app, [&] {
        timer.start();
        flash->flash(QStringLiteral("127.0.0.1"), QStringLiteral("00:11:22:33:44:55"));
    });
    return app.exec();
}
