#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Norvelia/Document/DocumentUndoStack.h"
#include "Norvelia/View/IdleWork.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace Norvelia {

class ScriptTextView;

// The text of a manuscript as the script views hold it: lines separated by "\n" alone, and no undo history
// of its own (the manuscript document keeps one of text replacements). Qt reports a change of formats as a
// change of contents; this document reports the edits of its characters on their own, so that restyling
// never comes back as an edit. Views on one document share its text, formats, undo history and run of
// typing; each keeps its own caret, active line, dimming and flash.
//
// A long text is loaded a head at a time: the head goes into the document at once, the rest waits and is
// appended in slices on the main thread's idle time. Whoever reads the whole text (toRawText) gets the
// waiting rest too, so nothing that reads, saves or indexes the text ever sees less than was loaded.
class ScriptTextDocument : public QTextDocument {
    Q_OBJECT

public:
    // Format changes made while a batch lives: one edit block, so the text is laid out once; no signal of
    // the document (views and Qt's own text control see no change of contents); the modified flag as it
    // was before.
    class FormatBatch {
    public:
        explicit FormatBatch(ScriptTextDocument& document);
        ~FormatBatch();
        FormatBatch(const FormatBatch&) = delete;
        FormatBatch& operator=(const FormatBatch&) = delete;

        QTextCursor& cursor() { return editCursor; }
        ScriptTextDocument& scriptDocument() { return document; }

    private:
        ScriptTextDocument& document;
        QSignalBlocker blocker;
        bool wasModified;
        // The document's copy of its text was current when the batch began.
        bool wasTextCurrent = false;
        QTextCursor editCursor;
    };

    // How the edit being made goes into the undo history. The views of the document share it, so that typing
    // coalesces the same way on either page and a caret move on either page ends the run.
    struct UndoRecording {
        // Off while a step of the history or partial dictated text is being put in.
        bool isEnabled = true;
        // The edit being made is typing, which joins the run before it.
        bool isTyping = false;
        // The next edit starts a step of its own.
        bool isRunBroken = true;
        // The page on which the author asked for the step of the history being put in: the step's
        // selection goes there, whichever page recorded the edit.
        ScriptTextView* steppingView = nullptr;
    };

    // A document whose background work (appending a long text, its layout) runs in `turns`.
    explicit ScriptTextDocument(IdleTurns& turns, QObject* parent = nullptr);

    IdleTurns& idleTurns() const { return turns; }
    // Replaces the idle turns as the scheduler of the appending steps, each timed on `clock`.
    void setIdleScheduler(IdleWork::Scheduler scheduler, const Clock& clock);
    // At most about this many characters of the waiting text are appended in one idle step (whole lines).
    void setAppendSliceLength(qsizetype length) { appendSliceLength = std::max<qsizetype>(length, 1); }

    UndoRecording& undoRecording() { return recording; }

    // The undo history the views record the edits into: the manuscript document's, or until one is given a
    // history of the text's own.
    DocumentUndoStack* undoStack() const { return history; }
    void setUndoStack(DocumentUndoStack* stack) { history = stack ? stack : &ownHistory; }

    // The text with "\n" between lines, where Qt keeps U+2029. Typing asks for it on every key, so it comes
    // from the copy kept for the undo history while no change has been made since that copy was brought up
    // to date. That copy is then shared: in the idle turns after the events waiting, a part per turn, it is
    // copied into one of the document's own, so that the next key edits it in place rather than copying a
    // long text at once. A key that comes before the copy is done finishes it.
    QString toRawText() const;

    // The number of characters of the text in the document.
    qsizetype textLength() const { return characterCount() - 1; }
    // The number of characters of the whole text: those in the document and those still waiting.
    qsizetype wholeTextLength() const { return textLength() + pendingLength; }
    // Part of a loaded text still waits to be appended.
    bool hasPendingText() const { return pendingLength > 0; }
    // A load or an append is putting text into the document: what changes meanwhile is no edit.
    bool isTakingInText() const { return isLoading; }

    // The text of a range that lies within one line.
    QString lineText(Kestrine::TextRange range) const;

    // The line that holds `position`, its line break included.
    Kestrine::TextRange lineRangeAt(qsizetype position) const;

    // The space around the text: `horizontal` at the left and the right, `vertical` above and below. The
    // views lay the text out again as after a change of width, a bit at a time; no signal is sent and the
    // modified flag stays as it was.
    void setTextMargins(qreal horizontal, qreal vertical);
    qreal horizontalTextMargin() const;
    qreal verticalTextMargin() const;

    // Partial dictated text lives in the view it was dictated into, and every view of the document shows it
    // pale. That view reports here whenever its live text comes, is replaced or goes (with `view` none when
    // it went); an edit that only moves it needs no report, since the overlays move with the text.
    void noteLiveDictationChanged(ScriptTextView* view);
    // The view that holds the live dictated text; none when there is none.
    ScriptTextView* liveDictationView() const;

