#include "animationclock.h"

#include <QAbstractAnimation>
#include <QCoreApplication>

namespace {

// An animation without end and without effect: while it runs, the
// animation system keeps its clock running.
class Heartbeat : public QAbstractAnimation {
public:
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override { }
};

} // namespace

AnimationClock::AnimationClock(QObject *parent) : QAnimationDriver(parent) { }

AnimationClock::~AnimationClock()
{
    handBack();
}

void AnimationClock::takeOver()
{
    if (m_heartbeat)
        return;
    install();
    m_heartbeat = std::make_unique<Heartbeat>();
    m_heartbeat->start();
    // The animation system starts its clock on queued calls.
    for (int i = 0; i < 10 && !isRunning(); ++i)
        QCoreApplication::sendPostedEvents();
    // Whatever time the system counted up to here goes to the animations
    // already running (none of them the test's), not to the first step.
    if (isRunning())
        advanceAnimation();
}

void AnimationClock::handBack()
{
    if (!m_heartbeat)
        return;
    m_heartbeat.reset();
    uninstall();
}

void AnimationClock::advance()
{
    // A clock that is not running has no animation to move.
    if (!isRunning())
        return;
    m_elapsed += Step;
    advanceAnimation();
}

qint64 AnimationClock::elapsed() const
{
    return m_elapsed;
}

void AnimationClock::start()
{
    m_elapsed = 0;
    QAnimationDriver::start();
}
