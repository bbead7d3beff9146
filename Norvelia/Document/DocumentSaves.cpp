#include "Norvelia/Document/DocumentSaves.h"

#include "Norvelia/Document/ManuscriptDocument.h"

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
    const std::optional<FileStamp> expectedStamp
        = options.isCheckingOutsideChange && options.location == document.filePath() ? diskStamp : std::nullopt;
    const QPointer<DocumentSaves> self(this);
    fileIO.start([this, self, writer = services->fileWriter, expectedStamp, completion = std::move(completion),
                     save = FinishedSave {options, SaveOutcome::saved(), std::nullopt}]() mutable {
        try {
            const std::optional<FileStamp> current
                = expectedStamp ? FileStamp::ofPath(save.options.location) : std::nullopt;
            // A file that is gone is written again: nothing of another program's would be lost.
            if (current && *current != *expectedStamp)
                save.outcome = SaveOutcome::changedOnDisk();
            else
                save.stamp = writer->write(save.options.location, document.dataForSaving());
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
            diskStamp = save.stamp;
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
