#pragma once

#include <QtGlobal>

#include <chrono>

namespace Norvelia {

// The delays of the editor window, kept in one place. The program keeps these values; tests hand their
// windows shorter ones or move the window's clock themselves.
struct EditorTimings {
    // The pause in typing after which the text is indexed again.
    std::chrono::milliseconds reparseDelay {90};
    // The marker bar and the footer fade this long after the last edit while they are shown ...
    std::chrono::milliseconds chromeDimDelay {1500};
    // ... and come back this long after the last edit once faded.
    std::chrono::milliseconds chromeRestoreDelay {2200};
    // How long a tagging note stays in the footer before the storage status returns.
    std::chrono::milliseconds tagNoteDuration {2500};
    // How long the note of a finished export stays in the footer.
    std::chrono::milliseconds exportNoteDuration {4000};
};

// Texts shorter than this (UTF-16 units) are indexed at once when loaded, so a small manuscript opens styled.
inline constexpr qsizetype immediateParseLimit = 12000;

}
