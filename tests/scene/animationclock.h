#ifndef ANIMATIONCLOCK_H
#define ANIMATIONCLOCK_H

#include <QAnimationDriver>

#include <memory>

class QAbstractAnimation;

// An animation clock that stands still until it is stepped, and then moves
// every animation of its thread on by exactly Step milliseconds, so that a
// test sees an animation at fixed times whatever the machine's load.
class AnimationClock : public QAnimationDriver {
    Q_OBJECT

public:
    static constexpr qint64 Step = 16;

    explicit AnimationClock(QObject *parent = nullptr);
    ~AnimationClock() override;

    // Becomes the clock of this thread's animations, and keeps running until
    // handBack(). The animation system would otherwise stop it whenever no
    // animation runs and, at the next start, count the wall time since its
    // last update into the first step.
    void takeOver();
    // The animations run on the system's own clock again.
    void handBack();

    // One step of the clock.
    void advance() override;
    // Milliseconds since the animation system started the clock.
    qint64 elapsed() const override;

protected:
    void start() override;

private:
    qint64 m_elapsed = 0;
    std::unique_ptr<QAbstractAnimation> m_heartbeat;
};

#endif // ANIMATIONCLOCK_H
