#pragma once

#include "Kestrine/Editing/TextEdit.h"
#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Document/DocumentUndoStack.h"
#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/View/CaretBlink.h"
#include "Norvelia/View/IdleWork.h"
#include "Norvelia/View/LineFlash.h"
#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ScriptStyler.h"
#include "Norvelia/View/ScriptStyleSheet.h"
#include "Norvelia/View/ScriptTextDocument.h"
#include "Norvelia/View/StylingBacklog.h"
#include "Norvelia/View/TextContainerInset.h"
#include "Norvelia/View/WritingSuggestions.h"

#include <QList>
#include <QStringList>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <optional>

class QMenu;
class QPainter;

namespace Norvelia {

class SuggestionList;

// The editing view of one manuscript. The text is plain markup with "\n" line breaks; everything the author
// sees beyond the characters is formats that the view writes from the script index the editor window hands
// it: role fonts and paragraphs, markers that are nearly invisible except on the caret's line, bold markup,
// tagged names, the plain look of notes and the monospaced code view. Restyling is incremental (only the
// lines that changed since the last index) and never reaches the text-changed signal, an undo history or
// the modified flag. What is more than one slice of styling (a load, a new mode, scale or appearance, a large
// paste) is styled where the view shows the text at once and in slices on the main thread's idle time after
// that, so that no text is ever styled in one long pass; edits made meanwhile move what still waits. Besides the text the view draws scene numbers in its margin, a placeholder while the
// text is empty and a flash over a jump target, and it can keep the caret's line at a reading height.
//
// The caret's line and focus dimming are painted by each view over the text (its extra selections), never
// written into the document, so moving the caret changes nothing there. The second page of the dual-page
// layout is a second view on the same ScriptTextDocument, marked as a secondary mirror: it never writes
// formats, and shows only its own caret's line, dimming and flash. The two pages share one layout (and the
// text's margins), so they must be given the same width. The first page owns the document: the second one
// must go first.
//
// The caret is painted by each view too, in the accent colour: Qt's own caret inverts the pixels under it,
// which shows no colour of the palette. It blinks at the desktop's rate while its view has the focus, so the
// second page shows its own caret when the author types there.
//
// Input: keys go first to the voice-key handler (while nothing is being composed), then to the completion
// list when it is open; in script mode Return, Tab, Shift+Tab and typed quick markers become single edits
// of the pure ScriptEditing transforms. Text an input method is still composing is never transformed,
// completed or restyled. Paste, drops, input-method commits and dictation come in as clean plain text. Every
// character edit is recorded as a text replacement in the undo history (QTextDocument's own is off), which
// the views of one document share with the state of the run of typing.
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

    // A view on a new empty document of its own.
    explicit ScriptTextView(QWidget* parent = nullptr);
    // A view on the document of another view, which keeps owning it.
    explicit ScriptTextView(ScriptTextDocument* sharedDocument, QWidget* parent = nullptr);

    ScriptTextDocument* scriptDocument() const { return textDocument; }

    // The text with "\n" line breaks.
    QString toRawText() const { return textDocument->toRawText(); }
    // Loads a text: not an edit. Every line break becomes "\n". In script mode the lines on screen come in
    // styled, from an index of the text (of its head only, when the text is longer than a slice: the rest
    // waits for the next index); in note mode and the code view the text waits for the next index. A text
    // longer than the longest loaded at once goes into the document a head at a time: the lines up to a
    // head's length past `shownFrom` at once, the rest in idle steps (ScriptTextDocument::loadText).
    void setRawText(const QString& text, qsizetype shownFrom = 0);
    // Appends at once what still waits of a loaded text up to the line that holds `position`.
    void showTextThrough(qsizetype position) { textDocument->appendPendingThrough(position); }
    void showWholeText() { showTextThrough(textDocument->wholeTextLength()); }
    // Selects the whole text, the part still waiting to be appended included.
    void selectWholeText();
    // A text longer than `longestAtOnce` characters loads a head of about `headLength` at a time.
    void setLoadLengths(qsizetype longestAtOnce, qsizetype headLength)
    {
        longestLoadedAtOnce = longestAtOnce;
        loadHeadLength = headLength;
    }

    const QList<ScriptEntity>& taggedEntities() const { return entities; }
    // The names to highlight; they show from the next restyle.
    void setTaggedEntities(const QList<ScriptEntity>& taggedEntities) { entities = taggedEntities; }

