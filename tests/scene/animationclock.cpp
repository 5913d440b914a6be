#include "animationclock.h"

AnimationClock::AnimationClock(QObject *parent) : QAnimationDriver(parent) { }

void AnimationClock::advance()
{
    // A clock that is not running has no animation to move.
    if (!isRunning())
        return;
    m_elapsed += Step;
    advanceAnimation();
}

void AnimationClock::takeOver()
{
    if (isRunning())
        advanceAnimation();
}

qint64 AnimationClock::elapsed() const
{
    return m_elapsed;
}

// The animation system starts the clock when the first animation runs and
// stops it when the last has ended, and counts its time from each start.
void AnimationClock::start()
{
    m_elapsed = 0;
    QAnimationDriver::start();
}
