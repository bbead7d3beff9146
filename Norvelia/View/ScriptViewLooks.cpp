/*
 * Keeps one style sheet and builds it again when a caller asks for it after the scale or the
 * palette's appearance has changed. Scale changes restyle the text directly; palette changes first
 * give the view the sheet's colours, then restyle once an index is shown.
 */
#include "Norvelia/View/ScriptViewLooks.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/View/ScriptTextView.h"

#include <algorithm>
#include <cmath>

namespace Norvelia {

ScriptViewLooks::ScriptViewLooks(ScriptTextView& view)
    : view(view)
{
}

const ScriptStyleSheet& ScriptViewLooks::styleSheet() const
{
    const Appearance appearance = appearanceShownBy(view.palette());
    // Replacing the sheet ends the old one, so a reference from an earlier call must not be kept
    // across a change of scale or appearance.
    if (!looks || looks->scale() != scale || looks->appearance() != appearance)
        looks.emplace(scale, appearance);
    return *looks;
}

void ScriptViewLooks::setFontScale(qreal fontScale)
{
    const qreal oldScale = scale;
    scale = std::clamp(fontScale, ScriptTextView::smallestFontScale, ScriptTextView::largestFontScale);
    // Both scales are clamped, so a request beyond a limit already reached restyles nothing.
    if (std::abs(oldScale - scale) > 0.001) {
        // The caret's line keeps its place on screen while the text grows or shrinks around it.
        const int caretTop = view.cursorRect().top();
        view.styling.restyleEverything();
        view.scrolling.scrollCaretLineTo(caretTop);
    }
}

void ScriptViewLooks::applyAppearance()
{
    const ScriptStyleSheet& sheet = styleSheet();
    // Recorded before setPalette, so a followPalette call during it compares with the new
    // appearance.
    styledAppearance = sheet.appearance();
    QPalette colors = view.palette();
    colors.setColor(QPalette::Base, sheet.paperColor());
    colors.setColor(QPalette::Window, sheet.paperColor());
    colors.setColor(QPalette::Text, sheet.inkColor());
    colors.setColor(QPalette::Button, sheet.scrollerColor());
    colors.setColor(QPalette::Highlight, sheet.selectionColor());
    // No brush: selected text keeps its own colours over the selection's fill.
    colors.setBrush(QPalette::HighlightedText, QBrush());
    view.setPalette(colors);
}

void ScriptViewLooks::followPalette()
{
    if (styledAppearance == appearanceShownBy(view.palette()))
        return;
    applyAppearance();
    // Without an index restyleEverything returns at once, so only the typing format is renewed.
    if (view.shownIndex)
        view.styling.restyleEverything();
    else
        view.setTypingFormat(styleSheet().roleStyle(Kestrine::LineRole::action).character);
}

}
