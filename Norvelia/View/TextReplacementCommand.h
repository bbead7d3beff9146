#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Norvelia/Document/DocumentUndoStack.h"

#include <QPointer>
#include <QString>

namespace Norvelia {

class ScriptTextView;

// One undo step of the manuscript: `removed` at `position` became `inserted`. Typing steps that continue one
// another (characters added at the end, or deleted backwards) merge into one step until something breaks
// the run.
class TextReplacementCommand : public DocumentUndoCommand {
public:
    TextReplacementCommand(DocumentUndoStack& stack, ScriptTextView& view, qsizetype position, QString removed,
                           QString inserted, bool isTyping, bool startsRun);

    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void undoChange() override;
    void redoChange() override;

private:
    QPointer<ScriptTextView> view;
    qsizetype position;
    QString removed;
    QString inserted;
    bool isTyping;
    bool startsRun;
};

}
