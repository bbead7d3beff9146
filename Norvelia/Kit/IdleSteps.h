#pragma once

#include <QObject>

#include <functional>
#include <vector>

namespace Norvelia {

// Runs steps of work cut into slices on the main thread's event loop, each after every event already
// waiting, a pending paint included: Qt posts a widget's paint request at low priority, and a step goes
// below it, so a slice never holds back the paint of a key. A step waiting when this object goes never runs.
class IdleSteps : public QObject {
public:
    using QObject::QObject;

    void post(std::function<void()> step);

    // Every step, of every IdleSteps, waits for the next paint of any widget. For the program's start: a
    // window just shown has no paint pending until the window system exposes it, and the first window must
    // come up before the background work on its text. Main thread only.
    static void holdAllUntilNextPaint();

protected:
    bool event(QEvent* event) override;

private:
    void holdUntilPainted(std::function<void()> step);

    std::vector<std::function<void()>> heldSteps;
};

}
