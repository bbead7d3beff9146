#pragma once

#include <functional>

struct inotify_event;

namespace Norvelia {

// Reads every event waiting on a non-blocking inotify descriptor and hands each to `take`, in order; stops
// when none is left or the read fails.
void readInotifyEvents(int descriptor, const std::function<void(const inotify_event&)>& take);

}