    bool isSourceMode() const { return sourceMode; }
    bool isNoteMode() const { return noteMode; }
    // The index whose styling the document wears.
    const std::optional<Kestrine::ScriptIndex>& styledIndex() const { return shownIndex; }
    // Script mode: the number of the line shown as the caret's line.
    std::optional<qsizetype> activeStyledLineIndex() const { return activeLine; }
    // Note mode: the range of the line shown as the caret's line.
    std::optional<Kestrine::TextRange> activeNoteLineRange() const { return activeNoteLine; }
    // What the edits since the last restyle covered.
    std::optional<Kestrine::TextRange> dirtyRange() const { return editedRange; }
    // The key being handled arrived while the input method was composing.
    bool beganKeyWithMarkedText() const { return isKeyFromMarkedText; }
    // The input method is composing text that is not yet part of the document.
    bool hasMarkedText() const;

    // A page of the dual-page layout ends its text this far above its bottom edge: the page's foot, where
    // the window puts the page's number.
    static constexpr int dualPageFootHeight = 34;

    bool isDualPagePane() const { return dualPagePane; }
    void setDualPagePane(bool isPane);
    bool isSecondaryMirror() const { return secondaryMirror; }
    void setSecondaryMirror(bool isMirror) { secondaryMirror = isMirror; }
    bool isImmersiveDimmingEnabled() const { return dimmingEnabled; }
    void setImmersiveDimmingEnabled(bool isEnabled);

    // The scale of every script font, kept within [smallestFontScale, largestFontScale]; a change of more
    // than 0.001 restyles the text and keeps the caret's line where it stood in the view.
    qreal fontScale() const { return scale; }
    void setFontScale(qreal fontScale);

    // The space between the view's edges and its text.
    TextContainerInset textContainerInset() const;

    // Restyles the text from a new index of it: only the lines that differ from the last index (the whole
    // text with `force`, after a change of mode, scale or appearance). An index of another text (its length
    // differs) is ignored, and so is every index while the input method composes.
    void applyStyledIndex(const Kestrine::ScriptIndex& index, bool isSourceMode, bool isNoteMode, bool force);
    // Shows the caret's line as the active one, after the caret moved.
    void refreshActiveLine();
    // In focus mode dims everything but the caret's paragraph (with the cue of a dialogue line); out of it
    // takes the dimming away.
    void applyImmersiveDimming();
    // Recomputes the text's margins from the view's width and mode.
    void updateTextContainerInset();
    // Scrolls so that the caret's line sits at 42 % of the visible height.
    void scrollCaretToReadingLine();
    // Scrolls so that the top of the caret's line stands `top` pixels below the top of the visible text, as
    // far as the text reaches.
    void scrollCaretLineTo(int top);
    // Briefly highlights the line that holds `position`.
    void flashLine(qsizetype position);
    const LineFlash& lineFlash() const { return flash; }

    // The rectangle the caret is painted in (viewport coordinates); empty while it is not shown (the view
    // has no focus, the caret is in its off phase, or the input method hides it).
    QRect insertionPointRect() const;
    QColor insertionPointColor() const;
    const CaretBlink& insertionPointBlink() const { return caretBlink; }

    // Styling that waits for the main thread's idle time.
    bool hasPendingStyling() const { return !backlog.isEmpty(); }
    const StylingBacklog& stylingBacklog() const { return backlog; }
    // Styles one slice of what waits, while the budget lasts: the waiting lines on screen first, then on from
    // them. The text on screen keeps its place while the lines above it change their height.
    void styleNextSlice(const SliceBudget& budget = SliceBudget::unbounded());
    // How many characters a slice styles at most (whole lines, at least one); what waits is styled at once
    // when it is no more than this.
    qsizetype stylingSliceLength() const { return sliceLength; }
    void setStylingSliceLength(qsizetype length) { sliceLength = std::max<qsizetype>(length, 1); }
    // When set, hears that a slice waits and runs it itself (styleNextSlice); otherwise the idle turns run it
    // as soon as the main thread is idle.
    std::function<void()> onStylingSliceDue;

    // Hears the range of every line restyled into the document.
    void setLineStyledObserver(ScriptStyler::LineObserver observer) { lineStyledObserver = std::move(observer); }

    // Input and editing.

    // Gets every key first while nothing is being composed; answering true consumes it (voice writing).
    std::function<bool(QKeyEvent*)> voiceKeyHandler;
    // Tag requests of the context menu: (name, kind) tags the name, (name, none) removes its tag.
    std::function<void(const QString& name, std::optional<ScriptEntityKind> kind)> onTagEntity;

    // The script's character names, offered after "@".
    const QStringList& knownCharacters() const { return characterNames; }
    void setKnownCharacters(const QStringList& names) { characterNames = names; }

