// The saving half of ManuscriptDocument: saves on the document's worker, the check for a file that another
// program changed, and autosave in place.

#include "Norvelia/Document/ManuscriptDocument.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

// What a save reports back to the main thread.
struct ManuscriptDocument::FinishedSave {
    SaveOutcome outcome;
    SaveOperation operation;
    QString location;
    quint64 revision;
    quint64 changeToken;
    std::optional<FileStamp> stamp;
};

bool ManuscriptDocument::isPrimary(SaveOperation operation)
{
    return operation != SaveOperation::saveTo;
}

QByteArray ManuscriptDocument::dataForSaving() const
{
    const DocumentFile file = textBuffer.snapshot().file;
    DocumentFile::validateText(file.text());
    return file.encoded();
}

bool ManuscriptDocument::isTextInFile() const
{
    return isRevisionInFile(textBuffer.currentRevision());
}

void ManuscriptDocument::save(const QString& filePath, SaveOperation operation, SaveCompletion completion)
{
    const bool isInPlace = operation == SaveOperation::save || operation == SaveOperation::autosaveInPlace;
    startSave(filePath, operation, isInPlace, std::move(completion));
}

void ManuscriptDocument::overwriteOutsideChange(SaveCompletion completion)
{
    startSave(path, SaveOperation::save, false, std::move(completion));
}

void ManuscriptDocument::startSave(
    const QString& filePath, SaveOperation operation, bool isCheckingOutsideChange, SaveCompletion completion)
{
    const quint64 revision = textBuffer.currentRevision();
    if (isPrimary(operation))
        ++pendingPrimarySaves;
    const QString location = absoluteFilePath(filePath);
    // Only the document's own file, as last read or written, is checked; another location is the author's
    // explicit choice.
    const std::optional<FileStamp> expectedStamp
        = isCheckingOutsideChange && location == path ? diskStamp : std::nullopt;
    const QPointer<ManuscriptDocument> self(this);

    fileIO.start([this, self, writer = services->fileWriter, expectedStamp, completion = std::move(completion),
                     save = FinishedSave {SaveOutcome::saved(), operation, location, revision, changeGeneration,
                         std::nullopt}]() mutable {
        // The bytes are whatever the buffer holds now, which may already be newer than `revision`.
        try {
            const std::optional<FileStamp> current
                = expectedStamp ? FileStamp::ofPath(save.location) : std::nullopt;
            // A file that is gone is written again: nothing of another program's would be lost.
            if (current && *current != *expectedStamp)
                save.outcome = SaveOutcome::changedOnDisk();
            else
                save.stamp = writer->write(save.location, dataForSaving());
        } catch (const Error& error) {
            save.outcome = SaveOutcome::failed(error);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, save, completion] {
                if (self)
                    self->finishSave(save);
                if (completion)
                    completion(save.outcome);
            },
            Qt::QueuedConnection);
    });
}

void ManuscriptDocument::finishSave(const FinishedSave& save)
{
    // A document closed meanwhile (a "don't save" close during an autosave) takes nothing from the save:
    // no mode, no status and nothing in the recovery folder.
    if (wasClosed)
        return;
    const bool isPrimarySave = isPrimary(save.operation);
    if (isPrimarySave)
        --pendingPrimarySaves;
    switch (save.outcome.kind) {
    case SaveOutcome::Kind::saved:
        if (!isPrimarySave)
            break;
        if (save.operation == SaveOperation::saveAs)
            setFilePath(save.location);
        diskStamp = save.stamp;
        isOutsideChangePending = false;
        saveFailure.reset();
        services->modes->setMode(mode, save.location);
        if (const DocumentBuffer::Snapshot snapshot = textBuffer.snapshot(); snapshot.revision == save.revision) {
            diskRevision = save.revision;
            diskText = snapshot.file.text();
            recoveryCopies.discardAfterSave();
            if (changeGeneration == save.changeToken)
                updateChangeCount(Change::cleared);
        } else {
            diskRevision.reset();
            diskText.reset();
            recoveryCopies.scheduleDraft();
        }
        break;
    case SaveOutcome::Kind::failed:
        saveFailure = save.outcome.error->description();
        break;
    case SaveOutcome::Kind::changedOnDisk:
        noteOutsideChange();
        break;
    case SaveOutcome::Kind::cancelled:
        break;
    }
    publishStorageStatus();
}

void ManuscriptDocument::noteOutsideChange()
{
    isOutsideChangePending = true;
    saveFailure.reset();
    // The author's text goes to the recovery copy at once rather than after the usual delay.
    recoveryCopies.writeDraftAtOnce();
    emit outsideChangeFound();
}

void ManuscriptDocument::scheduleAutosave()
{
    if (wasClosed || autosaveTimer->isActive() || path.isEmpty())
        return;
    autosaveTimer->start(services->timings.autosaveDelay);
}

void ManuscriptDocument::autosaveNow()
{
    // A file changed by another program waits for the author's decision.
    if (wasClosed || path.isEmpty() || !isEdited() || isOutsideChangePending || isAutosaveHeld)
        return;
    if (pendingPrimarySaves > 0) {
        scheduleAutosave();
        return;
    }
    save(path, SaveOperation::autosaveInPlace);
}

void ManuscriptDocument::holdAutosave()
{
    isAutosaveHeld = true;
}

void ManuscriptDocument::releaseAutosave()
{
    isAutosaveHeld = false;
    if (isEdited())
        scheduleAutosave();
}

}
