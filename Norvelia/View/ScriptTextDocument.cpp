#include "Norvelia/View/ScriptTextDocument.h"

#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextFrame>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// Characters of room kept after the text for what is typed next.
constexpr qsizetype typingRoom = 1 << 16;
// From this length on, the copies the text leaves behind are filled again rather than let go: a fresh
// block of tens of megabytes costs many times the copy in page faults, once after every key.
constexpr qsizetype recycledFrom = 1 << 20;
// Two: while the author types, the copy the document holds is the one handed over a key before; after a
// pause the index holds another.
constexpr qsizetype sparesKept = 2;
// An append takes about this many characters at least (whole lines) between looks at the budget.
constexpr qsizetype appendUnitLength = 4096;
// The copy of a shared text goes on this many characters between looks at the budget: a fraction of one.
constexpr qsizetype unsharingUnitLength = 1 << 18;

}

ScriptTextDocument::FormatBatch::FormatBatch(ScriptTextDocument& document)
    : document(document)
    , blocker(document)
    , wasModified(document.isModified())
    , editCursor(&document)
{
    // Read before the edit block starts: starting it counts a new revision.
    wasTextCurrent = document.previousTextRevision == document.revision();
    editCursor.beginEditBlock();
}

ScriptTextDocument::FormatBatch::~FormatBatch()
{
    editCursor.endEditBlock();
    document.setModified(wasModified);
    // A batch changes formats only: the copy of the text still holds.
    if (wasTextCurrent)
        document.previousTextRevision = document.revision();
}

ScriptTextDocument::ScriptTextDocument(IdleTurns& turns, QObject* parent)
    : QTextDocument(parent)
    , turns(turns)
    , appending([this](const SliceBudget& budget) { return appendPendingSlice(budget); }, turns)
    , unsharing([this](const SliceBudget& budget) { return unshareSlice(budget); }, turns)
{
    setUndoRedoEnabled(false);
    setDocumentLayout(new ScriptDocumentLayout(this, turns));
    // Lines run left to right: Qt would otherwise scan every line for its direction each time it lays out
    // the lines after an edit.
    QTextOption option = defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    setDefaultTextOption(option);
    connect(this, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (!isLoading)
            noteContentsChange(position, removed, added);
    });
}

void ScriptTextDocument::setIdleScheduler(IdleWork::Scheduler scheduler, const Clock& clock)
{
    appending.setScheduler(std::move(scheduler), clock);
    scheduleAppend();
}

void ScriptTextDocument::noteContentsChange(qsizetype position, qsizetype removed, qsizetype added)
{
    const qsizetype length = textLength();
    // Edits are made in the document only, before the waiting text.
    const qsizetype previousLength = previousText.size() - pendingLength;
    // Qt counts the paragraph end after the last line, which is no character of the text.
    removed = std::max<qsizetype>(std::min(removed, previousLength - position), 0);
    added = std::max<qsizetype>(std::min(added, length - position), 0);
    QString removedText;
    QString insertedText;
    if (position >= 0 && position <= previousLength && previousLength - removed + added == length) {
        removedText = previousText.mid(position, removed);
        insertedText = rawTextBetween(position, position + added);
    } else {
        // A report that does not fit the text: compare the whole text instead.
        const QString text = convertedRawText();
        qsizetype head = 0;
        while (head < text.size() && head < previousText.size() && text[head] == previousText[head])
            ++head;
        position = head;
        removedText = previousText.mid(head);
        insertedText = text.mid(head);
    }
    // Qt reports whole blocks whose characters partly stayed: keep only what changed.
    qsizetype head = 0;
    while (head < removedText.size() && head < insertedText.size() && removedText[head] == insertedText[head])
        ++head;
    qsizetype tail = 0;
    while (tail < removedText.size() - head && tail < insertedText.size() - head
           && removedText[removedText.size() - 1 - tail] == insertedText[insertedText.size() - 1 - tail])
        ++tail;
    // Never split a surrogate pair between the kept and the changed part.
    if (head > 0 && QChar::isHighSurrogate(removedText[head - 1].unicode()))
        --head;
    if (tail > 0 && QChar::isLowSurrogate(removedText[removedText.size() - tail].unicode()))
        --tail;
    removedText = removedText.mid(head, removedText.size() - head - tail);
    insertedText = insertedText.mid(head, insertedText.size() - head - tail);
    position += head;
    finishUnsharing();
    previousText.replace(position, removedText.size(), insertedText);
    previousTextRevision = revision();
    if (removedText.isEmpty() && insertedText.isEmpty())
        return;
    emit textReplaced(position, removedText, insertedText);
    emit charactersEdited(position, removedText.size(), insertedText.size());
}

