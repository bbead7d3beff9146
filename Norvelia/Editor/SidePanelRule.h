#pragma once

namespace Norvelia {

// The side panel that stays when the window has room for only one.
enum class EditorPanel { library, outline };

// Which side panels the editor window shows.
struct SidePanels {
    bool showsLibrary = false;
    bool showsOutline = false;
    friend constexpr bool operator==(const SidePanels&, const SidePanels&) = default;
};

// Below this width two wanted panels leave the text too narrow, so only the preferred one shows.
inline constexpr double bothPanelsMinimumWidth = 862;

// The panels to show at a content width: the wanted ones, but only the preferred one of two below
// bothPanelsMinimumWidth. A single wanted panel shows at any width.
SidePanels sidePanelsForWidth(double width, bool wantsLibrary, bool wantsOutline, EditorPanel preferred);

}
