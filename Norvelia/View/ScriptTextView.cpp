/*
 * Joins a Qt text edit to a script document and passes what happens to either on to the view's
 * parts. Both constructors end in setUp, which attaches the document before connecting its
 * signals. An edit first reaches the undo recording with its texts, then the bookkeeping of dirty
 * range and waiting styling; a load resets that state, and text appended later asks for styling
 * again. The remaining overrides let Qt handle painting, focus, scrolling and clicks, and bring
 * the view's own caret, suggestions and waiting command into line with them.
 */
#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/View/RestyleSpan.h"
#include "Norvelia/View/ScriptContextMenu.h"
#include "Norvelia/View/ScriptLineLooks.h"
#include "Norvelia/View/SelectionMimeData.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

// The document becomes a child of the view and goes with it. In the class, textDocument stands
// before insertionPoint and drawing, whose initializers read its idle turns; members are
// initialized in declaration order, so it must stay ahead of them.
ScriptTextView::ScriptTextView(IdleTurns& turns, QWidget* parent)
    : QTextEdit(parent)
    , textDocument(new ScriptTextDocument(turns, this))
    , styling(*this, turns)
{
    setUp();
}

// The document keeps its owner and must outlive this view. It is dereferenced at once for its idle
// turns, so it may not be null.
ScriptTextView::ScriptTextView(ScriptTextDocument* sharedDocument, QWidget* parent)
    : QTextEdit(parent)
    , textDocument(sharedDocument)
    , styling(*this, sharedDocument->idleTurns())
{
    setUp();
}

void ScriptTextView::setUp()
{
    setDocument(textDocument);
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    setAccessibleName(u"剧本正文"_s);
    setObjectName(u"script.editor"_s);
    // The view paints its caret itself.
    setCursorWidth(0);
    setFont(scriptStyleSheet().roleStyle(LineRole::action).font());
    looks.applyAppearance();
    setTypingFormat(scriptStyleSheet().roleStyle(LineRole::action).character);

    // Each view of a shared document makes this connection, so record is called once per view for
    // the same edit.
    connect(textDocument, &ScriptTextDocument::textReplaced, this,
            [this](qsizetype position, const QString& removed, const QString& inserted) {
                editing.record(position, removed, inserted);
            });
    connect(textDocument, &ScriptTextDocument::charactersEdited, this, &ScriptTextView::noteCharactersEdited);
    connect(textDocument, &ScriptTextDocument::textLoaded, this, &ScriptTextView::noteTextLoaded);
    connect(textDocument, &ScriptTextDocument::liveDictationChanged, this, [this] { highlights.refresh(); });
    connect(textDocument, &ScriptTextDocument::textAppended, this, [this](qsizetype position, qsizetype added) {
        // Text inserted at a cursor's position pushes the cursor on: with 300 characters appended
        // at 1000, a caret standing at 1000 would go to 1300.
        scrolling.keepCaretThroughAppend(position, added);
        // The lines appended have waited for their looks since the load.
        styling.scheduleSlice();
        // Told last, so that a command able to run now comes after the caret and the styling were
        // seen to.
        waitingCommand.noteTextAppended();
    });
    // Slots run in the order they were connected: a caret move is laid out and highlighted first,
    // then restarts the blink, and only then reaches the waiting command.
    connect(this, &QTextEdit::cursorPositionChanged, this, &ScriptTextView::noteCaretMoved);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { insertionPoint.restart(); });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { waitingCommand.noteCaretMoved(); });
    if (auto* layout = qobject_cast<ScriptDocumentLayout*>(textDocument->documentLayout())) {
        connect(layout, &ScriptDocumentLayout::heightsChanged, this,
                [this](const QList<ScriptDocumentLayout::HeightChange>& changes) {
                    scrolling.keepTextInPlace(changes);
                    scrolling.scheduleFollowHeldCaretLine();
                });
        connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { scrolling.scheduleFollowHeldCaretLine(); });
    }
    // Whatever the author does to the caret, the text or the scroll bar ends a hold of the caret's line.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { scrolling.releaseCaretLine(); });
    // actionTriggered, unlike valueChanged, is not sent by setValue, so setting the bar's value
    // from code does not end the hold.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { scrolling.releaseCaretLine(); });
    updateTextContainerInset();
}

