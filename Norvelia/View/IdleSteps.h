#pragma once

#include <QObject>

#include <functional>
#include <vector>

namespace Norvelia {

// Runs steps of work cut into slices on the main thread's event loop, each after every event already
// waiting, a pending paint included: Qt posts a widget's paint request at low priority, and a step goes
// below it, so a slice never holds back the paint of a key. While a window just shown waits for the window
// system to expose it, no paint is pending yet: steps then wait for the next paint, so that a new window
// comes up before the background work on its text. A step waiting when this object goes never runs.
class IdleSteps : public QObject {
public:
    using QObject::QObject;

    void post(std::function<void()> step);

protected:
    bool event(QEvent* event) override;

private:
    void holdUntilPainted(std::function<void()> step);

    std::vector<std::function<void()>> heldSteps;
};

}
