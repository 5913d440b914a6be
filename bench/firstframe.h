#ifndef FIRSTFRAME_H
#define FIRSTFRAME_H

#include <QElapsedTimer>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Ends the process as soon as the window has drawn its first frame, so that
// the process's wall time is the time to the first frame and nothing after it
// (tear-down is not what a technician waits for).
inline void exitOnFirstFrame(QQuickWindow &window)
{
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [] {
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(0);
        },
        Qt::DirectConnection);
}

#endif // FIRSTFRAME_H
