#include "Norvelia/View/WaitingCommand.h"

#include "Norvelia/View/ScriptTextView.h"

#include <utility>

namespace Norvelia {

WaitingCommand::WaitingCommand(ScriptTextView& view)
    : view(view)
{
}

void WaitingCommand::runWithTextThrough(qsizetype position, std::function<void()> command)
{
    waiting.reset();
    if (isTextIn(position)) {
        command();
        return;
    }
    const QTextCursor cursor = view.textCursor();
    waiting = Waiting{position, std::move(command), cursor.position(), cursor.anchor()};
    view.scriptDocument()->hurryAppendingThrough(position);
}

bool WaitingCommand::isTextIn(qsizetype through) const
{
    const ScriptTextDocument& document = *view.scriptDocument();
    return !document.hasPendingText() || document.textLength() >= through;
}

void WaitingCommand::noteTextAppended()
{
    if (!waiting || !isTextIn(waiting->through))
        return;
    // Taken first: the command moves the caret, which must not find it still waiting.
    const std::function<void()> command = std::exchange(waiting, std::nullopt)->command;
    command();
}

void WaitingCommand::noteCaretMoved()
{
    // Qt carries a caret at the end of the text along with what is appended; the view puts it back.
    if (!waiting || view.scriptDocument()->isTakingInText())
        return;
    const QTextCursor cursor = view.textCursor();
    if (cursor.position() != waiting->caret || cursor.anchor() != waiting->anchor)
        waiting.reset();
}

}