    // The undo history the view records its edits into: the manuscript document's, or until one is given a
    // history of the text's own. Views on one document share it.
    DocumentUndoStack* undoStack() const { return textDocument->undoStack(); }
    void setUndoStack(DocumentUndoStack* stack) { textDocument->setUndoStack(stack); }
    // Undo and redo of the history. beforeHistoryStep runs first (voice writing commits its live text
    // there); live dictated text still left is dropped, since the history's positions do not count it.
    void undoStep();
    void redoStep();
    std::function<void()> beforeHistoryStep;
    // Ends the current run of typing, so the next edit is a step of its own, on whichever view it is made.
    void breakUndoCoalescing() { textDocument->undoRecording().isRunBroken = true; }

    // Composing: the key being handled arrived while the input method composed, or it still composes.
    bool isComposing() const { return isKeyFromMarkedText || hasMarkedText(); }

    // Replaces the edit's range and selects its selection, as one undo step; nothing when the view is read
    // only or the range does not lie in the text.
    void applyTextEdit(const Kestrine::TextEdit& edit);
    // Puts dictated text in place of `range`. Partial text (not final) is shown paler on every view of the
    // document, makes no undo step and stays live: it replaces the live text there was (a range elsewhere
    // drops that first; one overlapping it is refused) and then moves with every edit made on either page.
    // An edit that touches it, a load or a step of the history ends it (liveDictationEnded). The final text
    // is one step. The range of the inserted text, or none when nothing was replaced.
    std::optional<Kestrine::TextRange> replaceTextForDictation(const QString& text, Kestrine::TextRange range,
                                                               bool isFinal);
    // The live partial dictated text; none when there is none.
    std::optional<Kestrine::TextRange> liveDictationRange() const { return liveDictation; }
    // Takes what the input method is composing as typed.
    void commitMarkedText();
    // Editing commands on the selected lines (also in the context menu); nothing while composing.
    void toggleNote();
    void toggleBold();
    void applyLineRole(Kestrine::LineRole role);

    // Completion.
    const std::optional<WritingSuggestions>& candidate() const { return shownSuggestions; }
    SuggestionList* candidateList() const { return suggestionBox; }
    void updateCandidates();
    void dismissCandidates();
    void acceptCandidate(int index);

    // The context menu for a secondary click at `position` (viewport coordinates); the caller owns it.
    QMenu* makeContextMenu(QPoint position);

    // Applies a step of the undo history: replaces `range` by `text` and selects `selection` on the page whose
    // undo or redo runs the step (this one when none does), recording nothing.
    void replaceRecordedText(Kestrine::TextRange range, const QString& text, Kestrine::TextRange selection);

signals:
    // Characters of the text were edited (typed, pasted, committed by the input method or replaced by a
    // command): `removed` characters at `position` became `added` new ones. Never sent for a restyle or a
    // load. Every view of a document reports every edit of it.
    void charactersEdited(qsizetype position, qsizetype removed, qsizetype added);
    // The live dictated text stopped being live without a dictation call: an edit touched it (what is left
    // of it stays as ordinary text, in the history with that edit), the text was loaded, or an undo or redo
    // dropped it.
    void liveDictationEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // What a key asks of the view beyond inserting its text.
    enum class KeyCommand { none, moveUp, moveDown, newline, tab, backtab, cancel };
    static KeyCommand keyCommand(const QKeyEvent* event);
    // Handles the open completion list's keys; true when the key was used up.
    bool routeKeyToCandidates(KeyCommand command);
    // The completion offer at the caret, read from the caret's line alone.
    std::optional<WritingSuggestions> caretSuggestions() const;
    // Return, Tab and Shift+Tab as script transforms; true when one applied.
    bool applyScriptKey(KeyCommand command);
    // A typed character: a quick marker, or typing.
    void insertTypedText(QKeyEvent* event);
    // Lets Qt handle the key; what it changes is recorded as typing.
    void typeThroughQt(QKeyEvent* event);
    void recordReplacement(qsizetype position, const QString& removed, const QString& inserted);
    // Removes the live dictated text, as no step of the history, and reports that it ended.
    void dropLiveDictation();
    void putDictatedText(const QString& text, Kestrine::TextRange range, bool isFinal);
    void runHistoryStep(void (QUndoStack::*step)());
    void selectRange(Kestrine::TextRange range);
    Kestrine::TextRange selectionRange() const;
    void applyEditCommand(const std::optional<Kestrine::TextEdit>& edit);