void ScriptTextDocument::noteLiveDictationChanged(ScriptTextView* view)
{
    dictatingView = view;
    emit liveDictationChanged();
}

ScriptTextView* ScriptTextDocument::liveDictationView() const
{
    return dictatingView;
}

QString ScriptTextDocument::rawTextBetween(qsizetype position, qsizetype end) const
{
    if (end <= position)
        return {};
    QTextCursor cursor(const_cast<ScriptTextDocument*>(this));
    cursor.setPosition(int(position));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

QString ScriptTextDocument::toRawText() const
{
    if (previousTextRevision != revision())
        return convertedRawText();
    scheduleUnsharing();
    return previousText;
}

void ScriptTextDocument::scheduleUnsharing() const
{
    unsharing.schedule();
}

bool ScriptTextDocument::isUnsharingDue() const
{
    // With room to grow, so that typing does not move the whole text to a larger block either.
    return !previousText.isDetached() || previousText.capacity() < previousText.size() + typingRoom / 2;
}

bool ScriptTextDocument::unshareSlice(const SliceBudget& budget) const
{
    if (!isUnsharingDue()) {
        // Whoever shared the text let go of it meanwhile.
        unsharedText.clear();
        return false;
    }
    if (unsharedText.isNull()) {
        const qsizetype leastRoom = previousText.size() + typingRoom / 2;
        unsharedText = takeSpareText(leastRoom);
        if (unsharedText.capacity() < leastRoom)
            unsharedText.reserve(previousText.size() + typingRoom);
    }
    // A shared text stays as it is, so the parts copied in earlier turns still hold.
    do {
        const qsizetype copied = unsharedText.size();
        unsharedText.append(previousText.constData() + copied,
                            std::min(unsharingUnitLength, previousText.size() - copied));
    } while (unsharedText.size() < previousText.size() && !budget.isSpent());
    if (unsharedText.size() < previousText.size())
        return true;
    QString left = std::exchange(previousText, std::exchange(unsharedText, QString()));
    if (left.size() >= recycledFrom) {
        spareTexts.append(std::move(left));
        if (spareTexts.size() > sparesKept)
            spareTexts.removeFirst();
    }
    return false;
}

void ScriptTextDocument::finishUnsharing() const
{
    if (!unsharing.isScheduled() && unsharedText.isNull())
        return;
    unsharing.cancel();
    unshareSlice(SliceBudget::unbounded());
}

QString ScriptTextDocument::takeSpareText(qsizetype capacity) const
{
    for (qsizetype index = 0; index < spareTexts.size(); ++index) {
        // A copy some reader still holds is theirs to keep as it is.
        if (spareTexts[index].isDetached() && spareTexts[index].capacity() >= capacity) {
            QString spare = spareTexts.takeAt(index);
            spare.truncate(0);
            return spare;
        }
    }
    return {};
}

QString ScriptTextDocument::convertedRawText() const
{
    QString text = QTextDocument::toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text.append(QStringView(previousText).last(pendingLength));
}

QString ScriptTextDocument::lineText(Kestrine::TextRange range) const
{
    const QTextBlock block = findBlock(int(range.location));
    return block.text().mid(range.location - block.position(), range.length);
}

Kestrine::TextRange ScriptTextDocument::lineRangeAt(qsizetype position) const
{
    const QTextBlock block = findBlock(int(position));
    const qsizetype length = block.next().isValid() ? block.length() : block.length() - 1;
    return Kestrine::TextRange{block.position(), length};
}

void ScriptTextDocument::setTextMargins(qreal horizontal, qreal vertical)
{
    const QSignalBlocker blocker(this);
    const bool wasModified = isModified();
    // Margins are no characters: the copy of the text still holds after them.
    const bool wasTextCurrent = previousTextRevision == revision();
    // A change of the root frame lays the whole text out at once; with no page size the layout ignores it,
    // and setting the size again starts the same piecewise layout as a change of width.
    const QSizeF size = pageSize();
    setPageSize(QSizeF());
    QTextFrameFormat frame = rootFrame()->frameFormat();
    frame.setLeftMargin(horizontal);
    frame.setRightMargin(horizontal);
    frame.setTopMargin(vertical);
    frame.setBottomMargin(vertical);
    rootFrame()->setFrameFormat(frame);
    setPageSize(size);
    setModified(wasModified);
    if (wasTextCurrent)
        previousTextRevision = revision();
}

qreal ScriptTextDocument::horizontalTextMargin() const
{
    return rootFrame()->frameFormat().leftMargin();
}

qreal ScriptTextDocument::verticalTextMargin() const
{
    return rootFrame()->frameFormat().topMargin();
}

void ScriptTextDocument::loadText(const std::function<void(QTextCursor&)>& fill, const QString& pendingText,
                                  const QTextCharFormat& format)
{
    pendingLength = 0;
    hurriedThrough = 0;
    appending.cancel();
    const qreal horizontal = horizontalTextMargin();
    const qreal vertical = verticalTextMargin();
    {
        const QScopedValueRollback loading(isLoading, true);
        // Emptied and filled in one edit block, the text is laid out from the top a bit at a time, as after
        // setPlainText; filled through a cursor otherwise, it would be laid out whole at once.
        QTextCursor cursor(this);
        cursor.beginEditBlock();
        clear();
        fill(cursor);
        cursor.endEditBlock();
    }
    // Emptying the document replaced its root frame, which held the margins.
    setTextMargins(horizontal, vertical);
    setModified(false);
    unsharing.cancel();
    unsharedText = QString();
    spareTexts.clear();
    previousText = convertedRawText() + pendingText;
    previousTextRevision = revision();
    pendingLength = pendingText.size();
    pendingFormat = format;
    emit textLoaded();
    scheduleAppend();
}

QString ScriptTextDocument::withPlainLineBreaks(const QString& text)
{
    QString lines = text;
    lines.replace(u"\r\n"_s, u"\n"_s);
    for (char16_t lineBreak : {u'\r', char16_t(QChar::ParagraphSeparator), u'\xFDD0', u'\xFDD1'})
        lines.replace(lineBreak, u'\n');
    return lines;
}

void ScriptTextDocument::loadLines(const QString& lines, const QTextCharFormat& format, qsizetype shownFrom)
{
    // Qt takes a long text in whole far slower than the eye waits: the head is shown while the rest follows.
    const qsizetype loadedEnd = lines.size() > longestLoadedAtOnce
        ? lines.indexOf(u'\n', std::max<qsizetype>(shownFrom, 0) + loadHeadLength)
        : -1;
    if (loadedEnd < 0) {
        loadText([&](QTextCursor& cursor) { cursor.insertText(lines, format); });
        return;
    }
    loadText([&](QTextCursor& cursor) { cursor.insertText(lines.first(loadedEnd), format); },
             lines.sliced(loadedEnd), format);
}

void ScriptTextDocument::scheduleAppend()
{
    if (hasPendingText())
        appending.schedule();
}

bool ScriptTextDocument::appendPendingSlice(const SliceBudget& budget)
{
    const bool isHurried = hurriedThrough > textLength();
    const SliceBudget slice = isHurried ? budget.renewed(hurriedSliceLength) : budget;
    const qsizetype sliceEnd = textLength() + (isHurried ? hurriedThrough - textLength() : appendSliceLength);
    do
        appendPendingThrough(std::min(sliceEnd, textLength() + appendUnitLength));
    while (hasPendingText() && textLength() < sliceEnd && !slice.isSpent());
    return hasPendingText();
}

void ScriptTextDocument::hurryAppendingThrough(qsizetype position)
{
    hurriedThrough = std::max(hurriedThrough, position);
}

void ScriptTextDocument::appendPendingThrough(qsizetype position)
{
    const qsizetype start = previousText.size() - pendingLength;
    if (pendingLength == 0 || position <= start)
        return;
    // The line ends at the first line break from `position` on, where the next slice starts.
    const qsizetype lineBreak = position < previousText.size() ? previousText.indexOf(u'\n', position) : -1;
    const qsizetype sliceEnd = lineBreak < 0 ? previousText.size() : lineBreak;
    const bool wasModified = isModified();
    // The copy of the text holds the appended characters already.
    const bool wasTextCurrent = previousTextRevision == revision();
    {
        const QScopedValueRollback loading(isLoading, true);
        QTextCursor cursor(this);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        cursor.insertText(previousText.mid(start, sliceEnd - start), pendingFormat);
        cursor.endEditBlock();
    }
    pendingLength = previousText.size() - sliceEnd;
    setModified(wasModified);
    if (wasTextCurrent)
        previousTextRevision = revision();
    emit textAppended(start, sliceEnd - start);
}

}
