/*
 * Chooses the side panels from its arguments alone; at exactly 862 two wanted panels still both
 * show.
 */
#include "Norvelia/Editor/SidePanelRule.h"

namespace Norvelia {

SidePanels sidePanelsForWidth(double width, bool wantsLibrary, bool wantsOutline, EditorPanel preferred)
{
    if (wantsLibrary && wantsOutline && width < bothPanelsMinimumWidth)
        return {preferred == EditorPanel::library, preferred == EditorPanel::outline};
    return {wantsLibrary, wantsOutline};
}

}
