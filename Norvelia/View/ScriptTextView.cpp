#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/Kit/AppearanceMonitor.h"
#include "Norvelia/View/RestyleSpan.h"
#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ViewOverlays.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

ScriptTextView::ScriptTextView(QWidget* parent)
    : QTextEdit(parent)
    , textDocument(new ScriptTextDocument(this))
{
    setUp();
}

ScriptTextView::ScriptTextView(ScriptTextDocument* sharedDocument, QWidget* parent)
    : QTextEdit(parent)
    , textDocument(sharedDocument)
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
    applyAppearance();
    setTypingFormat(scriptStyleSheet().roleStyle(LineRole::action).character);

    connect(textDocument, &ScriptTextDocument::textReplaced, this, &ScriptTextView::recordReplacement);
    connect(textDocument, &ScriptTextDocument::charactersEdited, this, &ScriptTextView::noteCharactersEdited);
    connect(textDocument, &ScriptTextDocument::textLoaded, this, &ScriptTextView::noteTextLoaded);
    connect(textDocument, &ScriptTextDocument::liveDictationChanged, this, &ScriptTextView::refreshOverlays);
    connect(textDocument, &ScriptTextDocument::textAppended, this, &ScriptTextView::noteTextAppended);
    connect(this, &QTextEdit::cursorPositionChanged, this, &ScriptTextView::noteCaretMoved);
    connect(this, &QTextEdit::cursorPositionChanged, this, &ScriptTextView::restartInsertionPoint);
    connect(&caretBlink, &CaretBlink::shownChanged, this, &ScriptTextView::refreshInsertionPoint);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::appearanceChanged, this, [this] {
        applyAppearance();
        if (shownIndex)
            restyleEverything();
        else
            setTypingFormat(scriptStyleSheet().roleStyle(LineRole::action).character);
    });
    connect(&flash, &LineFlash::changed, this, [this](QRectF band) {
        viewport()->update(band.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value())
                               .toAlignedRect()
                               .adjusted(-1, -1, 1, 1));
    });
    if (auto* layout = qobject_cast<ScriptDocumentLayout*>(textDocument->documentLayout()))
        connect(layout, &ScriptDocumentLayout::heightsChanged, this, &ScriptTextView::keepTextInPlace);
    updateTextContainerInset();
}

void ScriptTextView::selectWholeText()
{
    showWholeText();
    selectAll();
}

void ScriptTextView::setRawText(const QString& text, qsizetype shownFrom)
{
    QString lines = text;
    // The characters Qt would take as line breaks become the one line break the view holds.
    lines.replace(u"\r\n"_s, u"\n"_s);
    for (char16_t lineBreak : {u'\r', char16_t(QChar::ParagraphSeparator), u'\xFDD0', u'\xFDD1'})
        lines.replace(lineBreak, u'\n');
    const ScriptStyleSheet& sheet = scriptStyleSheet();
    // Loaded plain, the text costs what setPlainText costs; its looks follow, those on screen first.
    const QTextCharFormat plain = ScriptLineLooks::plainCharacters(sheet, sourceMode, noteMode);
    backlog.clear();
    // Qt takes a long text in whole far slower than the eye waits: the head is shown while the rest follows.
    const qsizetype loadedEnd = lines.size() > longestLoadedAtOnce
        ? lines.indexOf(u'\n', std::max<qsizetype>(shownFrom, 0) + loadHeadLength)
        : -1;
    {
        const QScopedValueRollback loading(isLoadingText, true);
        if (loadedEnd < 0) {
            textDocument->loadText([&](QTextCursor& cursor) { cursor.insertText(lines, plain); });
        } else {
            textDocument->loadText(
                [&](QTextCursor& cursor) { cursor.insertText(lines.first(loadedEnd), plain); },
                lines.sliced(loadedEnd), plain);
        }
    }
    shownIndex.reset();
    setTypingFormat(plain);
    // The second page never writes looks: the first page styles the text.
    if (sourceMode || noteMode || secondaryMirror)
        return;
    if (lines.size() <= sliceLength) {
        const ScriptIndex index(lines);
        shownIndex = index;
        editedRange.reset();
        // An empty text has no character to wait with, but its one line has a look.
        backlog.add(TextRange{0, std::max<qsizetype>(lines.size(), 1)});
        styleDueNow();
        activeLine = RestyleSpan::lineIndexAt(index.lines(), caretPosition());
        setTypingFormat(sheet.roleStyle(typingRole(index)).character);
        refreshOverlays();
        return;
    }
    // A long text is shown from its top: its head is indexed and styled now, everything stays waiting for
    // the index of the whole text, which the head's looks are then checked against. A head that is one
    // line too long to style is shown plain anyway.
    backlog.add(TextRange{0, lines.size()});
    const qsizetype headEnd = lines.indexOf(u'\n', sliceLength);
    if (headEnd < 0 || headEnd > ScriptLineLooks::longestStyledLine + sliceLength
        || headEnd > textDocument->textLength())
        return;
    const ScriptIndex head(lines.first(headEnd));
    {
        const ScriptLineLooks looks(sheet, entities);
        ScriptTextDocument::FormatBatch batch(*textDocument);
        ScriptStyler(batch, looks, lineStyledObserver).styleLines(head, 0, head.lines().size());
    }
    setTypingFormat(sheet.roleStyle(typingRole(head)).character);
}

