// The saving half of ManuscriptDocument: which saves look for another program's change, and what a finished
// save changes in what the document believes about its file. Its DocumentSaves write and autosave.

#include "Norvelia/Document/ManuscriptDocument.h"

#include <utility>

using namespace Kestrine;

namespace Norvelia {

QByteArray ManuscriptDocument::dataForSaving() const
{
    const DocumentFile file = textBuffer.snapshot().file;
    DocumentFile::validateText(file.text());
    return file.encoded();
}

bool ManuscriptDocument::isTextInFile() const
{
    return !isFileGone && isRevisionInFile(textBuffer.currentRevision());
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
    saves.start({.location = absoluteFilePath(filePath),
                    .operation = operation,
                    .revision = textBuffer.currentRevision(),
                    .changeToken = changeGeneration,
                    .isCheckingOutsideChange = isCheckingOutsideChange,
                    .isOutsideChangeKnown = isBehindTakenChange()},
        std::move(completion));
}

void ManuscriptDocument::finishSave(const DocumentSaves::FinishedSave& save)
{
    const DocumentSaves::SaveOptions& options = save.options;
    // Whatever came of a write in place, the copy holds the text it was given first; a clean save removes it.
    if (save.copiedRevision)
        recoveryCopies.noteCopyWrittenBySave(*save.copiedRevision);
    switch (save.outcome.kind) {
    case SaveOutcome::Kind::saved:
        if (!DocumentSaves::isPrimary(options.operation))
            break;
        if (options.operation == SaveOperation::saveAs)
            setFilePath(options.location);
        isOutsideChangePending = false;
        isFileGone = false;
        hasTakenStep = false;
        saveFailure.reset();
        services->modes->setMode(mode, options.location);
        if (const DocumentBuffer::Snapshot snapshot = textBuffer.snapshot(); snapshot.revision == options.revision) {
            diskRevision = options.revision;
            diskText = snapshot.file.text();
            recoveryCopies.discardAfterSave();
            if (changeGeneration == options.changeToken)
                updateChangeCount(Change::cleared);
        } else {
            diskRevision.reset();
            diskText.reset();
            recoveryCopies.scheduleDraft();
        }
        watchFile();
        break;
    case SaveOutcome::Kind::failed:
        saveFailure = save.outcome.error->description();
        // No text is the file's now: going back to the old text must not count as saved.
        if (save.isFileIncomplete)
            forgetDiskText();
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
    isOutsideChangeUnannounced = true;
    // Unless the check was skipped because the file holds the text the document took from it.
    if (!isBehindTakenChange())
        forgetDiskText();
    saveFailure.reset();
    // The author's text goes to the recovery copy at once rather than after the usual delay.
    recoveryCopies.writeDraftAtOnce();
    announceOutsideChangeOnceCopied();
}

void ManuscriptDocument::announceOutsideChangeOnceCopied()
{
    if (!isOutsideChangeUnannounced || recoveryCopies.isWritingAtOnce())
        return;
    isOutsideChangeUnannounced = false;
    emit outsideChangeFound();
}

}
