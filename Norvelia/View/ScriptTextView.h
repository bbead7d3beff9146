#pragma once

#include "Kestrine/Editing/TextEdit.h"
#include "Kestrine/Editing/TextReplacements.h"
#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Document/DocumentUndoStack.h"
#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/View/DictatedText.h"
#include "Norvelia/View/IdleWork.h"
#include "Norvelia/View/InsertionPoint.h"
#include "Norvelia/View/LineHighlights.h"
#include "Norvelia/View/ScriptCompletion.h"
#include "Norvelia/View/ScriptKeyInput.h"
#include "Norvelia/View/ScriptStyler.h"
#include "Norvelia/View/ScriptStyleSheet.h"
#include "Norvelia/View/ScriptTextDocument.h"
#include "Norvelia/View/ScriptViewDrawing.h"
#include "Norvelia/View/ScriptViewEditing.h"
#include "Norvelia/View/ScriptViewLooks.h"
#include "Norvelia/View/ScriptViewScrolling.h"
#include "Norvelia/View/ScriptViewStyling.h"
#include "Norvelia/View/TextContainerInset.h"
#include "Norvelia/View/WaitingCommand.h"

#include <QList>
#include <QStringList>
#include <QTextEdit>

#include <functional>
#include <optional>

class QMenu;

namespace Norvelia {

// The editing view of one manuscript. The text is plain markup with "\n" line breaks; everything the author
// sees beyond the characters is formats that the view writes from the script index the editor window hands
// it (ScriptViewStyling), which never reach the text-changed signal, an undo history or the modified flag.
// The view composes its parts: keys, input methods and paste (ScriptKeyInput), completion
// (ScriptCompletion), dictated text (DictatedText), edits and the undo history (ScriptViewEditing; Qt's own
// is off), the caret's line and focus dimming painted over the text (LineHighlights), its own caret in the
// accent colour (InsertionPoint), scene numbers, placeholder and flash (ScriptViewDrawing), and where the
// text stands on screen (ScriptViewScrolling).
//
// The second page of the dual-page layout is a second view on the same ScriptTextDocument, marked as a
// secondary mirror: it never writes formats, and shows only its own caret, caret's line, dimming and flash.
// The two pages share one layout (and the text's margins), so they must be given the same width. The first
// page owns the document: the second one must go first.
//
// A QTextEdit, not a QPlainTextEdit (whose layout ignores alignment, indents and line spacing), styled
// through the document rather than a QSyntaxHighlighter (which cannot set paragraph formats). Main thread
// only.
class ScriptTextView : public QTextEdit {
    Q_OBJECT

public:
    // The smallest and largest font scale.
    static constexpr qreal smallestFontScale = 0.85;
    static constexpr qreal largestFontScale = 1.45;

    // A view on a new empty document of its own, whose background work (appending, layout, styling) runs in
    // `turns`.
    explicit ScriptTextView(IdleTurns& turns, QWidget* parent = nullptr);
    // A view on the document of another view, which keeps owning it; its work runs in the document's turns.
    explicit ScriptTextView(ScriptTextDocument* sharedDocument, QWidget* parent = nullptr);

    ScriptTextDocument* scriptDocument() const { return textDocument; }

    // The text with "\n" line breaks.
    QString toRawText() const { return textDocument->toRawText(); }
    // Loads a text: not an edit. Every line break becomes "\n". In script mode the lines on screen come in
    // styled, from an index of the text (of its head only, when the text is longer than a slice: the rest
    // waits for the next index); in note mode and the code view the text waits for the next index. A long
    // text goes into the document a head at a time (ScriptTextDocument::loadLines).
    void setRawText(const QString& text, qsizetype shownFrom = 0);
    // Appends at once what still waits of a loaded text up to the line that holds `position`.
    void showTextThrough(qsizetype position) { textDocument->appendPendingThrough(position); }
    // Runs `command` once the text through `position` is in: at once when it is, else once the appending,
    // hurried meanwhile in steps bounded in time, has brought it in. The author's next key, click or caret
    // move, an edit or a load drops it (WaitingCommand).
    void runWithTextThrough(qsizetype position, std::function<void()> command)
    {
        waitingCommand.runWithTextThrough(position, std::move(command));
    }
    void runWithWholeText(std::function<void()> command)
    {
        runWithTextThrough(textDocument->wholeTextLength(), std::move(command));
    }
    // A command waits for text still to be appended.
    bool isCommandWaiting() const { return waitingCommand.isWaiting(); }
    // Selects the whole text, the part still waiting to be appended included, once it is in.
    void selectWholeText();
    // A text longer than `longestAtOnce` characters loads a head of about `headLength` at a time.
    void setLoadLengths(qsizetype longestAtOnce, qsizetype headLength)
    {
        textDocument->setLoadLengths(longestAtOnce, headLength);
    }

