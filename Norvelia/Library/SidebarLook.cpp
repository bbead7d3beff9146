/*
 * Resolves the palette into the sidebar's fixed set of colours and picks which dark appearance
 * they are resolved for.
 */
#include "Norvelia/Library/SidebarLook.h"

#include "Norvelia/Kit/AdaptivePalette.h"

namespace Norvelia {

SidebarLook SidebarLook::of(Appearance appearance)
{
    using namespace AdaptivePalette;
    // The values are matched to the fields by position, so a change of order in SidebarLook must
    // be made here too, or colours swap without a compile error.
    return {
        appearance,
        darkChipColor().resolved(appearance),
        inkColor().resolved(appearance),
        secondaryInkColor().resolved(appearance),
        tertiaryInkColor().resolved(appearance),
        accentColor().resolved(appearance),
        accentTintColor().resolved(appearance),
        softFillColor().resolved(appearance),
        hairlineColor().resolved(appearance),
    };
}

Appearance sidebarAppearance(Appearance windowAppearance, bool wantsIncreasedContrast)
{
    // A highContrastLight window therefore gives highContrastDark.
    const bool isHighContrast = windowAppearance == Appearance::highContrastLight
        || windowAppearance == Appearance::highContrastDark || wantsIncreasedContrast;
    return isHighContrast ? Appearance::highContrastDark : Appearance::dark;
}

}
