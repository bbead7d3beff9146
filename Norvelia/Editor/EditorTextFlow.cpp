/*
 * Carries text between a manuscript's buffer, the text view and the index of its lines. An edit
 * goes from the view to the document and schedules a reparse; the index that comes back restyles
 * the pages first, then refreshes the navigator, the footer counts and the location label.
 * isLoading marks the spans in which the view's text is replaced from the document, so that those
 * changes are not taken for the author's typing. Revealing a range parses again first when the
 * index is behind the text.
 */
#include "Norvelia/Editor/EditorTextFlow.h"

#include "Kestrine/Editing/ScriptEditing.h"
#include "Kestrine/Screenplay/FrontMatter.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/DocumentEntityTags.h"
#include "Norvelia/Editor/DocumentTextSync.h"
#include "Norvelia/Editor/EditorChromeFade.h"
#include "Norvelia/Editor/EditorFooter.h"
#include "Norvelia/Editor/EditorFooterTexts.h"
#include "Norvelia/Editor/EditorIndexPipeline.h"
#include "Norvelia/Editor/EditorPages.h"
#include "Norvelia/Editor/EditorPresentation.h"
#include "Norvelia/Editor/EditorVoiceWriting.h"
#include "Norvelia/Editor/FormatMarkerBar.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/Editor/TextRevealing.h"
#include "Norvelia/View/ScriptTextView.h"

#include <algorithm>