    const QList<ScriptEntity>& taggedEntities() const { return entities; }
    // The names to highlight; they show from the next restyle.
    void setTaggedEntities(const QList<ScriptEntity>& taggedEntities) { entities = taggedEntities; }

    bool isSourceMode() const { return sourceMode; }
    bool isNoteMode() const { return noteMode; }
    // The index whose styling the document wears.
    const std::optional<Kestrine::ScriptIndex>& styledIndex() const { return shownIndex; }
    // The styled index is one of the text as it stands.
    bool isStyledIndexCurrent() const { return shownIndex && isIndexOfText(*shownIndex); }
    // Script mode: the number of the line shown as the caret's line.
    std::optional<qsizetype> activeStyledLineIndex() const { return highlights.activeLine(); }
    // Note mode: the range of the line shown as the caret's line.
    std::optional<Kestrine::TextRange> activeNoteLineRange() const { return highlights.activeNoteLine(); }
    // What the edits since the last restyle covered.
    std::optional<Kestrine::TextRange> dirtyRange() const { return editedRange; }
    // The key being handled arrived while the input method was composing.
    bool beganKeyWithMarkedText() const { return keyInput.isKeyFromMarkedText(); }
    // The input method is composing text that is not yet part of the document.
    bool hasMarkedText() const { return keyInput.hasMarkedText(); }
    // The looks at the current scale in the appearance the view's palette shows.
    const ScriptStyleSheet& scriptStyleSheet() const { return looks.styleSheet(); }

    // A page of the dual-page layout ends its text this far above its bottom edge: the page's foot, where
    // the window puts the page's number.
    static constexpr int dualPageFootHeight = 34;

    bool isDualPagePane() const { return dualPagePane; }
    void setDualPagePane(bool isPane);
    bool isSecondaryMirror() const { return secondaryMirror; }
    void setSecondaryMirror(bool isMirror) { secondaryMirror = isMirror; }
    bool isImmersiveDimmingEnabled() const { return highlights.isDimmingEnabled(); }
    void setImmersiveDimmingEnabled(bool isEnabled) { highlights.setDimmingEnabled(isEnabled); }

    // The scale of every script font, kept within [smallestFontScale, largestFontScale]; a change of more
    // than 0.001 restyles the text and keeps the caret's line where it stood in the view.
    qreal fontScale() const { return looks.fontScale(); }
    void setFontScale(qreal fontScale) { looks.setFontScale(fontScale); }

    // The space between the view's edges and its text.
    TextContainerInset textContainerInset() const;

    // Restyles the text from a new index of it: only the lines that differ from the last index (the whole
    // text with `force`, after a change of mode, scale or appearance). An index of another text (its length
    // differs) is ignored, and so is every index while the input method composes.
    void applyStyledIndex(const Kestrine::ScriptIndex& index, bool isSourceMode, bool isNoteMode, bool force)
    {
        styling.applyIndex(index, isSourceMode, isNoteMode, force);
    }
    // Shows the caret's line as the active one, after the caret moved.
    void refreshActiveLine() { highlights.refreshActiveLine(); }
    // In focus mode dims everything but the caret's paragraph (with the cue of a dialogue line); out of it
    // takes the dimming away.
    void applyImmersiveDimming() { highlights.applyDimming(); }
    // Recomputes the text's margins from the view's width and mode.
    void updateTextContainerInset();
    // Scrolls so that the caret's line sits at 42 % of the visible height.
    void scrollCaretToReadingLine() { scrolling.scrollCaretToReadingLine(); }
    // Scrolls so that the top of the caret's line stands `top` pixels below the top of the visible text, as
    // far as the text reaches.
    void scrollCaretLineTo(int top) { scrolling.scrollCaretLineTo(top); }
    // Scrolls as scrollCaretLineTo does and holds the caret's line there while the heights of the text
    // settle, until the author scrolls, moves the caret or edits.
    void holdCaretLineAt(int top) { scrolling.holdCaretLineAt(top); }
    // Briefly highlights the line that holds `position`.
    void flashLine(qsizetype position) { drawing.flashLine(position); }
    const LineFlash& lineFlash() const { return drawing.lineFlash(); }