bool ScriptTextView::hasMarkedText() const
{
    const QTextBlock block = textCursor().block();
    return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

void ScriptTextView::setDualPagePane(bool isPane)
{
    if (dualPagePane == isPane)
        return;
    dualPagePane = isPane;
    setViewportMargins(0, 0, 0, isPane ? dualPageFootHeight : 0);
    updateTextContainerInset();
}

void ScriptTextView::setImmersiveDimmingEnabled(bool isEnabled)
{
    dimmingEnabled = isEnabled;
    applyImmersiveDimming();
}

TextContainerInset ScriptTextView::textContainerInset() const
{
    return TextContainerInset{textDocument->horizontalTextMargin() - lineFragmentPadding,
                              textDocument->verticalTextMargin()};
}

const ScriptStyleSheet& ScriptTextView::scriptStyleSheet() const
{
    const Appearance appearance = AppearanceMonitor::shared().appearance();
    if (!looks || looks->scale() != scale || looks->appearance() != appearance)
        looks.emplace(scale, appearance);
    return *looks;
}

void ScriptTextView::applyAppearance()
{
    const ScriptStyleSheet& sheet = scriptStyleSheet();
    QPalette colors = palette();
    colors.setColor(QPalette::Base, sheet.paperColor());
    colors.setColor(QPalette::Window, sheet.paperColor());
    colors.setColor(QPalette::Text, sheet.inkColor());
    colors.setColor(QPalette::Button, sheet.scrollerColor());
    colors.setColor(QPalette::Highlight, sheet.selectionColor());
    // No brush: selected text keeps its own colours over the selection's fill.
    colors.setBrush(QPalette::HighlightedText, QBrush());
    setPalette(colors);
}

void ScriptTextView::refreshActiveLine()
{
    const qsizetype length = textDocument->textLength();
    if (sourceMode || isKeyFromMarkedText || hasMarkedText() || length == 0)
        return;
    const qsizetype caret = caretPosition();
    if (noteMode) {
        const TextRange line = textDocument->lineRangeAt(std::min(caret, std::max<qsizetype>(length - 1, 0)));
        if (activeNoteLine == line)
            return;
        activeNoteLine = line;
        refreshOverlays();
        return;
    }
    if (!shownIndex || !isIndexOfText(*shownIndex) || shownIndex->lines().isEmpty())
        return;
    const std::optional<qsizetype> line = RestyleSpan::lineIndexAt(shownIndex->lines(), caret);
    if (line == activeLine)
        return;
    activeLine = line;
    refreshOverlays();
    if (dimmingEnabled)
        applyImmersiveDimming();
}

void ScriptTextView::applyImmersiveDimming()
{
    const qsizetype length = textDocument->textLength();
    if (secondaryMirror || length == 0)
        return;
    if (!dimmingEnabled) {
        if (dimmingFocus) {
            dimmingFocus.reset();
            refreshOverlays();
        }
        return;
    }
    const qsizetype position = std::min(caretPosition(), std::max<qsizetype>(length - 1, 0));
    TextRange focus = textDocument->lineRangeAt(position);
    if (shownIndex && isIndexOfText(*shownIndex)) {
        const QList<ScriptLine>& lines = shownIndex->lines();
        const std::optional<qsizetype> number = RestyleSpan::lineIndexAt(lines, position);
        // A dialogue line keeps its cue in view, unless a parenthetical stands between them.
        const bool isSpoken =
            number && *number > 0 && (lines[*number].role == LineRole::dialogue || lines[*number].role == LineRole::paren);
        if (isSpoken) {
            const ScriptLine& previous = lines[*number - 1];
            if (previous.role == LineRole::paren || previous.role == LineRole::character) {
                const qsizetype start = std::min(focus.location, previous.range.location);
                focus = TextRange{start, std::max(focus.end(), previous.range.end()) - start};
            }
        }
    }
    dimmingFocus = focus;
    refreshOverlays();
}

void ScriptTextView::refreshOverlays()
{
    ViewOverlays::Overlays overlays;
    if (dimmingFocus) {
        overlays = ViewOverlays::dimming(*textDocument, *dimmingFocus, scriptStyleSheet());
    } else if (!sourceMode && noteMode && activeNoteLine) {
        overlays = ViewOverlays::activeNoteLine(*textDocument, *activeNoteLine, scriptStyleSheet());
    } else if (!sourceMode && !noteMode && activeLine && shownIndex && isIndexOfText(*shownIndex)
               && *activeLine < shownIndex->lines().size()) {
        overlays = ViewOverlays::activeScriptLine(*textDocument, shownIndex->lines()[*activeLine], scriptStyleSheet());
    }
    // The live text may have been dictated into the other page: both pages show it pale.
    const ScriptTextView* dictating = textDocument->liveDictationView();
    if (const std::optional<TextRange> live = dictating ? dictating->liveDictationRange() : std::nullopt)
        ViewOverlays::addLiveDictation(overlays, *textDocument, *live, scriptStyleSheet());
    setExtraSelections(overlays);
}

void ScriptTextView::updateTextContainerInset()
{
    // The second page reads the margins the first one set: they share the document.
    if (isAdjustingInset || secondaryMirror)
        return;
    const TextContainerInset inset = textContainerInsetForWidth(viewport()->width(), sourceMode, dualPagePane);
    if (inset == textContainerInset())
        return;
    const QScopedValueRollback adjusting(isAdjustingInset, true);
    textDocument->setTextMargins(inset.horizontal + lineFragmentPadding, inset.vertical);
}

void ScriptTextView::resizeEvent(QResizeEvent* event)
{
    updateTextContainerInset();
    QTextEdit::resizeEvent(event);
}

void ScriptTextView::noteCharactersEdited(qsizetype position, qsizetype removed, qsizetype added)
{
    const qsizetype length = textDocument->wholeTextLength();
    editedRange = RestyleSpan::widenedEditedRange(editedRange, TextRange{position, added}, added - removed, length);
    backlog.noteEdit(position, removed, added);
    dismissCandidates();
    emit charactersEdited(position, removed, added);
    // The placeholder comes and goes with the whole text.
    if (length == 0 || length == added)
        viewport()->update();
}

void ScriptTextView::noteTextLoaded()
{
    editedRange = TextRange{0, textDocument->wholeTextLength()};
    activeLine.reset();
    activeNoteLine.reset();
    dimmingFocus.reset();
    setExtraSelections({});
    viewport()->update();
    // The loaded text holds no dictated text.
    liveDictationText.clear();
    if (std::exchange(liveDictation, std::nullopt)) {
        textDocument->noteLiveDictationChanged(nullptr);
        emit liveDictationEnded();
    }
}

void ScriptTextView::noteTextAppended(qsizetype position, qsizetype added)
{
    // Qt moves a caret at the end of the text along with what is appended there; it stays where the author
    // left it, and so does the scroll.
    QTextCursor cursor = textCursor();
    const qsizetype end = position + added;
    if (cursor.position() == end || cursor.anchor() == end) {
        const int anchor = int(cursor.anchor() == end ? position : cursor.anchor());
        const int caret = int(cursor.position() == end ? position : cursor.position());
        cursor.setPosition(anchor);
        cursor.setPosition(caret, QTextCursor::KeepAnchor);
        const int scrolled = verticalScrollBar()->value();
        setTextCursor(cursor);
        verticalScrollBar()->setValue(scrolled);
    }
    // The lines appended have waited for their looks since the load.
    scheduleSlice();
}

void ScriptTextView::noteCaretMoved()
{
    // Qt scrolls to the caret before it tells of the move.
    if (layOutThroughCaret())
        ensureCursorVisible();
    if (hasMarkedText())
        return;
    refreshActiveLine();
    if (dimmingEnabled)
        applyImmersiveDimming();
}

bool ScriptTextView::isIndexOfText(const ScriptIndex& index) const
{
    const qsizetype end = index.lines().isEmpty() ? 0 : index.lines().last().range.end();
    return end == textDocument->wholeTextLength();
}

qsizetype ScriptTextView::caretPosition() const
{
    return textCursor().position();
}

bool ScriptTextView::layOutThroughCaret() const
{
    const auto* layout = qobject_cast<const ScriptDocumentLayout*>(textDocument->documentLayout());
    return !isLoadingText && layout && layout->layOutThrough(int(caretPosition()));
}

}
