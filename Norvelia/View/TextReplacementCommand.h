#pragma once

#include "Kestrine/Editing/TextReplacements.h"
#include "Norvelia/Document/DocumentUndoStack.h"

#include <QPointer>
#include <QString>

namespace Norvelia {

class ScriptTextView;

// One undo step of the manuscript: `removed` at `position` became `inserted`, or several such replacements
// made together (another program's version of the file, taken where it differs). Typing steps that continue
// one another (characters added at the end, or deleted backwards) merge into one step until something breaks
// the run.
class TextReplacementCommand : public DocumentUndoCommand {
public:
    TextReplacementCommand(DocumentUndoStack& stack, ScriptTextView& view, qsizetype position, QString removed,
                           QString inserted, bool isTyping, bool startsRun);
    // Replacements made together, never typing.
    TextReplacementCommand(DocumentUndoStack& stack, ScriptTextView& view, Kestrine::TextReplacements replacements);

    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void undoChange() override;
    void redoChange() override;

private:
    QPointer<ScriptTextView> view;
    qsizetype position = 0;
    QString removed;
    QString inserted;
    // Replacements made together; empty for a step of one replacement, which the members above hold.
    Kestrine::TextReplacements together;
    bool isTyping = false;
    bool startsRun = true;
};

}
