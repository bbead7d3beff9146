#pragma once

#include <QUndoStack>

namespace Norvelia {

// The undo history of one manuscript: text replacements recorded by its views. A step that runs (undo or
// redo) is reported as undone or redone, so the document counts its changes from the history, not from the
// text updates the step causes.
class DocumentUndoStack : public QUndoStack {
    Q_OBJECT

public:
    using QUndoStack::QUndoStack;

    // True while a step of the history is being undone or redone.
    bool isStepRunning() const { return runningSteps > 0; }

signals:
    void stepUndone();
    void stepRedone();

private:
    friend class DocumentUndoCommand;
    int runningSteps = 0;
};

// A step of a DocumentUndoStack. The change was already made when the step is pushed, so the first redo
// (QUndoStack runs it on push) does nothing.
class DocumentUndoCommand : public QUndoCommand {
public:
    explicit DocumentUndoCommand(DocumentUndoStack& stack);

    void undo() final;
    void redo() final;

protected:
    virtual void undoChange() = 0;
    virtual void redoChange() = 0;

private:
    DocumentUndoStack& stack;
    bool isPushed = false;
};

}
