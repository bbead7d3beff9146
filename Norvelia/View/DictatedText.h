#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Norvelia/View/LiveDictationEdit.h"

#include <QString>

#include <optional>

namespace Norvelia {

class ScriptTextView;

// Dictated text in a script view. Partial text is shown paler on every view of the document, makes no undo
// step and stays live: it replaces the live text there was and moves with every edit made on either page,
// until an edit touches it, a load replaces the text or a step of the history runs. Final text is one step.
class DictatedText {
public:
    explicit DictatedText(ScriptTextView& view);

    // The live partial text; none when there is none.
    std::optional<Kestrine::TextRange> liveRange() const { return live; }
    // Puts dictated text in place of `range` (see ScriptTextView::replaceTextForDictation).
    std::optional<Kestrine::TextRange> replace(const QString& text, Kestrine::TextRange range, bool isFinal);
    // Removes the live text, as no step of the history, and reports that it ended.
    void drop();
    // An edit of the text made on either page, other than partial text going in: the live text moves with
    // it, and ends when the edit touched it. The edit at the positions of the text without the live text,
    // and whether the live text ended (which the caller reports once the edit is recorded).
    struct TrackedEdit {
        LiveDictationEdit::Replacement recorded;
        bool hasEndedLive = false;
    };
    TrackedEdit track(LiveDictationEdit::Replacement edit);
    // The text was loaded, live text and all: reports the end of live text there was.
    void forget();

private:
    void put(const QString& text, Kestrine::TextRange range, bool isFinal);

    ScriptTextView& view;
    std::optional<Kestrine::TextRange> live;
    QString liveText;
    // Partial text is being put in: that edit replaces the live text rather than moving it.
    bool isPuttingPartial = false;
};

}
