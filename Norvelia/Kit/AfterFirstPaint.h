#pragma once

#include <functional>

class QObject;

namespace Norvelia {

// Runs `work` once, on the event loop's next turn after the first paint of any widget, so that what the
// first window does not need waits until the author sees it. Nothing runs once `context` is gone.
// Main thread only.
void runAfterFirstPaint(QObject& context, std::function<void()> work);

}
