#include "Norvelia/View/DictatedText.h"

#include "Norvelia/View/InsertedText.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QScopedValueRollback>

using namespace Kestrine;

namespace Norvelia {

namespace {

bool rangesOverlap(TextRange first, TextRange second)
{
    return first.location < second.end() && second.location < first.end();
}

}

DictatedText::DictatedText(ScriptTextView& view)
    : view(view)
{
}

std::optional<TextRange> DictatedText::replace(const QString& text, TextRange range, bool isFinal)
{
    view.commitMarkedText();
    if (view.isReadOnly() || range.location < 0 || range.length < 0
        || range.end() > view.scriptDocument()->textLength())
        return std::nullopt;
    if (isFinal && live == range) {
        // The final text of the live text: the live text goes without a step, so that the step of the
        // final text is all the history holds of it.
        put(QString(), range, false);
        range.length = 0;
    } else if (!isFinal && live && *live != range) {
        // One live text at a time: a partial text elsewhere first takes the old one away.
        const TextRange old = *live;
        if (rangesOverlap(range, old) || (old.location < range.location && range.location < old.end()))
            return std::nullopt;
        drop();
        if (range.location >= old.end())
            range.location -= old.length;
    }
    view.dismissCandidates();
    const QString clean = cleanInsertedText(text);
    put(clean, range, isFinal);
    view.selectRange(TextRange{range.location + clean.size(), 0});
    view.ensureCursorVisible();
    return TextRange{range.location, clean.size()};
}

void DictatedText::put(const QString& text, TextRange range, bool isFinal)
{
    ScriptTextDocument& document = *view.scriptDocument();
    QTextCursor cursor(&document);
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    if (isFinal) {
        view.breakUndoCoalescing();
        cursor.insertText(text);
        view.breakUndoCoalescing();
        return;
    }
    const QScopedValueRollback recording(document.undoRecording().isEnabled, false);
    const QScopedValueRollback putting(isPuttingPartial, true);
    cursor.insertText(text);
    live = text.isEmpty() ? std::nullopt : std::optional(TextRange{range.location, text.size()});
    liveText = text;
    // The pale look is painted over the text on every page, so no restyle of its line takes it away while it
    // is live.
    document.noteLiveDictationChanged(live ? &view : nullptr);
}

void DictatedText::drop()
{
    if (!live)
        return;
    put(QString(), *live, false);
    emit view.liveDictationEnded();
}

DictatedText::TrackedEdit DictatedText::track(LiveDictationEdit::Replacement edit)
{
    if (!live || isPuttingPartial)
        return TrackedEdit{std::move(edit)};
    LiveDictationEdit::TrackedEdit tracked = LiveDictationEdit::trackEdit(*live, liveText, edit);
    live = tracked.live;
    if (live)
        return TrackedEdit{std::move(tracked.recorded)};
    liveText.clear();
    return TrackedEdit{std::move(tracked.recorded), true};
}

void DictatedText::forget()
{
    liveText.clear();
    if (std::exchange(live, std::nullopt)) {
        view.scriptDocument()->noteLiveDictationChanged(nullptr);
        emit view.liveDictationEnded();
    }
}

}