    // The rectangle the caret is painted in (viewport coordinates); empty while it is not shown.
    QRect insertionPointRect() const { return insertionPoint.rect(); }
    QColor insertionPointColor() const { return insertionPoint.color(); }
    const CaretBlink& insertionPointBlink() const { return insertionPoint.blink(); }

    // Styling that waits for the main thread's idle time.
    bool hasPendingStyling() const { return !styling.backlog().isEmpty(); }
    const StylingBacklog& stylingBacklog() const { return styling.backlog(); }
    // Styles one slice of what waits, while the budget lasts: the waiting lines on screen first, then on from
    // them. The text on screen keeps its place while the lines above it change their height.
    void styleNextSlice(const SliceBudget& budget = SliceBudget::unbounded()) { styling.styleNextSlice(budget); }
    // How many characters a slice styles at most (whole lines, at least one); what waits is styled at once
    // when it is no more than this.
    void setStylingSliceLength(qsizetype length) { styling.setSliceLength(length); }

    // Input and editing.

    // Gets every key first while nothing is being composed; answering true consumes it (voice writing).
    std::function<bool(QKeyEvent*)> voiceKeyHandler;

    // The script's character names, offered after "@".
    const QStringList& knownCharacters() const { return characterNames; }
    void setKnownCharacters(const QStringList& names) { characterNames = names; }

    // The undo history the view records its edits into: the manuscript document's, or until one is given a
    // history of the text's own. Views on one document share it.
    DocumentUndoStack* undoStack() const { return textDocument->undoStack(); }
    void setUndoStack(DocumentUndoStack* stack) { textDocument->setUndoStack(stack); }
    // Undo and redo of the history (aboutToStepHistory first); live dictated text still left is dropped,
    // since the history's positions do not count it.
    void undoStep() { editing.runStep(&QUndoStack::undo); }
    void redoStep() { editing.runStep(&QUndoStack::redo); }
    // Ends the current run of typing, so the next edit is a step of its own, on whichever view it is made.
    void breakUndoCoalescing() { textDocument->undoRecording().isRunBroken = true; }

    // Composing: the key being handled arrived while the input method composed, or it still composes.
    bool isComposing() const { return keyInput.isKeyFromMarkedText() || hasMarkedText(); }

    // The caret's position and the selected range; selectRange clamps the range to the text.
    qsizetype caretPosition() const { return textCursor().position(); }
    Kestrine::TextRange selectionRange() const;
    void selectRange(Kestrine::TextRange range);

    // Replaces the edit's range and selects its selection, as one undo step; nothing when the view is read
    // only or the range does not lie in the text.
    void applyTextEdit(const Kestrine::TextEdit& edit) { editing.apply(edit); }
    // Makes the text `text` (any line breaks) by replacing the lines that differ, as one undo step; the
    // selection keeps its place in what stays. Differences of megabytes go in as a load does, a head at a
    // time: from the caret's line, which stays where it stood on screen, when that lies near enough to the
    // top to be loaded at once; else from the first difference, and the caret goes back to its place once the
    // text through it is in, unless the author acts first. False, with nothing changed, when the view is
    // read only.
    bool replaceWholeTextAsEdit(const QString& text) { return editing.replaceWholeText(text); }
    // Puts dictated text in place of `range`. Partial text (not final) is shown paler on every view of the
    // document, makes no undo step and stays live: it replaces the live text there was (a range elsewhere
    // drops that first; one overlapping it is refused) and then moves with every edit made on either page.
    // An edit that touches it, a load or a step of the history ends it (liveDictationEnded). The final text
    // is one step. The range of the inserted text, or none when nothing was replaced.
    std::optional<Kestrine::TextRange> replaceTextForDictation(const QString& text, Kestrine::TextRange range,
                                                               bool isFinal)
    {
        return dictation.replace(text, range, isFinal);
    }
    // The live partial dictated text; none when there is none.
    std::optional<Kestrine::TextRange> liveDictationRange() const { return dictation.liveRange(); }
    // Takes what the input method is composing as typed.
    void commitMarkedText() { keyInput.commitMarkedText(); }
    // Editing commands on the selected lines (also in the context menu); nothing while composing.
    void toggleNote() { editing.toggleNote(); }
    void toggleBold() { editing.toggleBold(); }
    void applyLineRole(Kestrine::LineRole role) { editing.applyLineRole(role); }

    // Completion.
    const std::optional<WritingSuggestions>& candidate() const { return completion.suggestions(); }
    SuggestionList* candidateList() const { return completion.list(); }
    void updateCandidates() { completion.update(); }
    void dismissCandidates() { completion.dismiss(); }
    void acceptCandidate(int index) { completion.accept(index); }

