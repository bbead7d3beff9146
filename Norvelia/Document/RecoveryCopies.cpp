#include "Norvelia/Document/RecoveryCopies.h"

#include "Norvelia/Document/ManuscriptDocument.h"

#include <QDateTime>

#include <utility>

using namespace Kestrine;

namespace Norvelia {

RecoveryCopies::RecoveryCopies(const ManuscriptDocument& document, std::shared_ptr<DocumentServices> services)
    : document(document)
    , services(std::move(services))
    , recoveryId(QUuid::createUuid())
    , draftTimer(this->services->clock->makeTimer(Timer::Kind::singleShot, [this] { writeDraftNow(); }))
{
    draftIO.setMaxThreadCount(1);
}

void RecoveryCopies::setRecoveredOriginal(const DraftRecord& draft)
{
    recoveredDraft = draft;
}

// A throttle, not a debounce: edits while a copy is armed or being written neither re-arm nor postpone it,
// and the end of a write re-arms when the text moved on, so continuous typing gets a copy about every delay.
void RecoveryCopies::scheduleDraft()
{
    if (isClosed || draftTimer->isActive() || isDraftWriting)
        return;
    draftTimer->start(services->timings.recoveryCopyDelay);
}

void RecoveryCopies::writeDraftAtOnce()
{
    if (!isDraftWriting && copiedRevision != document.buffer().currentRevision())
        writeDraftNow();
}

void RecoveryCopies::writeDraftNow()
{
    draftTimer->stop();
    const DocumentBuffer::Snapshot snapshot = document.buffer().snapshot();
    const quint64 revision = snapshot.revision;
    if (isClosed || isDraftWriting || document.isRevisionInFile(revision) || copiedRevision == revision)
        return;
    isDraftWriting = true;
    const DraftRecord record(recoveryId, document.displayName(), snapshot.file.text(), snapshot.file.encoding(),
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

void RecoveryCopies::finishDraftWrite(const std::optional<Error>& error, quint64 revision)
{
    if (isClosed)
        return;
    isDraftWriting = false;
    const quint64 current = document.buffer().currentRevision();
    // When the text became the saved text meanwhile, the removal of the copy is already queued behind this
    // write: nothing is noted.
    if (!document.isRevisionInFile(current)) {
        if (!error) {
            copiedRevision = revision;
            if (revision == current)
                writeFailure.reset();
        } else if (revision == current) {
            writeFailure = error->description();
        }
        if (revision != current)
            scheduleDraft();
    }
    emit stateChanged();
}

void RecoveryCopies::noteCopyWrittenBySave(quint64 revision)
{
    copiedRevision = revision;
    if (revision == document.buffer().currentRevision())
        writeFailure.reset();
}

void RecoveryCopies::discard()
{
    writeFailure.reset();
    discardRecoveryCopy(std::nullopt);
}

void RecoveryCopies::discardAfterSave()
{
    writeFailure.reset();
    discardRecoveryCopy(recoveredDraft);
    recoveredDraft.reset();
}

void RecoveryCopies::discardRecoveryCopy(const std::optional<DraftRecord>& adopted)
{
    if (!copiedRevision && !isDraftWriting && !isCleanupFailed && !adopted)
        return;
    copiedRevision.reset();
    isCleanupFailed = false;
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

void RecoveryCopies::markCleanupFailure()
{
    isCleanupFailed = true;
    emit stateChanged();
}

void RecoveryCopies::close()
{
    isClosed = true;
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

void RecoveryCopies::waitForPendingWrites()
{
    draftIO.waitForDone();
}

}
