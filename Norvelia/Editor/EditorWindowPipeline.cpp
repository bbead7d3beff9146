/*
 * loadDocumentText fills the view and asks the worker for an index; later edits arrive in
 * textEdited, which updates the document and schedules a delayed build. applyIndex takes a result
 * only if its generation is still the worker's, keeps it in currentIndex and refreshes the views,
 * the navigator and the footer from it. Code that needs a current index at once, such as
 * revealRange, calls buildNow first. While the view has marked text, edits, caret moves and
 * finished indexes are passed over.
 */
#include "Norvelia/Editor/EditorWindow.h"

#include "Kestrine/Editing/ScriptEditing.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/ScriptEntityStore.h"
#include "Norvelia/Editor/DocumentTextSync.h"
#include "Norvelia/Editor/EditorFooterTexts.h"
#include "Norvelia/Editor/EditorTimings.h"
#include "Norvelia/Editor/EditorVoiceWriting.h"
#include "Norvelia/Editor/FormatMarkerBar.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/Editor/ScriptIndexWorker.h"
#include "Norvelia/Library/LibraryPanel.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

// The text pipeline of the editor window: the document's text into the view, every edit back to the
// document, the index built after each pause in typing and applied to the view, the navigator, the marker
// bar and the footer.

namespace Norvelia {

namespace {

// Places a bare caret and drops any selection. The position must lie within the loaded text,
// because QTextCursor ignores one that is out of range. A moved caret also makes the view emit
// cursorPositionChanged, so selectionChanged runs from here.
void setSelection(ScriptTextView* view, qsizetype position)
{
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(int(position));
    view->setTextCursor(cursor);
}

}

void EditorWindow::installCallbacks()
{
    const QPointer<EditorWindow> window(this);
    textSync = new DocumentTextSync(*mainTextView->scriptDocument(), this);
    connect(mainTextView, &ScriptTextView::charactersEdited, this, &EditorWindow::textEdited);
    connect(mainTextView, &QTextEdit::cursorPositionChanged, this, &EditorWindow::selectionChanged);
    connect(mainTextView, &ScriptTextView::onTagEntity, this, [window](const QString& name, std::optional<ScriptEntityKind> kind) {
        if (window)
            window->tagEntity(name, kind);
    });
    // This hook and the next two are assigned functions, not connections, so Qt does not detach
    // them when the window is destroyed. The QPointer turns a late call into a no-op.
    sceneNavigator->onReveal = [window](Kestrine::TextRange range) {
        if (window)
            window->revealRange(range);
    };
    sceneNavigator->onRemoveEntityTag = [window](const QString& name) {
        if (window)
            window->tagEntity(name, std::nullopt);
    };
    formatMarkerBar->onChoose = [window](Kestrine::LineRole role) {
        if (window)
            window->applyLineRole(role);
    };
    connect(libraryPanel, &LibraryPanel::onOpenFile, this, &EditorWindow::openLibraryFile);
    connect(libraryPanel, &LibraryPanel::onNewFile, this, &EditorWindow::createLibraryFile);
}

quint64 EditorWindow::generation() const
{
    return worker->generation();
}

void EditorWindow::loadDocumentText()
{
    if (!document)
        return;
    // The flag covers the new text and the caret move, so textEdited does not send the loaded text
    // back to the document and selectionChanged does not run on an index of the old text.
    isLoading = true;
    const qsizetype caret = mainTextView->textCursor().position();
    // Only the first read, with the caret still at 0, may later jump past the front matter; a
    // reload keeps the reader's place.
    openAtBody = firstRead && caret == 0;
    firstRead = false;
    // The caret goes back where it was: the part of a long text loaded first reaches past it.
    mainTextView->setRawText(document->buffer().snapshot().file.text(), caret);
    // The new text may be shorter than the old one, so the caret is clamped: a caret at 500 in a
    // text of 320 characters goes to 320.
    setSelection(mainTextView, std::min<qsizetype>(caret, mainTextView->scriptDocument()->textLength()));
    isLoading = false;
    applyDocumentModeChrome();
    const QString text = mainTextView->toRawText();
    // A short text is parsed at once, while a long one waits for the reparse delay. A text of
    // exactly immediateParseLimit characters already counts as long.
    scheduleReparse(text, text.size() < immediateParseLimit);
    refreshStatus();
}

void EditorWindow::textEdited()
{
    if (isLoading || mainTextView->hasMarkedText())
        return;
    // Once the text is edited, the next index must not move the caret away to the body.
    openAtBody = false;
    const QString text = mainTextView->toRawText();
    if (document)
        textSync->update(*document, text);
    scheduleReparse(text, false);
    scheduleChromeFade();
    if (dualPageContinuousFlow)
        syncDualPageScroll();
    if (isImmersiveMode)
        scheduleFocusModeFollowUp();
}

void EditorWindow::scheduleReparse(const QString& text, bool immediately)
{
    if (immediately)
        worker->buildNow(text);
    else
        worker->schedule(text, editorTimings().reparseDelay);
}

void EditorWindow::applyIndex(const Kestrine::ScriptIndex& index, quint64 indexGeneration)
{
    // An index of another generation belongs to a different state of the text, and its ranges
    // could point at the wrong characters. Dropping it leaves currentIndex and appliedGeneration
    // as they were.
    if (indexGeneration != generation() || mainTextView->hasMarkedText())
        return;
    const QList<ScriptEntity> entities = documentEntities();
    // Held until the views and the navigator have let go of it too, so that its data is freed on the worker.
    Kestrine::ScriptIndex previousIndex = std::exchange(currentIndex, index);
    appliedGeneration = indexGeneration;
    const QStringList characters = knownCharacterNames(index, entities);
    // Compared before setKnownCharacters replaces the old list. The voice bar is refreshed only
    // when the names differ, not after each pause in typing.
    const bool haveCharactersChanged = characters != mainTextView->knownCharacters();
    mainTextView->setTaggedEntities(entities);
    mainTextView->setKnownCharacters(characters);
    mainTextView->applyStyledIndex(index, sourceMode, isNoteMode(), false);
    if (isDualPageActive)
        companionTextView->applyStyledIndex(index, sourceMode, isNoteMode(), false);
    // The index is of the view's current text: its source saves converting the whole text again.
    sceneNavigator->update(index, index.source(), entities);
    count->setText(countLabelText(index, isNoteMode()));
    updateCornerLabel();
    if (haveCharactersChanged)
        voiceWritingState->refreshVoiceBar();

    // The exchange stands first in the condition, so the flag is cleared whatever the other tests
    // say: the jump is tried with the first index applied after loading and not again.
    if (std::exchange(openAtBody, false) && !sourceMode && mainTextView->textCursor().position() == 0) {
        const auto& lines = index.lines();
        const bool hasFrontMatter = std::any_of(lines.cbegin(), lines.cend(),
            [](const Kestrine::ScriptLine& line) { return line.role == Kestrine::LineRole::meta; });
        // For lines with the roles meta, meta, blank and then another role, the fourth is taken as
        // the body. A text with no meta line, or with nothing but meta and blank lines, keeps its
        // caret at 0.
        const auto body = std::find_if(lines.cbegin(), lines.cend(), [](const Kestrine::ScriptLine& line) {
            return line.role != Kestrine::LineRole::meta && line.role != Kestrine::LineRole::blank;
        });
        if (hasFrontMatter && body != lines.cend()) {
            // In a long text the body may lie past the part loaded so far, and the caret can be
            // placed there only after that part is shown.
            mainTextView->showTextThrough(body->bodyRange.end());
            setSelection(mainTextView, body->bodyRange.location);
            scrollRangeNearTop(body->bodyRange);
        }
    }
    updateLocationLabel();
    worker->retire(std::move(previousIndex));
}

void EditorWindow::selectionChanged()
{
    if (isLoading || mainTextView->hasMarkedText())
        return;
    mainTextView->refreshActiveLine();
    if (isImmersiveMode)
        mainTextView->applyImmersiveDimming();
    // An outdated index would give the wrong line number, so the label waits; applyIndex updates
    // it when the new index arrives.
    if (isIndexCurrent())
        updateLocationLabel();
}

void EditorWindow::updateLocationLabel()
{
    const qsizetype caret = mainTextView->textCursor().position();
    sceneNavigator->syncSelection(caret);
    // The count doubles as the caret's line number from 1: a caret in the third line gives 3, and
    // its role is read at position 2. A count of 0 means that no line starts at or before the
    // caret, and the marker bar then gets no role.
    const qsizetype lineCount = linesStartingAtOrBefore(currentIndex, caret);
    location->setText(locationLabelText(lineCount));
    formatMarkerBar->setCurrentRole(
        lineCount >= 1 ? std::optional(currentIndex.lines().at(lineCount - 1).role) : std::nullopt);
}

void EditorWindow::updateCornerLabel()
{
    immersiveCornerLabel->setText(cornerLabelText(currentIndex, isNoteMode()));
    immersiveCornerLabel->adjustSize();
}

void EditorWindow::refreshStatus()
{
    // Also ends the temporary notes: showExportResult and tagEntity write to the same label and
    // start a timer that calls this.
    const QString status = document ? document->storageStatusText() : QString();
    save->setText(status);
    save->setToolTip(status);
}

QString EditorWindow::entityDocumentKey() const
{
    // The namespace has to be spelled out, because inside this member the plain name would find
    // the member itself and hide the free function.
    if (!document)
        return Norvelia::entityDocumentKey({}, {});
    return Norvelia::entityDocumentKey(document->filePath(), document->displayName());
}

QList<ScriptEntity> EditorWindow::documentEntities() const
{
    return services.entities.cache().value(entityDocumentKey());
}

void EditorWindow::tagEntity(const QString& name, std::optional<ScriptEntityKind> kind)
{
    // Spaces around the name are dropped before the store sees it, so " A " and "A" are tagged as
    // one name, and a name of spaces alone is ignored.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // An absent kind means that the tag is to be removed.
    if (kind) {
        services.entities.tag(trimmed, *kind, entityDocumentKey());
        const QString word = *kind == ScriptEntityKind::character ? u"人物"_s
            : *kind == ScriptEntityKind::prop                    ? u"道具"_s
                                                                 : u"场景"_s;
        save->setText(u"已将「"_s + trimmed + u"」标记为"_s + word);
    } else {
        services.entities.untag(trimmed, entityDocumentKey());
        save->setText(u"已取消「"_s + trimmed + u"」的标记"_s);
    }
    // The list is read again after the change, so that the view, the navigator and the known names
    // all work from the same state of the store.
    const QList<ScriptEntity> entities = documentEntities();
    mainTextView->setTaggedEntities(entities);
    mainTextView->setKnownCharacters(knownCharacterNames(currentIndex, entities));
    restyleWholeText();
    // The raw text is passed here, not the index's own source as in applyIndex, because the text
    // may have been edited since the index was built.
    sceneNavigator->update(currentIndex, mainTextView->toRawText(), entities);
    voiceWritingState->refreshVoiceBar();
    QTimer::singleShot(editorTimings().tagNoteDuration, this, &EditorWindow::refreshStatus);
}

void EditorWindow::revealRange(Kestrine::TextRange range)
{
    if (!isIndexCurrent()) {
        // The range was taken from the old index, so its line is looked up before buildNow
        // replaces currentIndex. The search then looks in the new index for a line of the same
        // role and content.
        const std::optional<Kestrine::ScriptLine> oldLine = currentIndex.line(range.location);
        worker->buildNow(mainTextView->toRawText());
        if (oldLine) {
            std::optional<Kestrine::TextRange> nearest;
            qsizetype nearestDistance = std::numeric_limits<qsizetype>::max();
            for (const Kestrine::ScriptLine& line : currentIndex.lines()) {
                if (line.role != oldLine->role || line.content != oldLine->content)
                    continue;
                // Among equal lines the nearest wins: for an old position of 400 and matches at
                // 120 and 430 the distances are 280 and 30, so 430 is taken. At equal distance the
                // earlier line stays. Without a match the old range is used as it is.
                const qsizetype distance = std::abs(line.bodyRange.location - range.location);
                if (distance < nearestDistance) {
                    nearestDistance = distance;
                    nearest = line.bodyRange;
                }
            }
            if (nearest)
                range = *nearest;
        }
    }
    // Measured against the whole text, not the loaded part, since showTextThrough brings in the
    // rest. A range that now ends past the text is dropped.
    if (range.end() > mainTextView->scriptDocument()->wholeTextLength())
        return;
    mainTextView->showTextThrough(range.end());
    restoreChrome();
    setSelection(mainTextView, range.location);
    // The line lands 30 percent down the view: 240 pixels from the top of a viewport 800 high.
    scrollRangeTo(range, int(0.3 * mainTextView->viewport()->height()));
    mainTextView->setFocus();
    mainTextView->flashLine(range.location);
}

void EditorWindow::scrollRangeNearTop(Kestrine::TextRange range)
{
    scrollRangeTo(range, 20);
}

void EditorWindow::scrollRangeTo(Kestrine::TextRange range, int offsetFromTop)
{
    QTextCursor cursor(mainTextView->document());
    cursor.setPosition(int(range.location));
    // cursorRect is relative to the viewport, so adding the scroll value gives a position in the
    // document. With a rect top of 150, a scroll value of 1000 and an offset of 240, the bar goes
    // to 1150 - 240 = 910. Near the start the result is held at 0.
    const int top = mainTextView->cursorRect(cursor).top() + mainTextView->verticalScrollBar()->value();
    mainTextView->verticalScrollBar()->setValue(std::max(top - offsetFromTop, 0));
}

void EditorWindow::applyLineRole(Kestrine::LineRole role)
{
    if (mainTextView->hasMarkedText())
        return;
    // Copied before the focus moves and set again afterwards, so the role goes to the selection
    // that was there when it was chosen.
    QTextCursor noted = mainTextView->textCursor();
    mainTextView->setFocus();
    if (noted.selectionEnd() <= mainTextView->scriptDocument()->textLength())
        mainTextView->setTextCursor(noted);
    const QString text = mainTextView->toRawText();
    // The search runs backwards from the character before the selection. In "ab\ncd" with the
    // caret at 4 it starts at 3 and finds the break at 2, so the line starts at 3; with no break,
    // -1 + 1 gives 0. Position 0 is handled apart because lastIndexOf takes -1 as the last
    // character.
    const qsizetype lineStart
        = noted.selectionStart() == 0 ? 0 : text.lastIndexOf(u'\n', noted.selectionStart() - 1) + 1;
    const qsizetype lineBreak = text.indexOf(u'\n', noted.selectionEnd());
    const qsizetype lineEnd = lineBreak < 0 ? text.size() : lineBreak;
    // A blank line is about to become a formatted line: the line above gets the sentence mark it lacks.
    if (QStringView(text).mid(lineStart, lineEnd - lineStart).trimmed().isEmpty())
        voiceWritingState->insertTrailingPunctuation();
    if (mainTextView->isComposing())
        return;
    // Cursor and text are read anew, since a mark inserted above shifts the positions after it. If
    // format returns no edit, the text stays as it is.
    const QTextCursor cursor = mainTextView->textCursor();
    const Kestrine::TextRange selection {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    if (const std::optional<Kestrine::TextEdit> edit
        = Kestrine::ScriptEditing::format(role, mainTextView->toRawText(), selection))
        mainTextView->applyTextEdit(*edit);
}

void EditorWindow::scheduleChromeFade()
{
    if (isImmersiveMode || isVoiceWritingActive())
        return;
    // Starting the timer again replaces the wait in progress, so each further edit puts off the
    // change that is due: the dimming at first, the restoring once the chrome is dimmed.
    chromeTimer.start(chromeDimmedForTyping ? editorTimings().chromeRestoreDelay : editorTimings().chromeDimDelay);
}

void EditorWindow::dimChromeForTyping()
{
    // Tested again here because focus mode or voice writing may have begun since the fade was
    // scheduled.
    if (isImmersiveMode || isVoiceWritingActive())
        return;
    chromeDimmedForTyping = true;
    setChromeOpacity(0.14, 0.22);
}

void EditorWindow::restoreChrome()
{
    chromeTimer.stop();
    // The exchange clears the flag and tells whether it was set, so the widgets are left alone
    // when nothing was dimmed.
    if (!std::exchange(chromeDimmedForTyping, false))
        return;
    setChromeOpacity(1.0, 1.0);
}

void EditorWindow::setChromeOpacity(qreal markerBarOpacity, qreal footerOpacity)
{
    const auto apply = [](QWidget* widget, qreal opacity) {
        // Full opacity removes the effect, so the widget is painted directly again and not through
        // an effect set to 1.0.
        if (opacity >= 1.0) {
            widget->setGraphicsEffect(nullptr);
            return;
        }
        auto* effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(opacity);
        // The widget takes ownership and deletes the effect it had before, so repeated dimming
        // does not pile up effects.
        widget->setGraphicsEffect(effect);
    };
    apply(formatMarkerBar, markerBarOpacity);
    apply(footer, footerOpacity);
}

}
