#pragma once

#include "Kestrine/Drafts/DraftRecord.h"
#include "Norvelia/Document/DocumentServices.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <memory>
#include <optional>

namespace Norvelia {

class ManuscriptDocument;

// The recovery copy of one document: while the document's text is not in its file, a copy of it is kept in
// the recovery folder so that it survives a crash, a forced quit or a power loss. It writes at most one copy
// at a time, about one per recovery delay while the author types, and knows which revision of the text the
// copy holds (`draftRevision`) and whether the last write for the current text failed. The document drives
// it and reads the state for its storage status; it asks the document for the text, its name and whether a
// revision is the file's, and announces every change of its state.
//
// Main thread only, but for its own worker, which makes every call into the recovery folder, in order;
// their results come back to the main thread and are dropped once this object is gone.
class RecoveryCopies : public QObject {
    Q_OBJECT

public:
    // The document owns it and outlives it; the services are the document's.
    RecoveryCopies(const ManuscriptDocument& document, std::shared_ptr<DocumentServices> services);

    // The id under which the document's copy is stored; new for every document, and after a copy is set
    // aside.
    const QUuid& recoveryID() const { return recoveryId; }
    // The revision of the text that the copy holds; none while no copy is noted.
    const std::optional<quint64>& draftRevision() const { return copiedRevision; }
    // The description of the last write that failed for the current text.
    const std::optional<QString>& draftFailure() const { return writeFailure; }
    // Removing a copy failed; cleared by the next discard.
    bool hasCleanupFailure() const { return isCleanupFailed; }

    // The copy the document was made from, held until the document's first save that no edit raced.
    const std::optional<Kestrine::DraftRecord>& recoveredOriginal() const { return recoveredDraft; }
    void setRecoveredOriginal(const Kestrine::DraftRecord& draft);

    // Arms a write of the copy after the recovery delay, unless one is armed or being written.
    void scheduleDraft();
    // Writes the copy of the current text at once rather than after the delay: now, or as soon as a write in
    // flight of an older text ends. Nothing when the copy holds the current text.
    void writeDraftAtOnce();
    // True from writeDraftAtOnce until the write of the current text has ended, written or failed.
    bool isWritingAtOnce() const { return isWantedAtOnce; }
    // Sets the copy there is aside, before the document's text is replaced by another program's version of
    // its file: it stays in the recovery folder until the document's next clean save (and when the document
    // closes before one, for the author to find), and later copies go under a new id.
    void setCopyAside();
    // A save that wrote the file in place put its text in the copy first, which then held `revision` (a
    // newer copy stays in place of an older one). Announces nothing: the document publishes its state as it
    // takes in the save.
    void noteCopyWrittenBySave(quint64 revision);
    // The text is the file's text again, typed back to it or read: the copy and a failure to write it go.
    void discard();
    // A save wrote the text and no edit raced it: as discard, and the copy the document was made from goes
    // too when it still holds what was adopted.
    void discardAfterSave();
    // Stops: waits for the writes and removals in flight, then removes the copy. Nothing is written or noted
    // afterwards.
    void close();
    // Blocks until the calls into the recovery folder already started have ended.
    void waitForPendingWrites();

signals:
    // The copy's revision, its write failure or its cleanup failure may have changed.
    void stateChanged();

private:
    void writeDraftNow();
    // The write of `revision` to the copy of `id` ended: the copy held `heldRevision` then, or the write failed.
    void finishDraftWrite(const std::optional<quint64>& heldRevision, const std::optional<Kestrine::Error>& error,
        quint64 revision, const QUuid& id);
    void noteCopiedRevision(quint64 revision);
    // Removes the copy, and the copies of `adopted` and `setAside` with it.
    void discardRecoveryCopy(const std::optional<Kestrine::DraftRecord>& adopted, const QList<QUuid>& setAside = {});
    void markCleanupFailure();

    const ManuscriptDocument& document;
    const std::shared_ptr<DocumentServices> services;
    QUuid recoveryId;
    // Copies set aside, removed by the next clean save.
    QList<QUuid> setAsideIds;
    std::optional<quint64> copiedRevision;
    std::optional<QString> writeFailure;
    bool isCleanupFailed = false;
    bool isDraftWriting = false;
    bool isWantedAtOnce = false;
    bool isClosed = false;
    std::optional<Kestrine::DraftRecord> recoveredDraft;

    // Made from the services' clock, which outlives them.
    const std::unique_ptr<Timer> draftTimer;
    // Last, so that it stops before anything its tasks use goes away.
    QThreadPool draftIO;
};

}
