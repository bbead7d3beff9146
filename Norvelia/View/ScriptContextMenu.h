#pragma once

#include <QPoint>

class QMenu;

namespace Norvelia {

class ScriptTextView;

// The secondary-click menu of a script view: tagging the selected name (the view's onTagEntity), the caret
// line's role, bold and note toggles, and the clipboard. A click outside the selection first puts the caret
// where it was made.
namespace ScriptContextMenu {

// The menu for a click at `position` (viewport coordinates); the caller owns it.
QMenu* make(ScriptTextView& view, QPoint position);

}

}
