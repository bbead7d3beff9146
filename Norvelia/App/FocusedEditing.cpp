/*
 * Decides whether the focused widget can take an edit command, and carries the command out.
 * canEdit goes by the widget's class and read-only state, not by selection, clipboard or undo
 * history. runEdit does not repeat that check, so ask canEdit first.
 */
#include "Norvelia/App/FocusedEditing.h"

#include "Norvelia/View/ScriptTextView.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace Norvelia {

namespace {

bool isReadOnly(const QWidget* focus)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(focus))
        return line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus))
        return text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return plain->isReadOnly();
    return true;
}

bool isTextField(const QWidget* focus)
{
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
        || qobject_cast<const QPlainTextEdit*>(focus);
}

// The names are looked up at run time and must match the slots of the Qt text classes exactly; a
// misspelt one still compiles.
const char* slotName(EditOperation operation)
{
    switch (operation) {
    case EditOperation::undo:
        return "undo";
    case EditOperation::redo:
        return "redo";
    case EditOperation::cut:
        return "cut";
    case EditOperation::copy:
        return "copy";
    case EditOperation::paste:
        return "paste";
    case EditOperation::selectAll:
        return "selectAll";
    }
    Q_UNREACHABLE();
}

}

bool canEdit(const QWidget* focus, EditOperation operation)
{
    // Also covers no focus at all, since qobject_cast of null gives null.
    if (!isTextField(focus))
        return false;
    switch (operation) {
    case EditOperation::copy:
    case EditOperation::selectAll:
        return true;
    default:
        return !isReadOnly(focus);
    }
}

void runEdit(QWidget& focus, EditOperation operation)
{
    if (auto* view = qobject_cast<ScriptTextView*>(&focus)) {
        if (operation == EditOperation::undo) {
            view->undoStep();
            return;
        }
        if (operation == EditOperation::redo) {
            view->redoStep();
            return;
        }
        if (operation == EditOperation::selectAll) {
            view->selectWholeText();
            return;
        }
    }
    // Cut, copy and paste of the script view come here too. The call goes by name because the
    // three Qt text classes share no base class that declares these slots.
    QMetaObject::invokeMethod(&focus, slotName(operation));
}

}
