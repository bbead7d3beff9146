#pragma once

#include "Norvelia/Kit/Appearance.h"

#include <QColor>

namespace Norvelia {

// The colours of the library sidebar. The sidebar is dark whatever the window's appearance: dark, or
// high-contrast dark when the window is drawn in a high-contrast appearance or the author asked the
// desktop for more contrast.
struct SidebarLook {
    Appearance appearance = Appearance::dark;
    QColor background;
    QColor ink;
    QColor secondaryInk;
    QColor tertiaryInk;
    QColor accent;
    QColor accentTint;
    QColor softFill;
    QColor hairline;

    static SidebarLook of(Appearance appearance);
};

Appearance sidebarAppearance(Appearance windowAppearance, bool wantsIncreasedContrast);

}