    // The context menu for a secondary click at `position` (viewport coordinates); the caller owns it.
    QMenu* makeContextMenu(QPoint position);

    // Applies a step of the undo history: replaces `range` by `text` and selects `selection` on the page whose
    // undo or redo runs the step (this one when none does), recording nothing. A step of megabytes, or one
    // that reaches into text still waiting, loads the text as replaceWholeTextAsEdit does, and is reported as
    // an edit all the same (charactersEdited).
    void replaceRecordedText(Kestrine::TextRange range, const QString& text, Kestrine::TextRange selection)
    {
        editing.replaceRecorded(range, text, selection);
    }
    // The same for a step of several replacements made together: the caret and the selection on that page
    // follow the text, staying where the author has them.
    void replaceRecordedTexts(const Kestrine::TextReplacements& replacements)
    {
        editing.replaceRecorded(replacements);
    }

signals:
    // Characters of the text were edited (typed, pasted, committed by the input method or replaced by a
    // command): `removed` characters at `position` became `added` new ones. Never sent for a restyle or a
    // load, but for the load that makes a long step of the undo history. Every view of a document reports
    // every edit of it; replacements made together, as one step, the page that makes them reports as one
    // edit from the first change to the end of the last.
    void charactersEdited(qsizetype position, qsizetype removed, qsizetype added);
    // The live dictated text stopped being live without a dictation call: an edit touched it (what is left
    // of it stays as ordinary text, in the history with that edit), the text was loaded, or an undo or redo
    // dropped it.
    void liveDictationEnded();
    // Tag requests of the context menu: (name, kind) tags the name, (name, none) removes its tag.
    void onTagEntity(const QString& name, std::optional<ScriptEntityKind> kind);
    // An undo or redo of the history is about to run (voice writing commits its live text here).
    void aboutToStepHistory();
    // A slice of styling waits. While this is heard, the listener runs the slices (styleNextSlice); else the
    // idle turns run them as soon as the main thread is idle.
    void stylingSliceDue();
    // A line was restyled into the document: its range.
    void lineStyled(Kestrine::TextRange range);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override { keyInput.keyPress(event); }
    void inputMethodEvent(QInputMethodEvent* event) override { keyInput.inputMethod(event); }
    // The selected text, read only when someone asks for it (SelectionMimeData).
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override { keyInput.paste(source); }
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class InsertionPoint;
    friend class ScriptKeyInput;
    friend class ScriptViewEditing;
    friend class ScriptViewLooks;
    friend class ScriptViewScrolling;
    friend class ScriptViewStyling;

    void setUp();
    void noteCharactersEdited(qsizetype position, qsizetype removed, qsizetype added);
    void noteTextLoaded();
    void noteCaretMoved();
    void setTypingFormat(const QTextCharFormat& format);
    bool isIndexOfText(const Kestrine::ScriptIndex& index) const;
    // Who hears of each line styled: the lineStyled signal while it is heard.
    ScriptStyler::LineObserver lineObserver() const;
    // A line of megabytes is laid out in pieces: lays it out through the caret when the caret is in it; true
    // when that added lines, so that Qt placed the caret before they were there.
    bool layOutThroughCaret() const;

    ScriptTextDocument* textDocument = nullptr;
    QList<ScriptEntity> entities;
    bool sourceMode = false;
    bool noteMode = false;
    std::optional<Kestrine::ScriptIndex> shownIndex;
    std::optional<Kestrine::TextRange> editedRange;
    bool isAdjustingInset = false;
    // While the text is loaded, the caret stands at its end for a moment and the margins are not yet set:
    // nothing is laid out for it.
    bool isLoadingText = false;
    // Replacements made together are reported as one edit once all are made: each report has the window
    // read the whole text.
    bool isEditReportHeld = false;
    bool dualPagePane = false;
    bool secondaryMirror = false;
    QStringList characterNames;

    ScriptKeyInput keyInput{*this};
    ScriptCompletion completion{*this};
    DictatedText dictation{*this};
    ScriptViewEditing editing{*this};
    LineHighlights highlights{*this};
    // The caret blinks and the flash fades on the clock of the document's idle turns.
    InsertionPoint insertionPoint{*this, textDocument->idleTurns().clock()};
    ScriptViewScrolling scrolling{*this};
    ScriptViewLooks looks{*this};
    ScriptViewDrawing drawing{*this, textDocument->idleTurns().clock()};
    ScriptViewStyling styling;
    WaitingCommand waitingCommand{*this};
};

}