void ScriptTextView::selectWholeText()
{
    // selectAll covers just the characters in the document. With 1000 in and 500 waiting, the
    // command is held until 1500 are in.
    runWithWholeText([this] { selectAll(); });
}

void ScriptTextView::setRawText(const QString& text, qsizetype shownFrom)
{
    const QString lines = ScriptTextDocument::withPlainLineBreaks(text);
    // Loaded plain, the text costs what setPlainText costs; its looks follow, those on screen first.
    const QTextCharFormat plain = ScriptLineLooks::plainCharacters(scriptStyleSheet(), sourceMode, noteMode);
    // What waits there is placed by positions in the old text, which mean nothing in the new one.
    styling.backlog().clear();
    {
        // Covers the load alone: the flag is back to its former value before the styling below
        // starts.
        const QScopedValueRollback loading(isLoadingText, true);
        textDocument->loadLines(lines, plain, shownFrom);
    }
    styling.styleLoadedText(lines, plain);
}

void ScriptTextView::setDualPagePane(bool isPane)
{
    if (dualPagePane == isPane)
        return;
    dualPagePane = isPane;
    setViewportMargins(0, 0, 0, isPane ? dualPageFootHeight : 0);
    updateTextContainerInset();
}

TextContainerInset ScriptTextView::textContainerInset() const
{
    // The inverse of updateTextContainerInset: an inset of 40 is stored as a margin of 40 plus the
    // padding, and the padding comes off again here. Both must change together, or the comparison
    // there never finds the inset unchanged.
    return TextContainerInset{textDocument->horizontalTextMargin() - lineFragmentPadding,
                              textDocument->verticalTextMargin()};
}

void ScriptTextView::updateTextContainerInset()
{
    // The second page reads the margins the first one set: they share the document.
    if (isAdjustingInset || secondaryMirror)
        return;
    const TextContainerInset inset = textContainerInsetForWidth(viewport()->width(), sourceMode, dualPagePane);
    if (inset == textContainerInset())
        return;
    // New margins can change the text's height and so show or hide the scroll bar; that resizes
    // the viewport and would lead back here through resizeEvent.
    const QScopedValueRollback adjusting(isAdjustingInset, true);
    textDocument->setTextMargins(inset.horizontal + lineFragmentPadding, inset.vertical);
}

void ScriptTextView::resizeEvent(QResizeEvent* event)
{
    // Set before Qt handles the resize, so that its layout for the new width already has the new
    // margins.
    updateTextContainerInset();
    QTextEdit::resizeEvent(event);
    // A window shown for the first time paints right after this: a line held before the view had a width
    // is placed now.
    scrolling.followHeldCaretLine();
}

void ScriptTextView::noteCharactersEdited(qsizetype position, qsizetype removed, qsizetype added)
{
    scrolling.releaseCaretLine();
    waitingCommand.cancel();
    // The length after the edit, waiting text included. Zero means everything was removed; a
    // length equal to `added` means the new characters are all there is, as when the first key
    // makes both 1.
    const qsizetype length = textDocument->wholeTextLength();
    // Replacing 2 characters at 10 by 5 passes the range {10, 5} and a shift of 3, by which
    // earlier dirty positions behind the edit have moved.
    editedRange = RestyleSpan::widenedEditedRange(editedRange, TextRange{position, added}, added - removed, length);
    styling.backlog().noteEdit(position, removed, added);
    dismissCandidates();
    if (!isEditReportHeld)
        emit charactersEdited(position, removed, added);
    // The placeholder comes and goes with the whole text.
    if (length == 0 || length == added)
        viewport()->update();
}

void ScriptTextView::noteTextLoaded()
{
    // Starts afresh instead of widening, since the former range counted positions in the replaced
    // text.
    editedRange = TextRange{0, textDocument->wholeTextLength()};
    scrolling.releaseCaretLine();
    waitingCommand.cancel();
    highlights.clear();
    viewport()->update();
    // The loaded text holds no dictated text.
    dictation.forget();
}

