#include "Norvelia/Document/DocumentSaves.h"

#include "Kestrine/Files/ChangedFileError.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/SaveTarget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// The recovery copy that a write in place needs first could not be written, so the file `name` was not
// touched: the author must not look for the fault in the manuscript.
Error recoveryCopyFailure(const Error& error, const QString& name)
{
    return Error(error.domain(), error.code(),
        u"没能先把文字存为恢复副本：%1。“%2”没有改动。"_s.arg(error.description(), name));
}

bool isItemGone(int folder, const QString& name)
{
    struct stat status {};
    return ::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        && errno == ENOENT;
}

// The file or a folder on its way is not there.
bool isGoneError(const Error& error)
{
    return error.domain() == u"POSIX"_s && (error.code() == ENOENT || error.code() == ENOTDIR);
}

}

DocumentSaves::DocumentSaves(ManuscriptDocument& document, std::shared_ptr<DocumentServices> services)
    : document(document)
    , services(std::move(services))
    , autosaveTimer(this->services->clock->makeTimer(Timer::Kind::singleShot, [this] { autosaveNow(); }))
{
    fileIO.setMaxThreadCount(1);
}

void DocumentSaves::start(const SaveOptions& options, SaveCompletion completion)
{
    const bool isPrimarySave = isPrimary(options.operation);
    if (isPrimarySave)
        ++pendingPrimarySaves;
    const QPointer<DocumentSaves> self(this);
    // The text as the buffer holds it when the file is about to be written in place: at least as new as the
    // bytes written. Answers the revision that the copy holds then: its own, or a newer one that a timed copy
    // put there first.
    auto writeRecoveryCopy
        = [this, drafts = services->drafts, id = document.recoveryID(), name = document.displayName()] {
              const DocumentBuffer::Snapshot snapshot = document.buffer().snapshot();
              return drafts.save(DraftRecord(id, name, snapshot.file.text(), snapshot.file.encoding(),
                  QDateTime::currentDateTimeUtc(), snapshot.revision));
          };
    fileIO.start([this, self, isPrimarySave, writer = services->fileWriter,
                     request = targetRequest(options.location, options.isCheckingOutsideChange),
                     writeRecoveryCopy = std::move(writeRecoveryCopy), completion = std::move(completion),
                     save = FinishedSave {options, SaveOutcome::saved(), std::nullopt, std::nullopt}]() mutable {
        request = withKnownFile(std::move(request));
        // A file that takes the place of a link or of a file that is gone gets the mode of the file the
        // author opened.
        const std::optional<mode_t> newFilePermissions
            = request.knownFile ? std::optional<mode_t>(request.knownFile->stamp.mode) : std::nullopt;
        std::optional<SaveTarget> target;
        std::optional<Error> copyFailure;
        try {
            target = SaveTarget::find(request);
            if (target->isChangedOnDisk || (save.options.isCheckingOutsideChange && save.options.isOutsideChangeKnown))
                save.outcome = SaveOutcome::changedOnDisk();
            else if (const std::optional<FileStamp> stamp
                     = writer->write(target->folder.get(), target->name, document.dataForSaving(), newFilePermissions,
                         [&] {
                             try {
                                 save.copiedRevision = writeRecoveryCopy();
                             } catch (const Error& error) {
                                 copyFailure = error;
                                 throw;
                             }
                         }))
                save.file = ReachedFile {*stamp, target->linkedFile};
        } catch (const ChangedFileError& error) {
            save.outcome = SaveOutcome::failed(error);
            // The change is this program's own: the next save and the file's watch compare with the file as it
            // was left, and do not take it for another program's.
            if (isPrimarySave && request.isOwnFile) {
                save.isFileIncomplete = error.isContentIncomplete();
                noteDiskFile(error.leftFile() ? std::optional(ReachedFile {*error.leftFile(), target->linkedFile})
                                              : std::nullopt);
            }
        } catch (const Error& error) {
            save.outcome = SaveOutcome::failed(copyFailure ? recoveryCopyFailure(*copyFailure, target->name) : error);
        }
        if (isPrimarySave && save.outcome.kind == SaveOutcome::Kind::saved)
            noteDiskFile(save.file);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, save, completion] {
                if (self)
                    self->finish(save);
                if (completion)
                    completion(save.outcome);
            },
            Qt::QueuedConnection);
        if (target)
            removeLeftoverTemporaries(*writer, target->folder.get());
    });
}

