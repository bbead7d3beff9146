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
    isWantedAtOnce = true;
    // A write in flight ends first; its end writes the current text at once.
    if (!isDraftWriting)
        writeDraftNow();
}

void RecoveryCopies::writeDraftNow()
{
    draftTimer->stop();
    if (isDraftWriting)
        return;
    const DocumentBuffer::Snapshot snapshot = document.buffer().snapshot();
    const quint64 revision = snapshot.revision;
    if (isClosed || document.isRevisionInFile(revision) || copiedRevision == revision) {
        isWantedAtOnce = false;
        return;
    }
    isDraftWriting = true;
    const DraftRecord record(recoveryId, document.displayName(), snapshot.file.text(), snapshot.file.encoding(),
        QDateTime::currentDateTimeUtc(), revision);
    draftIO.start([this, store = services->drafts, record, revision] {
        std::optional<quint64> heldRevision;
        std::optional<Error> failure;
        try {
            heldRevision = store.save(record);
        } catch (const Error& error) {
            failure = error;
        }
        QMetaObject::invokeMethod(
            this,
            [this, heldRevision, failure, revision, id = record.id()] {
                finishDraftWrite(heldRevision, failure, revision, id);
            },
            Qt::QueuedConnection);
    });
}

void RecoveryCopies::finishDraftWrite(const std::optional<quint64>& heldRevision, const std::optional<Error>& error,
    quint64 revision, const QUuid& id)
{
    if (isClosed)
        return;
    isDraftWriting = false;
    const quint64 current = document.buffer().currentRevision();
    bool isCurrentSettled = revision == current;
    // When the text became the saved text meanwhile, the removal of the copy is already queued behind this
    // write: nothing is noted. Nor is a write of a copy set aside since.
    if (!document.isRevisionInFile(current) && id == recoveryId) {
        if (heldRevision)
            noteCopiedRevision(*heldRevision);
        else if (revision == current)
            writeFailure = error->description();
        // A save may have put the current text in the copy while this older one was written, or dropped.
        isCurrentSettled = isCurrentSettled || copiedRevision == current;
        if (!isCurrentSettled && isWantedAtOnce)
            writeDraftNow();
        else if (!isCurrentSettled)
            scheduleDraft();
    }
    if (isCurrentSettled || document.isRevisionInFile(current))
        isWantedAtOnce = false;
    emit stateChanged();
}

void RecoveryCopies::noteCopyWrittenBySave(quint64 revision)
{
    noteCopiedRevision(revision);
}

void RecoveryCopies::noteCopiedRevision(quint64 revision)
{
    // The two workers' copies come back in any order: the copy holds the newest text that either put there.
    if (copiedRevision > revision)
        return;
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
    discardRecoveryCopy(recoveredDraft, std::exchange(setAsideIds, {}));
    recoveredDraft.reset();
}

void RecoveryCopies::setCopyAside()
{
    if (!copiedRevision && !isDraftWriting)
        return;
    setAsideIds.append(recoveryId);
    recoveryId = QUuid::createUuid();
    copiedRevision.reset();
    writeFailure.reset();
}

void RecoveryCopies::discardRecoveryCopy(const std::optional<DraftRecord>& adopted, const QList<QUuid>& setAside)
{
    if (!copiedRevision && !isDraftWriting && !isCleanupFailed && !adopted && setAside.isEmpty())
        return;
    copiedRevision.reset();
    isCleanupFailed = false;
    // An armed timer is left to run: it finds the text saved and writes nothing.
    draftIO.start([this, store = services->drafts, id = recoveryId, adopted, setAside] {
        try {
            store.remove(id);
            for (const QUuid& setAsideId : setAside)
                store.remove(setAsideId);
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