    void setUp();
    // The looks at the current scale in the current appearance.
    const ScriptStyleSheet& scriptStyleSheet() const;
    void fontScaleDidChange(qreal oldScale);
    void applyAppearance();
    void restyleEverything();
    // Styles what waits up to `budget` characters, from `from` on; true when something was styled.
    bool styleWaiting(qsizetype from, qsizetype characters, const SliceBudget& budget = SliceBudget::unbounded());
    // The first waiting part from `position` on (or from the start) that is in the document yet, cut at its
    // end: the text still to be appended waits for its looks until it is there.
    std::optional<Kestrine::TextRange> nextStyleable(qsizetype position) const;
    // Styles the whole lines of one stretch of what waits, at most `budget` characters of them, and returns
    // the range styled.
    Kestrine::TextRange styleStretch(ScriptStyler& styler, Kestrine::TextRange stretch, qsizetype budget);
    // Styles all that waits when it is no more than a slice, otherwise the lines on screen, and asks for a
    // slice for the rest.
    void styleDueNow();
    void scheduleSlice();
    // The position of the first character on screen.
    qsizetype firstVisiblePosition() const;
    void noteCharactersEdited(qsizetype position, qsizetype removed, qsizetype added);
    void noteTextLoaded();
    void noteTextAppended(qsizetype position, qsizetype added);
    void noteCaretMoved();
    // Puts the looks of the caret's line and of focus dimming on the view.
    void refreshOverlays();
    void setTypingFormat(const QTextCharFormat& format);
    // The role whose look typing takes: that of the caret's line, an action for a blank line or none.
    Kestrine::LineRole typingRole(const Kestrine::ScriptIndex& index) const;
    bool isIndexOfText(const Kestrine::ScriptIndex& index) const;
    qsizetype caretPosition() const;
    // A line of megabytes is laid out in pieces: lays it out through the caret when the caret is in it; true
    // when that added lines, so that Qt placed the caret before they were there.
    bool layOutThroughCaret() const;
    // Shows the caret solid and blinking again after a move or an edit, while the view has the focus.
    void restartInsertionPoint();
    // Repaints where the caret was and where it is now.
    void refreshInsertionPoint();
    void paintInsertionPoint(QPainter& painter, const QRegion& dirty);
    // Blocks were laid out higher or lower than their estimate: scrolls by the changes above the shown text
    // so that it stays where it is, and paints again what moved on the screen below a change within it.
    void keepTextInPlace(const QList<ScriptDocumentLayout::HeightChange>& changes);
    // Scrolls down by `delta` pixels, carrying the part of a pixel a scroll bar cannot take to the next call.
    void scrollTextBy(qreal delta);

    ScriptTextDocument* textDocument = nullptr;
    QList<ScriptEntity> entities;
    bool sourceMode = false;
    bool noteMode = false;
    std::optional<Kestrine::ScriptIndex> shownIndex;
    std::optional<qsizetype> activeLine;
    std::optional<Kestrine::TextRange> activeNoteLine;
    std::optional<Kestrine::TextRange> editedRange;
    std::optional<Kestrine::TextRange> dimmingFocus;
    bool isKeyFromMarkedText = false;
    bool isAdjustingInset = false;
    // While the text is loaded, the caret stands at its end for a moment and the margins are not yet set:
    // nothing is laid out for it.
    bool isLoadingText = false;
    bool dualPagePane = false;
    bool secondaryMirror = false;
    bool dimmingEnabled = false;
    // A full restyle was asked for (new scale or appearance) while the index did not fit the text.
    bool isFullRestyleDue = false;
    qreal scale = 1.0;
    mutable std::optional<ScriptStyleSheet> looks;
    LineFlash flash;
    // The part of a pixel scrollTextBy could not scroll yet.
    qreal unscrolledShift = 0;
    CaretBlink caretBlink;
    // Where the caret was last asked to be painted.
    QRect shownInsertionPoint;
    bool isInsertionPointHiddenByInputMethod = false;
    ScriptStyler::LineObserver lineStyledObserver;
    StylingBacklog backlog;
    qsizetype sliceLength = 16384;
    // A slice asks for the next itself (scheduleSlice), so that the hook hears of it too.
    IdleWork stylingSteps{[this](const SliceBudget& budget) {
        styleNextSlice(budget);
        return false;
    }};
    // A text up to this long loads in one step, within about half a second; the head of a longer one is
    // in the view within a tenth of one.
    qsizetype longestLoadedAtOnce = 1 << 20;
    qsizetype loadHeadLength = 1 << 18;

    QStringList characterNames;
    bool isPastingPlainText = false;
    // The partial dictated text on screen, which no undo step knows of, and its characters.
    std::optional<Kestrine::TextRange> liveDictation;
    QString liveDictationText;
    // Partial dictated text is being put in: that edit replaces the live text rather than moving it.
    bool isPuttingPartialDictation = false;
    std::optional<WritingSuggestions> shownSuggestions;
    SuggestionList* suggestionBox = nullptr;
};

}
