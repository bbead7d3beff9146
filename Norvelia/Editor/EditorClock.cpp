/*
 * Implements the editor's clock with the steady clock for readings and a QTimer behind each pause,
 * which therefore needs a running event loop in the thread that made it.
 */
#include "Norvelia/Editor/EditorClock.h"

#include "Norvelia/Voice/DictationTiming.h"

#include <QTimer>

namespace Norvelia {

namespace {

class QtEditorTimer final : public EditorTimer {
public:
    explicit QtEditorTimer(std::function<void()> timeout)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, std::move(timeout));
    }

    void start(std::chrono::milliseconds delay) override { timer.start(delay); }
    void stop() override { timer.stop(); }
    bool isActive() const override { return timer.isActive(); }

private:
    // Held by value, so destroying the pause also cancels a timeout still to come.
    QTimer timer;
};

}

double SteadyEditorClock::seconds() const
{
    return steadySeconds();
}

std::unique_ptr<EditorTimer> SteadyEditorClock::makeTimer(std::function<void()> timeout)
{
    return std::make_unique<QtEditorTimer>(std::move(timeout));
}

}
