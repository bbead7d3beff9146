/*
 * Carries edits of the editor's "\n" text over to a document whose lines may break otherwise.
 * Edits are queued as the editor reports them, and update converts the queue and applies it to the
 * revision last synced. While `syncedRevision` is empty nothing is queued, and the next update for
 * such a document sends the whole converted text.
 */
#include "Norvelia/Editor/DocumentTextSync.h"

#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/View/ScriptTextDocument.h"

#include <QTextBlock>

#include <utility>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

QString withLineBreak(QString text, const QString& newline)
{
    return newline == u"\n"_s ? text : text.replace(u'\n', newline);
}

}

DocumentTextSync::DocumentTextSync(ScriptTextDocument& text, QObject* parent)
    : QObject(parent)
    , viewText(&text)
{
    connect(&text, &ScriptTextDocument::textReplaced, this, &DocumentTextSync::record);
    connect(&text, &ScriptTextDocument::textLoaded, this, &DocumentTextSync::restart);
}

void DocumentTextSync::restart()
{
    edits.clear();
    syncedRevision.reset();
}

void DocumentTextSync::record(qsizetype position, const QString& removedText, const QString& insertedText)
{
    // Without a synced revision there is no text to apply the edit to, and the next update sends
    // everything anyway.
    if (!syncedRevision)
        return;
    // The document's blocks are its lines: the block that holds `position` counts the line breaks before it.
    const qsizetype breaksBefore = viewText->findBlock(int(position)).blockNumber();
    edits.append({position, breaksBefore, removedText.size(), removedText.count(u'\n'), insertedText});
}

void DocumentTextSync::update(ManuscriptDocument& document, const QString& wholeText)
{
    const QString newline = document.buffer().preferredNewline();
    if (newline == u"\n"_s) {
        // Drops the synced revision too, so that edits are not applied to an outdated base if the
        // document's line break changes later.
        restart();
        document.updateText(wholeText);
        return;
    }
    if (!syncedRevision) {
        updateWhole(document, wholeText, newline);
        return;
    }
    if (edits.isEmpty())
        return;
    // Each line break of the editor's text is `extra` code units longer in the document's text.
    const qsizetype extra = newline.size() - 1;
    QList<DocumentBuffer::Replacement> replacements;
    replacements.reserve(edits.size());
    qsizetype breaks = syncedBreaks;
    for (Edit& edit : edits) {
        // Counted before the inserted text is moved out below.
        const qsizetype insertedBreaks = edit.insertedText.count(u'\n');
        // With "\r\n", `extra` is 1: an edit at 10 with 2 breaks before it, removing 5 units of
        // which 1 is a break, becomes position 12 and length 6. The replacements keep the order in
        // which the edits were made, as each position counts in the text that the earlier ones
        // left.
        replacements.append({edit.position + edit.breaksBefore * extra,
                             edit.removedLength + edit.removedBreaks * extra,
                             withLineBreak(std::move(edit.insertedText), newline)});
        breaks += insertedBreaks - edit.removedBreaks;
    }
    edits.clear();
    // The length the document's text should have afterwards: 100 units with 4 breaks make 104 for
    // "\r\n". When applyEdits refuses the edits, the whole text is sent instead.
    const qsizetype length = wholeText.size() + breaks * extra;
    if (!document.applyEdits(*syncedRevision, replacements, length)) {
        updateWhole(document, wholeText, newline);
        return;
    }
    // Applying the edits gives the document's current revision anew; the next batch has to start
    // from it.
    syncedRevision = document.buffer().currentRevision();
    syncedBreaks = breaks;
}

void DocumentTextSync::updateWhole(ManuscriptDocument& document, const QString& wholeText, const QString& newline)
{
    edits.clear();
    document.updateText(withLineBreak(wholeText, newline));
    syncedRevision = document.buffer().currentRevision();
    syncedBreaks = wholeText.count(u'\n');
}

}