    // Replaces the whole text by what `fill` inserts through the cursor, each "\n" breaking a line. This is a
    // load, not an edit: the text is laid out again a bit at a time, as after setPlainText, and the document
    // counts as unmodified. `pendingText`, which starts with a line break, is the rest of the text: it is
    // appended in `format` in idle steps, a line break at a time, without an edit or an undo step.
    void loadText(const std::function<void(QTextCursor&)>& fill, const QString& pendingText = {},
                  const QTextCharFormat& format = {});
    // Loads `lines` (with "\n" line breaks only) in `format`. A text longer than the longest loaded at once
    // goes in a head at a time: the lines up to a head's length past `shownFrom` at once, the rest in idle
    // steps.
    void loadLines(const QString& lines, const QTextCharFormat& format, qsizetype shownFrom = 0);
    // A load of a text `length` characters long, shown from `position`, puts the text through there in at
    // once: it is short enough to load whole, or the position lies near enough to its top.
    bool isLoadedAtOnceThrough(qsizetype position, qsizetype length) const
    {
        return length <= longestLoadedAtOnce || position <= longestLoadedAtOnce;
    }
    // A text longer than `longestAtOnce` characters loads a head of about `headLength` at a time.
    void setLoadLengths(qsizetype longestAtOnce, qsizetype headLength)
    {
        longestLoadedAtOnce = longestAtOnce;
        loadHeadLength = headLength;
    }
    // The text with every character Qt would take as a line break turned into "\n".
    static QString withPlainLineBreaks(const QString& text);
    // Appends the waiting text up to the end of the line that holds `position` of the whole text (all of it
    // when it is past the end) at once.
    void appendPendingThrough(qsizetype position);
    // Appends the next slice of the waiting text, a few lines at a time while the budget lasts; true while
    // some still waits.
    bool appendPendingSlice(const SliceBudget& budget = SliceBudget::unbounded());
    // Someone waits for the waiting text up to the line that holds `position`: until it is in, each
    // appending slice goes on for a longer while (hurriedSliceLength, bounded all the same), so that it
    // comes within seconds rather than at the pace of the idle turns. A load ends the hurry.
    void hurryAppendingThrough(qsizetype position);

    // How long an appending slice may go on while someone waits: keys and paints still come between.
    static constexpr std::chrono::milliseconds hurriedSliceLength{20};

signals:
    // `removed` characters at `position` were replaced by `added` new ones: typing, pasting, a committed
    // input-method text or a programmatic edit. Never sent for a change of formats, a load, or a report of
    // Qt's that changed no character (as for text an input method is still composing).
    void charactersEdited(qsizetype position, qsizetype removed, qsizetype added);
    // The same edit with its texts (line breaks as "\n"), sent just before charactersEdited: what the undo
    // history records.
    void textReplaced(qsizetype position, const QString& removedText, const QString& insertedText);
    // loadText replaced the whole text.
    void textLoaded();
    // The live dictated text came, was replaced or went: the views paint it anew.
    void liveDictationChanged();
    // `added` characters of the waiting text were appended at `position`, the document's end before.
    void textAppended(qsizetype position, qsizetype added);

private:
    void noteContentsChange(qsizetype position, qsizetype removed, qsizetype added);
    // The text from the characters at `position` up to `end`, line breaks as "\n".
    QString rawTextBetween(qsizetype position, qsizetype end) const;
    // The text read from Qt's fragments, line breaks as "\n".
    QString convertedRawText() const;
    void scheduleUnsharing() const;
    // The copy of the text is shared, or too short of room for what is typed next.
    bool isUnsharingDue() const;
    // Copies the next part of the shared text while the budget lasts; true while some remains.
    bool unshareSlice(const SliceBudget& budget) const;
    // Copies the rest at once, before an edit.
    void finishUnsharing() const;
    // A copy of the text that nobody holds any more, emptied, with room for `capacity` characters; an
    // empty text when there is none.
    QString takeSpareText(qsizetype capacity) const;
    void scheduleAppend();

    bool isLoading = false;
    // The whole text as it was after the last edit, the waiting text at its end: Qt reports an edit after
    // making it, and the removed characters are read from here.
    mutable QString previousText;
    // The document's own copy of previousText being made, while previousText is shared.
    mutable QString unsharedText;
    // Whole-text copies of a long text that were handed out, kept to be filled again (see scheduleUnsharing).
    mutable QList<QString> spareTexts;
    // How many characters at the end of previousText wait to be appended.
    qsizetype pendingLength = 0;
    // The end of the text someone waits for; the appending is hurried while the document ends before it.
    qsizetype hurriedThrough = 0;
    QTextCharFormat pendingFormat;
    qsizetype appendSliceLength = 1 << 16;
    // A text up to this long loads in one step, within about half a second; the head of a longer one is
    // in the view within a tenth of one.
    qsizetype longestLoadedAtOnce = 1 << 20;
    qsizetype loadHeadLength = 1 << 18;
    IdleTurns& turns;
    IdleWork appending;
    mutable IdleWork unsharing;
    // The document's revision when previousText last matched the text; Qt counts a new revision as soon as
    // an edit starts, so a copy of an older revision is never handed out.
    int previousTextRevision = -1;
    UndoRecording recording;
    DocumentUndoStack ownHistory;
    QPointer<DocumentUndoStack> history{&ownHistory};
    QPointer<ScriptTextView> dictatingView;
};

}
