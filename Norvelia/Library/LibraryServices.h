#pragma once

#include "Norvelia/Platform/FileResourceProbe.h"

#include <chrono>
#include <climits>
#include <functional>
#include <memory>

namespace Norvelia {

// What a folder library uses beyond its settings and bookmarks: the probe of file facts, its delays, its
// clock and the watch limit. The defaults are the program's own; tests put in their own pieces, so no test
// waits seconds or needs a cloud folder.
struct LibraryServices {
    std::shared_ptr<const FileResourceProbe> probe = FileResourceProbe::system();
    // How long the watcher gathers the changes of the trees before it reports them.
    std::chrono::milliseconds watcherLatency {350};
    // While the watcher watches single folders only, a search that starts longer than this after the
    // previous one finished walks the roots again.
    std::chrono::milliseconds fallbackCatalogLifetime {4000};
    // The time since the system started.
    std::function<std::chrono::milliseconds()> uptime = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    };
    // The most inotify watches the watcher may use for the trees.
    int watchLimit = INT_MAX;
};

}
