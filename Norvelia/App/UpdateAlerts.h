#pragma once

#include "Norvelia/App/ApplicationPrompter.h"
#include "Norvelia/App/UpdateFeed.h"

namespace Norvelia {

// The three alerts of the update check, as texts: a newer release (with its notes, cut to 260 characters),
// the running version being the newest, and a failed check the author asked for.
namespace UpdateAlerts {

// The running version and build as the alerts show them.
struct RunningVersion {
    QString version;
    QString build;
};

ApplicationAlert updateAvailable(const ReleaseSummary& release, const RunningVersion& running);
ApplicationAlert upToDate(const RunningVersion& running);
ApplicationAlert checkFailed(const QString& errorDescription, const RunningVersion& running);

// The notes trimmed, and cut to their first 260 characters followed by "…" when longer.
QString shortenedNotes(const QString& notes);

}

}
