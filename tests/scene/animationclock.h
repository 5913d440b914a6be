#ifndef ANIMATIONCLOCK_H
#define ANIMATIONCLOCK_H

#include <QAnimationDriver>

// An animation clock that stands still until it is stepped, and then moves
// every animation of its thread on by exactly Step milliseconds, so that a
// test sees an animation at fixed times whatever the machine's load.
class AnimationClock : public QAnimationDriver {
    Q_OBJECT

public:
    static constexpr qint64 Step = 16;

    explicit AnimationClock(QObject *parent = nullptr);

    // One step of the clock.
    void advance() override;
    // Brings the animations that were already running when the clock was
    // installed up to the animation system's present time, so that the
    // first step moves them on by one step and not by the wall time since
    // their last update as well.
    void takeOver();
    // Milliseconds since the animation system last started the clock.
    qint64 elapsed() const override;

protected:
    void start() override;

private:
    qint64 m_elapsed = 0;
};

#endif // ANIMATIONCLOCK_H
