/*
 * Brackets each undone or redone change with the stack's running count, then signals it.
 */
#include "Norvelia/Document/DocumentUndoStack.h"

namespace Norvelia {

DocumentUndoCommand::DocumentUndoCommand(DocumentUndoStack& stack)
    : stack(stack)
{
}

void DocumentUndoCommand::undo()
{
    // While this is raised, ManuscriptDocument leaves text updates uncounted; stepUndone then
    // counts the step once.
    ++stack.runningSteps;
    undoChange();
    --stack.runningSteps;
    emit stack.stepUndone();
}

void DocumentUndoCommand::redo()
{
    if (!isPushed) {
        isPushed = true;
        return;
    }
    ++stack.runningSteps;
    redoChange();
    --stack.runningSteps;
    emit stack.stepRedone();
}

}