void ScriptTextView::noteCaretMoved()
{
    // Qt scrolls to the caret before it tells of the move.
    if (layOutThroughCaret())
        ensureCursorVisible();
    // While an input method composes, the active line and the dimming stay as they are; the
    // scrolling above still takes place.
    if (hasMarkedText())
        return;
    highlights.refreshActiveLine();
    if (highlights.isDimmingEnabled())
        highlights.applyDimming();
}

bool ScriptTextView::isIndexOfText(const ScriptIndex& index) const
{
    // Only lengths are compared, which spares reading the text: a last line {90, 10} ends at 100
    // and fits a text of 100 characters. An index without lines fits only an empty text.
    const qsizetype end = index.lines().isEmpty() ? 0 : index.lines().last().range.end();
    return end == textDocument->wholeTextLength();
}

ScriptStyler::LineObserver ScriptTextView::lineObserver() const
{
    // Decided at the time of the call: an empty observer stays silent even if someone connects to
    // lineStyled later.
    if (!isSignalConnected(QMetaMethod::fromSignal(&ScriptTextView::lineStyled)))
        return {};
    // The cast is needed because this method is const and the signal is not. The observer holds a
    // bare pointer, so it must not outlive the view.
    return [view = const_cast<ScriptTextView*>(this)](TextRange line) { emit view->lineStyled(line); };
}

bool ScriptTextView::layOutThroughCaret() const
{
    const auto* layout = qobject_cast<const ScriptDocumentLayout*>(textDocument->documentLayout());
    return !isLoadingText && layout && layout->layOutThrough(int(caretPosition()));
}

void ScriptTextView::setTypingFormat(const QTextCharFormat& format)
{
    // With a selection Qt would format the selected text instead.
    if (!textCursor().hasSelection())
        setCurrentCharFormat(format);
}

void ScriptTextView::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    // Opened only after Qt has painted, since a widget takes one active painter at a time. The
    // caret is painted last and so lies over the text and the other drawing.
    QPainter painter(viewport());
    drawing.paint(painter, *event);
    insertionPoint.paint(painter, event->region());
}

void ScriptTextView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    insertionPoint.restart();
}

void ScriptTextView::focusOutEvent(QFocusEvent* event)
{
    dismissCandidates();
    QTextEdit::focusOutEvent(event);
    insertionPoint.stop();
}

void ScriptTextView::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        looks.followPalette();
    // ActivationChange comes both when the window gains and when it loses activation;
    // isActiveWindow tells which.
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        insertionPoint.restart();
    else
        insertionPoint.stop();
}

void ScriptTextView::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    insertionPoint.scrolled(dx, dy);
}

void ScriptTextView::mousePressEvent(QMouseEvent* event)
{
    dismissCandidates();
    // Needed even though caret moves are watched: a click that leaves the caret where it was sends
    // no cursorPositionChanged.
    breakUndoCoalescing();
    // A click comes after a command still waiting for text, and wins over it.
    waitingCommand.cancel();
    QTextEdit::mousePressEvent(event);
}

QMimeData* ScriptTextView::createMimeDataFromSelection() const
{
    // Selection positions hold in the whole text too, because waiting text comes after everything
    // in the document.
    return new SelectionMimeData(toRawText(), selectionRange());
}

bool ScriptTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

QMenu* ScriptTextView::makeContextMenu(QPoint position)
{
    return ScriptContextMenu::make(*this, position);
}

void ScriptTextView::contextMenuEvent(QContextMenuEvent* event)
{
    dismissCandidates();
    QMenu* menu = makeContextMenu(event->pos());
    // exec returns once the menu has closed, so the menu can be deleted right after it.
    menu->exec(event->globalPos());
    delete menu;
}

void ScriptTextView::selectRange(TextRange range)
{
    // Counts only the text already in the document: with 100 characters there, {90, 20} selects 90
    // to 100, and {150, 10} puts the caret at 100.
    const int length = int(textDocument->textLength());
    QTextCursor cursor(textDocument);
    cursor.setPosition(std::clamp(int(range.location), 0, length));
    cursor.setPosition(std::clamp(int(range.end()), 0, length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

TextRange ScriptTextView::selectionRange() const
{
    const QTextCursor cursor = textCursor();
    // The lower end comes first whichever way the selection was made: anchor 12 and caret 5 give
    // {5, 7}. Without a selection the range is empty, at the caret.
    return TextRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

}
