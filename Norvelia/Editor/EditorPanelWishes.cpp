#include "Norvelia/Editor/EditorPanelWishes.h"

namespace Norvelia {

void EditorPanelWishes::togglePanel(EditorPanel panel, bool isHidden)
{
    savedFocusPanels.reset();
    (panel == EditorPanel::library ? wantsLibrary : wantsOutline) = isHidden;
    if (isHidden)
        preferredPanel = panel;
}

void EditorPanelWishes::enterFocusMode(bool wantsCastBar)
{
    savedFocusPanels = FocusWishes {{wantsLibrary, wantsOutline}, wantsCastBar};
    wantsLibrary = false;
    wantsOutline = false;
}

bool EditorPanelWishes::leaveFocusMode(bool isDualPageActive)
{
    const FocusWishes wishes = savedFocusPanels.value_or(FocusWishes {{true, true}, true});
    savedFocusPanels.reset();
    // Dual page ended during focus mode: its record of hidden panels is stale now.
    if (!isDualPageActive)
        savedDualPanels.reset();
    wantsLibrary = wishes.panels.wantsLibrary;
    wantsOutline = wishes.panels.wantsOutline;
    return wishes.wantsCastBar;
}

void EditorPanelWishes::enterDualPage(bool keepsPanels)
{
    if (keepsPanels) {
        // Nothing was hidden, so a record from an earlier dual page must not come back at its end.
        savedDualPanels.reset();
        return;
    }
    savedDualPanels = PanelWishes {wantsLibrary, wantsOutline};
    wantsLibrary = false;
    wantsOutline = false;
}

void EditorPanelWishes::leaveDualPage(bool isFocusMode)
{
    if (!savedDualPanels || isFocusMode)
        return;
    wantsLibrary = savedDualPanels->wantsLibrary;
    wantsOutline = savedDualPanels->wantsOutline;
    savedDualPanels.reset();
}

SidePanels EditorPanelWishes::panelsForWidth(double width) const
{
    return sidePanelsForWidth(width, wantsLibrary, wantsOutline, preferredPanel);
}

}
