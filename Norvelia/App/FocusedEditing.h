#pragma once

class QWidget;

namespace Norvelia {

// The edit commands of the menu, sent to the text field that has the focus. The script view keeps its own
// undo history, so undo and redo go to it rather than to its text document.
enum class EditOperation { undo, redo, cut, copy, paste, selectAll };

// Whether the widget is a text field that can take the operation.
bool canEdit(const QWidget* focus, EditOperation operation);
void runEdit(QWidget& focus, EditOperation operation);

}