namespace Norvelia {

// The parameter hides the member of the same name, so the lambdas below write this->services: they
// run after the parameter is gone, while the member lives as long as this object.
EditorTextFlow::EditorTextFlow(EditorTextFlowServices services, ManuscriptDocument& document, QObject* parent)
    : QObject(parent)
    , services(services)
    , document(&document)
    , textSync(new DocumentTextSync(*services.pages.textView()->scriptDocument(), this))
{
    EditorIndexPipeline* pipeline = &services.pipeline;
    // The listeners of an applied index, in the order they follow it.
    connect(pipeline, &EditorIndexPipeline::indexApplied, this, &EditorTextFlow::styleAppliedIndex);
    connect(pipeline, &EditorIndexPipeline::indexApplied, this, [this](const Kestrine::ScriptIndex& index) {
        // The index is of the view's current text: its source saves converting the whole text again.
        this->services.navigator.update(index, index.source(), this->services.entityTags.entities());
    });
    connect(pipeline, &EditorIndexPipeline::indexApplied, this, [this](const Kestrine::ScriptIndex& index) {
        this->services.footer.showCounts(index, this->services.presentation.isNoteMode());
        this->services.presentation.updateCornerLabel();
    });
    connect(pipeline, &EditorIndexPipeline::indexApplied, this, &EditorTextFlow::updateLocationLabel);

    ScriptTextView* view = services.pages.textView();
    connect(view, &ScriptTextView::charactersEdited, this, &EditorTextFlow::textEdited);
    connect(view, &QTextEdit::cursorPositionChanged, this, &EditorTextFlow::selectionChanged);
    connect(view, &ScriptTextView::onTagEntity, this, &EditorTextFlow::tagEntity);
    connect(&services.navigator, &SceneNavigator::onReveal, this, &EditorTextFlow::revealRange);
    connect(&services.navigator, &SceneNavigator::onRemoveEntityTag, this,
        [this](const QString& name) { tagEntity(name, std::nullopt); });
    connect(&services.markerBar, &FormatMarkerBar::onChoose, this, &EditorTextFlow::applyLineRole);
}

void EditorTextFlow::loadDocumentText()
{
    if (!document)
        return;
    ScriptTextView* view = services.pages.textView();
    // Signals sent while the text is being set find this flag, and textEdited and selectionChanged
    // return at once; otherwise the document could be handed its own text as an edit.
    isLoading = true;
    const qsizetype caret = view->textCursor().position();
    // Worked out before firstRead is cleared. A caret already moved, source mode or any later load
    // keeps the caret instead of jumping to the body.
    const bool opensAtBody = firstRead && caret == 0 && !services.presentation.isSourceMode();
    firstRead = false;
    // The caret goes back where it was: the part of a long text loaded first reaches past it.
    view->setRawText(document->buffer().snapshot().file.text(), caret);
    // The new text may be shorter: a caret at 500 in a text now 300 long goes to 300.
    TextRevealing::placeCaret(*view, std::min<qsizetype>(caret, view->scriptDocument()->textLength()));
    isLoading = false;
    services.presentation.applyDocumentModeChrome();
    // The body is found on the first lines rather than in the index, so that the window's first paint shows
    // it where it stays.
    if (opensAtBody) {
        if (const std::optional<Kestrine::TextRange> body
            = Kestrine::Screenplay::bodyAfterFrontMatter(view->toRawText())) {
            // The text is brought in as far as the body's end before the caret is placed, since
            // the body may lie past the part loaded so far.
            view->showTextThrough(body->end());
            TextRevealing::placeCaret(*view, body->location);
            view->holdCaretLineAt(TextRevealing::nearTopOffset);
        }
    }
    // The whole length decides, not just the part loaded so far: 11999 units are parsed at once,
    // 12000 wait for the pause.
    services.pipeline.scheduleReparse(view->scriptDocument()->wholeTextLength() < immediateParseLimit);
}

bool EditorTextFlow::takeDocumentTextAsEdit()
{
    if (!document)
        return true;
    ScriptTextView* view = services.pages.textView();
    isLoading = true;
    const bool isTaken = view->replaceWholeTextAsEdit(document->buffer().snapshot().file.text());
    isLoading = false;
    if (!isTaken) {
        loadDocumentText();
        return false;
    }
    // The document holds this text already, in its own line breaks.
    textSync->restart();
    // Cursor signals sent during the replacement were ignored under isLoading, so the active line
    // is refreshed by hand.
    selectionChanged();
    services.pipeline.scheduleReparse(false);
    return true;
}

void EditorTextFlow::textEdited()
{
    ScriptTextView* view = services.pages.textView();
    // The whole text is passed on below, so what is skipped here while an input method composes
    // reaches the document with the next edit that gets through.
    if (isLoading || view->hasMarkedText())
        return;
    if (document)
        textSync->update(*document, view->toRawText());
    services.pipeline.scheduleReparse(false);
    services.chromeFade.scheduleChromeFade();
    if (services.pages.isContinuousFlow())
        services.pages.syncDualPageScroll();
    if (services.presentation.isFocusMode())
        services.presentation.scheduleFocusModeFollowUp();
}

void EditorTextFlow::selectionChanged()
{
    ScriptTextView* view = services.pages.textView();
    if (isLoading || view->hasMarkedText())
        return;
    view->refreshActiveLine();
    if (services.presentation.isFocusMode())
        view->applyImmersiveDimming();
    // A stale index has the line starts of an older text and could name the wrong line. When a new
    // one is applied, indexApplied runs updateLocationLabel and the label catches up.
    if (services.pipeline.isIndexCurrent())
        updateLocationLabel();
}

void EditorTextFlow::styleAppliedIndex(const Kestrine::ScriptIndex& index)
{
    ScriptTextView* view = services.pages.textView();
    const QList<ScriptEntity> entities = services.entityTags.entities();
    const QStringList characters = knownCharacterNames(index, entities);
    // Compared before setKnownCharacters replaces the view's list; afterwards the two would be
    // equal and the voice bar would not refresh.
    const bool haveCharactersChanged = characters != view->knownCharacters();
    view->setTaggedEntities(entities);
    view->setKnownCharacters(characters);
    services.pages.applyStyledIndex(
        index, services.presentation.isSourceMode(), services.presentation.isNoteMode(), false);
    if (haveCharactersChanged)
        services.voiceWriting.refreshVoiceBar();
}

void EditorTextFlow::updateLocationLabel()
{
    const Kestrine::ScriptIndex& index = services.pipeline.index();
    const qsizetype caret = services.pages.textView()->textCursor().position();
    services.navigator.syncSelection(caret);
    // The count also gives the position: with lines starting at 0, 5 and 9, a caret at 6 gives 2,
    // so the role is that of lines().at(1). A count of 0 leaves the marker bar without a current
    // role.
    const qsizetype lineCount = linesStartingAtOrBefore(index, caret);
    services.footer.showLocation(lineCount);
    services.markerBar.setCurrentRole(
        lineCount >= 1 ? std::optional(index.lines().at(lineCount - 1).role) : std::nullopt);
}

void EditorTextFlow::tagEntity(const QString& name, std::optional<ScriptEntityKind> kind)
{
    // Without a note there is nothing to show or restyle. Otherwise the entities are fetched after
    // the change, and the last index is used again because tagging leaves the text alone.
    const std::optional<QString> note = services.entityTags.tagEntity(name, kind);
    if (!note)
        return;
    services.footer.showNote(*note, services.timings.tagNoteDuration);
    ScriptTextView* view = services.pages.textView();
    const Kestrine::ScriptIndex& index = services.pipeline.index();
    const QList<ScriptEntity> entities = services.entityTags.entities();
    view->setTaggedEntities(entities);
    view->setKnownCharacters(knownCharacterNames(index, entities));
    services.presentation.restyleWholeText();
    services.navigator.update(index, view->toRawText(), entities);
    services.voiceWriting.refreshVoiceBar();
}

void EditorTextFlow::revealRange(Kestrine::TextRange range)
{
    ScriptTextView* view = services.pages.textView();
    // The range comes from the index the navigator showed. If the text has changed since, the line
    // is copied from the old index before parseNow replaces it, then an equal line near the old
    // position is looked up in the new one. When there is no equal line, the old range stands.
    if (!services.pipeline.isIndexCurrent()) {
        const std::optional<Kestrine::ScriptLine> oldLine = services.pipeline.index().line(range.location);
        services.pipeline.parseNow();
        if (oldLine)
            range = TextRevealing::nearestEqualLine(*oldLine, services.pipeline.index(), range.location).value_or(range);
    }
    // Measured against the whole length, because the range may lie in a part not yet appended; one
    // past the end is ignored.
    if (range.end() > view->scriptDocument()->wholeTextLength())
        return;
    services.chromeFade.restoreChrome();
    view->setFocus();
    // A range far into a long text still being appended is reached once the appending has brought it in.
    view->runWithTextThrough(range.end(), [view, range] {
        TextRevealing::placeCaret(*view, range.location);
        // Cut to whole pixels: a viewport 805 high holds the line at 241.
        view->holdCaretLineAt(int(0.3 * view->viewport()->height()));
        view->flashLine(range.location);
    });
}

void EditorTextFlow::applyLineRole(Kestrine::LineRole role)
{
    ScriptTextView* view = services.pages.textView();
    if (view->hasMarkedText())
        return;
    QTextCursor noted = view->textCursor();
    view->setFocus();
    if (noted.selectionEnd() <= view->scriptDocument()->textLength())
        view->setTextCursor(noted);
    // Widens the selection to whole lines. In "ab\n\ncd" a caret at 3 gives start 3 and end 3, an
    // empty span, so the line is blank; a line of spaces counts as blank too.
    const bool isBlankLine = [&] {
        // Let go of before any edit: held while one is made, the text would be copied whole.
        const QString text = view->toRawText();
        // At position 0 the search would start from -1, which Qt takes as the last character, and
        // could find a break after the caret.
        const qsizetype lineStart
            = noted.selectionStart() == 0 ? 0 : text.lastIndexOf(u'\n', noted.selectionStart() - 1) + 1;
        const qsizetype lineBreak = text.indexOf(u'\n', noted.selectionEnd());
        const qsizetype lineEnd = lineBreak < 0 ? text.size() : lineBreak;
        return QStringView(text).mid(lineStart, lineEnd - lineStart).trimmed().isEmpty();
    }();
    // A blank line is about to become a formatted line: the line above gets the sentence mark it lacks.
    if (isBlankLine)
        services.voiceWriting.insertTrailingPunctuation();
    if (view->isComposing())
        return;
    // Read after the insertion, because a mark added to the line above moves the positions below
    // it.
    const QTextCursor cursor = view->textCursor();
    const Kestrine::TextRange selection {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    if (const std::optional<Kestrine::TextEdit> edit
        = Kestrine::ScriptEditing::format(role, view->toRawText(), selection))
        view->applyTextEdit(*edit);
}

}
