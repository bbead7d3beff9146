#include "Norvelia/Document/DocumentSaves.h"

#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/SaveTarget.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

using namespace Kestrine;

namespace Norvelia {

DocumentSaves::DocumentSaves(ManuscriptDocument& document, std::shared_ptr<DocumentServices> services)
    : document(document)
    , services(std::move(services))
    , autosaveTimer(this->services->clock->makeTimer(Timer::Kind::singleShot, [this] { autosaveNow(); }))
{
    fileIO.setMaxThreadCount(1);
}

void DocumentSaves::start(const SaveOptions& options, SaveCompletion completion)
{
    if (isPrimary(options.operation))
        ++pendingPrimarySaves;
    // Only the document's own file, as last read or written, is checked; another location is the author's
    // explicit choice.
    const bool isOwnFile = options.location == document.filePath();
    const SaveTarget::Request request {.location = options.location,
        .folderAccess = document.libraryFolderAccess(),
        .isOwnFile = isOwnFile,
        .knownFile = isOwnFile ? diskFile : std::nullopt,
        .isCheckingOutsideChange = options.isCheckingOutsideChange};
    const QPointer<DocumentSaves> self(this);
    fileIO.start([this, self, writer = services->fileWriter, request, completion = std::move(completion),
                     save = FinishedSave {options, SaveOutcome::saved(), std::nullopt}]() mutable {
        try {
            const SaveTarget target = SaveTarget::find(request);
            if (target.isChangedOnDisk)
                save.outcome = SaveOutcome::changedOnDisk();
            else if (const std::optional<FileStamp> stamp
                     = writer->write(target.folder.get(), target.name, document.dataForSaving()))
                save.file = ReachedFile {*stamp, target.isThroughLink};
        } catch (const Error& error) {
            save.outcome = SaveOutcome::failed(error);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, save, completion] {
                if (self)
                    self->finish(save);
                if (completion)
                    completion(save.outcome);
            },
            Qt::QueuedConnection);
    });
}

void DocumentSaves::finish(const FinishedSave& save)
{
    // A document closed meanwhile (a "don't save" close during an autosave) takes nothing from the save:
    // no mode, no status and nothing in the recovery folder.
    if (document.isClosed())
        return;
    if (isPrimary(save.options.operation)) {
        --pendingPrimarySaves;
        if (save.outcome.kind == SaveOutcome::Kind::saved)
            diskFile = save.file;
    }
    emit saveFinished(save);
}

void DocumentSaves::scheduleAutosave()
{
    if (document.isClosed() || autosaveTimer->isActive() || document.filePath().isEmpty())
        return;
    autosaveTimer->start(services->timings.autosaveDelay);
}

void DocumentSaves::autosaveNow()
{
    // A file changed by another program waits for the author's decision.
    if (document.isClosed() || document.filePath().isEmpty() || !document.isEdited() || document.hasOutsideChange()
        || isAutosaveHeld)
        return;
    if (isPrimarySaveRunning()) {
        scheduleAutosave();
        return;
    }
    document.save(document.filePath(), SaveOperation::autosaveInPlace);
}

void DocumentSaves::holdAutosave()
{
    isAutosaveHeld = true;
}

void DocumentSaves::releaseAutosave()
{
    isAutosaveHeld = false;
    if (document.isEdited())
        scheduleAutosave();
}

void DocumentSaves::waitForPendingWrites()
{
    fileIO.waitForDone();
}

}
