#pragma once

#include "Norvelia/Kit/Appearance.h"
#include "Norvelia/View/ScriptStyleSheet.h"

#include <optional>

namespace Norvelia {

class ScriptTextView;

// How a script view's text looks: the style sheet at the view's font scale in the appearance its palette
// shows, the paper, ink and selection of the view's own palette, and the restyle of the whole text when the
// scale or the appearance changes.
class ScriptViewLooks {
public:
    explicit ScriptViewLooks(ScriptTextView& view);

    // The looks at the current scale in the appearance the view's palette shows.
    const ScriptStyleSheet& styleSheet() const;

    qreal fontScale() const { return scale; }
    // Clamps the scale to the view's range; a change of more than 0.001 restyles the text and keeps the
    // caret's line where it stood in the view.
    void setFontScale(qreal fontScale);

    // Gives the view the paper, ink, scroller and selection of the appearance.
    void applyAppearance();
    // The view's palette changed: a change of appearance restyles the text.
    void followPalette();

private:
    ScriptTextView& view;
    qreal scale = 1.0;
    mutable std::optional<ScriptStyleSheet> looks;
    // The appearance the view's palette and text were last given.
    std::optional<Appearance> styledAppearance;
};

}
