#pragma once

#include <QTextCursor>

#include <functional>
#include <optional>

namespace Norvelia {

class ScriptTextView;

// A command of a script view that needs text still waiting to be appended after a long load (going to the
// end, selecting all, replacing every match, a jump far down). Appended at once, megabytes would hold the
// window for seconds; instead the document's appending is hurried, in slices bounded in time so that the
// window paints and takes keys meanwhile, and the command runs once the text it needs is in. Whatever the
// author does in the view meanwhile comes later and wins: a key, a click, a caret moved elsewhere, an edit or
// a new load drops the command, and the key or click then acts where the caret stands. So typing is never
// held back, and never split between the caret's place and the place the command would have taken it.
class WaitingCommand {
public:
    explicit WaitingCommand(ScriptTextView& view);

    // Runs `command` once the text is in through `position` (the line that holds it): at once when it is,
    // else after the appending steps have brought it in. A command waiting before is dropped.
    void runWithTextThrough(qsizetype position, std::function<void()> command);
    bool isWaiting() const { return waiting.has_value(); }
    // Drops the waiting command.
    void cancel() { waiting.reset(); }

    // Text was appended: runs the command once what it needs is in.
    void noteTextAppended();
    // The caret moved: unless the text was only being put in around it, the command is dropped.
    void noteCaretMoved();

private:
    struct Waiting {
        qsizetype through = 0;
        std::function<void()> command;
        // Where the caret and the anchor stood when the command was given.
        int caret = 0;
        int anchor = 0;
    };

    bool isTextIn(qsizetype through) const;

    ScriptTextView& view;
    std::optional<Waiting> waiting;
};

}
