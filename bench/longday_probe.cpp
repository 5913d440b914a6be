// A long day without a restart: Burnlight's window with its real panel,
// driven with mouse and keys as a technician drives it, tests and flashes
// the same device round after round. The device (a simulated one on a
// loopback address) and the stand-in tools are set up by the driver,
// bench/run.py, in the current directory.
//
// Environment: BENCH_LONGDAY_IP (the device), BENCH_LONGDAY_IMAGE (the
// firmware file) and BENCH_LONGDAY_ROUNDS.
// Prints "start <resident KiB> <open files>" once the window is up and idle,
// then after every round, once the panel is back at its first step,
// "round <n> <resident KiB> <open files> <microseconds of the round>".
// Ends with status 1 when a round does not end in "Complete".
#include "startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

// Generous for every step: the longest, identifying the device, lasts the
// panel's own 3 s wait for the device's answers.
constexpr int StepTimeout = 20000;

qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) / 1024 : -1;
}

int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

class Panel {
public:
    // The panel's parts in the order it declares them, as its tests reach
    // them: the column's children are the bars, the picture and the button.
    explicit Panel(QQuickView &view) : m_view(view)
    {
        const QList<QQuickItem *> top = view.rootObject()->childItems();
        m_panel = top.value(0);
        const QList<QQuickItem *> column = m_panel ? m_panel->childItems().value(0)->childItems() : QList<QQuickItem *>();
        if (column.size() == 6) {
            m_ipBar = column.at(1);
            m_button = column.at(5);
        }
    }

    bool valid() const { return m_ipBar && m_button; }

    // One round: the address typed into the IP bar and confirmed, the
    // device identified and its MAC read, the firmware chosen, the button
    // clicked, "Complete" shown and the panel back at its first step.
    bool round(const QString &ip, const QUrl &image)
    {
        if (!waitFor("the IP bar", [&] { return side(m_ipBar) == 0 && !m_ipBar->property("opened").toBool(); }))
            return false;
        click(m_ipBar);
        if (!waitFor("the IP bar to turn up", [&] { return side(m_ipBar) == 1; }))
            return false;
        for (const QChar c : ip)
            QTest::keyClick(&m_view, c.toLatin1());
        QTest::keyClick(&m_view, Qt::Key_Return);
        if (!waitFor("the device and its MAC", [&] { return flag(m_button, "ip") && flag(m_button, "mac"); }))
            return false;

        // The file dialog is the platform's; the panel takes its answer.
        QMetaObject::invokeMethod(m_panel, "fileChosen", Q_ARG(QVariant, image.toString()));
        if (!waitFor("the button to offer the flash", [&] { return flag(m_button, "bin") && side(m_button) == 1; }))
            return false;
        const QString offer = m_button->property("labelBack").toString();
        click(m_button);
        // An error shows on the same face, in place of the offer.
        if (!waitFor("the end of the flash", [&] { return m_button->property("labelBack").toString() != offer; }))
            return false;
        if (m_button->property("labelBack").toString() != QLatin1String("Complete")) {
            std::fprintf(stderr, "the flash ended in \"%s\"\n", qPrintable(m_button->property("labelBack").toString()));
            return false;
        }
        return waitFor("the panel's first step", [&] {
            return !flag(m_button, "complete") && side(m_button) == 0
                && m_button->property("labelFront").toString() == QLatin1String("Insert valid IP");
        });
    }

private:
    static int side(const QQuickItem *item) { return item->property("side").toInt(); }
    static bool flag(const QQuickItem *item, const char *name) { return item->property(name).toBool(); }

    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&m_view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    bool waitFor(const char *what, const std::function<bool()> &done)
    {
        if (QTest::qWaitFor(done, StepTimeout))
            return true;
        std::fprintf(stderr, "waited in vain for %s: IP bar \"%s\", button \"%s\" / \"%s\"\n", what,
            qPrintable(m_ipBar->property("label").toString()), qPrintable(m_button->property("labelFront").toString()),
            qPrintable(m_button->property("labelBack").toString()));
        return false;
    }

    QQuickView &m_view;
    QQuickItem *m_panel = nullptr;
    QQuickItem *m_ipBar = nullptr;
    QQuickItem *m_button = nullptr;
};

} // namespace

int main(int argc, char *argv[])
{
    Startup::prepare();
    QGuiApplication app(argc, argv);
    Startup::setUpApplication(app);

    const QString ip = qEnvironmentVariable("BENCH_LONGDAY_IP");
    const QUrl image = QUrl::fromLocalFile(QDir::current().absoluteFilePath(qEnvironmentVariable("BENCH_LONGDAY_IMAGE")));
    const int rounds = qEnvironmentVariableIntValue("BENCH_LONGDAY_ROUNDS");
    if (ip.isEmpty() || rounds < 1) {
        std::fprintf(stderr, "set BENCH_LONGDAY_IP, BENCH_LONGDAY_IMAGE and BENCH_LONGDAY_ROUNDS\n");
        return 2;
    }

    QQuickView view;
    if (!Startup::setUpView(view) || !QTest::qWaitForWindowExposed(&view))
        return 2;
    Panel panel(view);
    if (!panel.valid()) {
        std::fprintf(stderr, "the panel does not have the parts this probe drives\n");
        return 2;
    }
    // The window is up and its first frames drawn, as when the day begins.
    QTest::qWait(500);
    std::printf("start %lld %d\n", static_cast<long long>(residentKiB()), openFiles());
    std::fflush(stdout);

    QElapsedTimer timer;
    for (int n = 1; n <= rounds; ++n) {
        timer.start();
        if (!panel.round(ip, image)) {
            std::fprintf(stderr, "round %d did not end in \"Complete\"\n", n);
            return 1;
        }
        const qint64 us = timer.nsecsElapsed() / 1000;
        std::printf("round %d %lld %d %lld\n", n, static_cast<long long>(residentKiB()), openFiles(), static_cast<long long>(us));
        std::fflush(stdout);
    }
    return 0;
}
