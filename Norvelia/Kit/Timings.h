#pragma once

#include <chrono>

namespace Norvelia {

// The program's delays, kept in one place. The program keeps these values; tests shorten them or move
// their clock on by them. Read on the main thread only.
struct Timings {
    // Documents. A recovery copy is written at most this often while the text differs from the file.
    std::chrono::milliseconds recoveryCopyDelay {700};
    // An edited document that has a file is saved in place this long after its first unsaved change.
    std::chrono::milliseconds autosaveDelay {5000};
    // A burst of changes that another program makes to a document's file is looked at this long after its
    // last one.
    std::chrono::milliseconds fileCheckDelay {300};

    // Editor windows. The pause in typing after which the text is indexed again.
    std::chrono::milliseconds reparseDelay {90};
    // The marker bar and the footer fade this long after the last edit while they are shown ...
    std::chrono::milliseconds chromeDimDelay {1500};
    // ... and come back this long after the last edit once faded.
    std::chrono::milliseconds chromeRestoreDelay {2200};
    // How long a tagging note stays in the footer before the storage status returns.
    std::chrono::milliseconds tagNoteDuration {2500};
    // How long the note of a finished export stays in the footer.
    std::chrono::milliseconds exportNoteDuration {4000};
    // How long the note that another program's change was taken into the window stays in the footer.
    std::chrono::milliseconds fileTakenNoteDuration {4000};
    // How long typing in the library sidebar's search field must pause before the search runs.
    std::chrono::milliseconds librarySearchDelay {180};

    // How long the pointer rests on a control before its hover card shows.
    std::chrono::milliseconds hoverCardDelay {160};

    // The application. From the first window to the tray item (where nothing was painted), the welcome
    // window and the silent update check.
    std::chrono::milliseconds deferredLaunchDelay {250};
    // From showing the quick voice capture's new manuscript to starting voice writing in its window.
    std::chrono::milliseconds voiceCaptureDelay {120};
};

}
