#pragma once

#include "Norvelia/Editor/SidePanelRule.h"

#include <optional>

namespace Norvelia {

// The author's wishes for the side panels of an editor window, with the records that focus mode and dual
// page keep of them while they hide the panels. A plain value: the window shows what panelsForWidth says.
struct EditorPanelWishes {
    struct PanelWishes {
        bool wantsLibrary;
        bool wantsOutline;
    };
    // The panel and voice bar wishes from before focus mode.
    struct FocusWishes {
        PanelWishes panels;
        bool wantsCastBar;
    };

    // A panel command: the panel becomes wanted when hidden and unwanted when shown; a panel made wanted is
    // the one kept when there is room for only one. Focus mode's record goes, so leaving it wants both.
    void togglePanel(EditorPanel panel, bool isHidden);
    // Focus mode begins: the wishes are noted with the voice bar's, and no panel is wanted.
    void enterFocusMode(bool wantsCastBar);
    // Focus mode ends: the noted wishes come back (both panels and the bar when a command dropped the
    // record); answers the voice bar wish. A dual page that ended meanwhile leaves no record behind.
    bool leaveFocusMode(bool isDualPageActive);
    // Dual page begins: without room for the panels beside its pages, they are noted and unwanted.
    void enterDualPage(bool keepsPanels);
    // Dual page ends: the panels it hid come back, unless focus mode hides them now.
    void leaveDualPage(bool isFocusMode);

    SidePanels panelsForWidth(double width) const;

    bool wantsLibrary = true;
    bool wantsOutline = true;
    EditorPanel preferredPanel = EditorPanel::library;
    // None once a panel or voice bar command ran in focus mode.
    std::optional<FocusWishes> savedFocusPanels;
    // Given back when dual page ends outside focus mode.
    std::optional<PanelWishes> savedDualPanels;
};

}
