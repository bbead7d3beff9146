#pragma once

#include "Norvelia/Kit/IdleSteps.h"

#include <QtGlobal>

#include <functional>

namespace Norvelia {

// Gives back to the system the memory a long manuscript held once its window has closed. The text, its
// layout and its index of a long manuscript take hundreds of megabytes, which the allocator would otherwise
// keep for the rest of the run. The release runs on an idle turn, after the closed window and document have
// been deleted; closing a short text asks for none, so it costs nothing. The program makes one and hands it
// to its windows. Main thread only.
class MemoryRelease {
public:
    using Release = std::function<void()>;

    // A text of this many characters or more is long: the script view loads it in slices.
    static constexpr qsizetype defaultLongTextLength = 1 << 20;

    // `release` gives the freed memory back; tests count its calls and shorten the long text.
    explicit MemoryRelease(Release release = defaultRelease(), qsizetype longTextLength = defaultLongTextLength);

    // A window let go of a text of `length` characters. A long one asks for a release on the next idle
    // turn; asks made before it runs share it.
    void noteClosedText(qsizetype length);

private:
    static Release defaultRelease();

    const Release release;
    const qsizetype longTextLength;
    bool isReleasePosted = false;
    // Last, so that a release waiting when this object goes never runs.
    IdleSteps steps;
};

}
