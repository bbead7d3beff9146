// The recovery-copy half of ManuscriptDocument: while the text is not in its file, a copy of it is kept in
// the recovery folder so that it survives a crash, a forced quit or a power loss.

#include "Norvelia/Document/ManuscriptDocument.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

// A throttle, not a debounce: edits while a copy is armed or being written neither re-arm nor postpone it,
// and the end of a write re-arms when the text moved on, so continuous typing gets a copy about every delay.
void ManuscriptDocument::scheduleDraft()
{
    if (wasClosed || draftTimer->isActive() || isDraftWriting)
        return;
    draftTimer->start(services->timings.recoveryCopyDelay);
}

void ManuscriptDocument::writeDraftNow()
{
    draftTimer->stop();
    const DocumentBuffer::Snapshot snapshot = textBuffer.snapshot();
    const quint64 revision = snapshot.revision;
    if (wasClosed || isDraftWriting || diskRevision == revision || draftRevision == revision)
        return;
    isDraftWriting = true;
    const DraftRecord record(recoveryId, displayName(), snapshot.file.text(), snapshot.file.encoding(),
        QDateTime::currentDateTimeUtc());
    draftIO.start([this, store = services->drafts, record, revision] {
        std::optional<Error> failure;
        try {
            store.save(record);
        } catch (const Error& error) {
            failure = error;
        }
        QMetaObject::invokeMethod(
            this, [this, failure, revision] { finishDraftWrite(failure, revision); }, Qt::QueuedConnection);
    });
}

void ManuscriptDocument::finishDraftWrite(const std::optional<Error>& error, quint64 revision)
{
    if (wasClosed)
        return;
    isDraftWriting = false;
    const quint64 current = textBuffer.currentRevision();
    // When the text became the saved text meanwhile, the removal of the copy is already queued behind this
    // write: nothing is noted.
    const bool isUnsaved = diskRevision != current;
    if (isUnsaved) {
        if (!error) {
            draftRevision = revision;
            if (revision == current)
                draftFailure.reset();
        } else if (revision == current) {
            draftFailure = error->description();
        }
        if (revision != current)
            scheduleDraft();
    }
    publishStorageStatus();
}

void ManuscriptDocument::discardRecoveryCopy(const std::optional<DraftRecord>& adopted)
{
    if (!draftRevision && !isDraftWriting && !hasCleanupFailure && !adopted)
        return;
    draftRevision.reset();
    hasCleanupFailure = false;
    // An armed timer is left to run: it finds the text saved and writes nothing.
    draftIO.start([this, store = services->drafts, id = recoveryId, adopted] {
        try {
            store.remove(id);
            if (adopted)
                store.removeIfUnchanged(*adopted);
        } catch (const Error&) {
            QMetaObject::invokeMethod(this, [this] { markCleanupFailure(); }, Qt::QueuedConnection);
        }
    });
}

void ManuscriptDocument::markCleanupFailure()
{
    hasCleanupFailure = true;
    publishStorageStatus();
}

void ManuscriptDocument::removeRecoveryCopyOnClose()
{
    // Queued behind every write and removal of this document, so waiting for the queue waits for them too.
    draftIO.start([store = services->drafts, id = recoveryId] {
        try {
            store.remove(id);
        } catch (const Error&) {
            // A copy that cannot be removed is offered again by the recover command; closing goes on.
        }
    });
    draftIO.waitForDone();
}

void ManuscriptDocument::adoptRecoveredDraft(const DraftRecord& draft)
{
    if (!path.isEmpty() || isEdited() || !textBuffer.isEmpty())
        return;
    recoveredDraft = draft;
    replaceText(DocumentFile(draft.text(), draft.encoding()),
        removingPathExtension(draft.name()) + u"（恢复）"_s);
}

}