void DocumentSaves::noteDiskFile(const std::optional<ReachedFile>& file)
{
    const std::lock_guard lock(diskFileMutex);
    diskFile = file;
}

std::optional<ReachedFile> DocumentSaves::knownDiskFile() const
{
    const std::lock_guard lock(diskFileMutex);
    return diskFile;
}

void DocumentSaves::removeLeftoverTemporaries(DocumentFileWriter& writer, int folder)
{
    try {
        writer.removeLeftoverTemporaries(folder);
    } catch (const Error&) {
        // The author's text depends on none of them; the next open or save tries again.
    }
}

SaveTarget::Request DocumentSaves::targetRequest(const QString& location, bool isCheckingOutsideChange) const
{
    // Only the document's own file, as last read or written, is checked; another location is the author's
    // explicit choice.
    return {.location = location,
        .folderAccess = document.libraryFolderAccess(),
        .isOwnFile = location == document.filePath(),
        .knownFile = std::nullopt,
        .isCheckingOutsideChange = isCheckingOutsideChange};
}

SaveTarget::Request DocumentSaves::withKnownFile(SaveTarget::Request request) const
{
    if (request.isOwnFile)
        request.knownFile = knownDiskFile();
    return request;
}

void DocumentSaves::checkFile(bool isReadingChange, std::function<void(const FileCheck&)> checked)
{
    if (document.filePath().isEmpty())
        return;
    const QPointer<DocumentSaves> self(this);
    fileIO.start([this, self, isReadingChange, request = targetRequest(document.filePath(), true),
                     checked = std::move(checked)] {
        const SaveTarget::Request known = withKnownFile(request);
        if (!known.knownFile)
            return;
        FileCheck check;
        try {
            const SaveTarget target = SaveTarget::find(known);
            if (!target.isChangedOnDisk) {
                if (isItemGone(target.folder.get(), target.name))
                    check.kind = FileCheck::Kind::gone;
            } else {
                check.kind = FileCheck::Kind::changed;
                if (isReadingChange) {
                    check.file = FileOperations::readRegularFileIn(target.folder.get(), target.name);
                    check.file->reached.linkedFile = target.linkedFile;
                }
            }
        } catch (const Error& error) {
            // Unreadable or no regular file: a save says why it cannot write it.
            if (!isGoneError(error))
                return;
            check = {FileCheck::Kind::gone, std::nullopt};
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, check = std::move(check), checked] {
                if (self)
                    checked(check);
            },
            Qt::QueuedConnection);
    });
}

void DocumentSaves::removeLeftoverTemporariesOfFile()
{
    if (document.filePath().isEmpty())
        return;
    fileIO.start([this, request = targetRequest(document.filePath(), false), writer = services->fileWriter] {
        try {
            const SaveTarget target = SaveTarget::find(withKnownFile(request));
            removeLeftoverTemporaries(*writer, target.folder.get());
        } catch (const Error&) {
            // The file's folder cannot be reached; a save will say so if it is tried.
        }
    });
}

void DocumentSaves::finish(const FinishedSave& save)
{
    // A document closed meanwhile (a "don't save" close during an autosave) takes nothing from the save:
    // no mode, no status and nothing in the recovery folder.
    if (document.isClosed())
        return;
    if (isPrimary(save.options.operation))
        --pendingPrimarySaves;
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
    // A file changed by another program, or gone, waits for the author's decision.
    if (document.isClosed() || document.filePath().isEmpty() || !document.isEdited() || document.isWaitingForAuthor()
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
