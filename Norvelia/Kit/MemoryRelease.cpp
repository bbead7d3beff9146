/*
 * Posts one memory release to the idle steps when a long enough text closes.
 */
#include "Norvelia/Kit/MemoryRelease.h"

#include "Norvelia/Platform/FreedMemory.h"

#include <utility>

namespace Norvelia {

MemoryRelease::MemoryRelease(Release release, qsizetype longTextLength)
    : release(std::move(release))
    , longTextLength(longTextLength)
{
}

MemoryRelease::Release MemoryRelease::defaultRelease()
{
    return returnFreedMemoryToSystem;
}

void MemoryRelease::noteClosedText(qsizetype length)
{
    if (length < longTextLength || isReleasePosted)
        return;
    isReleasePosted = true;
    steps.post([this] {
        // Cleared first, so a text closed during the release can ask for another.
        isReleasePosted = false;
        release();
    });
}

}
