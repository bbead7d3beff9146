/*
 * Owns the open documents and takes them through opening, saving, closing and changes made by
 * other programs. Opened and untitled documents alike enter the list through adopt, and their
 * closed signal takes them out again. Saving and closing report through completions that may run
 * later, so the callbacks hold QPointers and check them before use. A document whose
 * save-before-close is under way is kept in `reviewing`, which blocks a second close until the
 * outcome arrives.
 */
#include "Norvelia/Document/DocumentController.h"

#include "Kestrine/Files/FileOperations.h"
#include "Norvelia/Document/DocumentFolderAccess.h"
#include "Norvelia/Document/DocumentPrompter.h"
#include "Norvelia/Document/DocumentWindowHost.h"
#include "Norvelia/Document/SameFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// The file's bytes and stamp from `read`; a failure is said as a failure to open the file.
FileOperations::RegularFile readFile(
    const QString& filePath, const std::function<FileOperations::RegularFile()>& read)
{
    try {
        return read();
    } catch (const Error& error) {
        // Domain and code are carried over, so callers can still tell the cause; only the
        // description gains the file name.
        throw Error(error.domain(), error.code(),
            u"无法打开“%1”：%2"_s.arg(QFileInfo(filePath).fileName(), error.description()));
    }
}

// The document's own file as it is now. Below a library root it is reached only by the library's walk and
// never through a symbolic link, as the document's saves reach it; elsewhere the path is read as at opening.
FileOperations::RegularFile readOwnFile(const ManuscriptDocument& document)
{
    const QString& filePath = document.filePath();
    if (const std::shared_ptr<DocumentFolderAccess>& access = document.libraryFolderAccess()) {
        const FileDescriptor folder = access->openFolderBelowRoot(FileOperations::folderOf(filePath));
        // A descriptor that is not open sends the read on to the plain path below.
        if (folder.isOpen())
            return FileOperations::readRegularFileIn(folder.get(), FileOperations::nameOf(filePath));
    }
    return FileOperations::readRegularFile(filePath);
}

// Completions are optional; an empty std::function would throw if called.
void finish(const DocumentController::CloseCompletion& completion, bool closed)
{
    if (completion)
        completion(closed);
}

}

DocumentController::DocumentController(
    std::shared_ptr<DocumentPrompter> prompter, std::shared_ptr<DocumentServices> services, QObject* parent)
    : QObject(parent)
    , prompter(std::move(prompter))
    , documentServices(std::move(services))
{
    // `this->` is needed: the parameter of the same name has already been moved from and would be
    // null here.
    Q_ASSERT(this->prompter && documentServices);
}

DocumentController::~DocumentController() = default;

// Untitled documents have no path and are passed over. The comparison is left to isSameFile, so it
// does not rest on the spelling of the path alone.
ManuscriptDocument* DocumentController::documentForFile(const QString& filePath) const
{
    for (ManuscriptDocument* document : openDocuments) {
        if (!document->filePath().isEmpty() && isSameFile(document->filePath(), filePath))
            return document;
    }
    return nullptr;
}

ManuscriptDocument& DocumentController::openDocument(const QString& filePath, bool display)
{
    return openReading(
        filePath, display, nullptr, [&filePath] { return FileOperations::readRegularFile(filePath); });
}

// The content comes from the caller's descriptor rather than from a second lookup of the path;
// `filePath` serves to find an open document, to name the file in errors and to set the document's
// path.
ManuscriptDocument& DocumentController::openDocument(
    int descriptor, const QString& filePath, bool display, std::shared_ptr<DocumentFolderAccess> folderAccess)
{
    return openReading(filePath, display, std::move(folderAccess),
        [descriptor] { return FileOperations::readRegularFile(descriptor); });
}

// `read` runs at most once and before this returns, which lets the callers' lambdas capture by
// reference. A file that is already open gives back its existing document without calling it, so
// two documents do not compete for one file.
ManuscriptDocument& DocumentController::openReading(const QString& filePath, bool display,
    std::shared_ptr<DocumentFolderAccess> folderAccess, const std::function<FileOperations::RegularFile()>& read)
{
    if (ManuscriptDocument* open = documentForFile(filePath)) {
        // A null access leaves the one the document already has; opening by plain path does not
        // take it away.
        if (folderAccess)
            open->setLibraryFolderAccess(std::move(folderAccess));
        // The author may open it again because another program changed it.
        open->checkFile();
        if (display)
            showDocument(*open);
        return *open;
    }
    // Read before a document is made, so a failure here leaves the list of open documents
    // unchanged.
    const FileOperations::RegularFile file = readFile(filePath, read);
    auto document = std::make_unique<ManuscriptDocument>(documentServices);
    document->setFilePath(filePath);
    // Before the read: what follows it reaches the file's folder through the access.
    document->setLibraryFolderAccess(std::move(folderAccess));
    document->read(file.bytes, file.reached);
    // Until this point the unique_ptr owns the document, so an exception while it reads the bytes
    // destroys it and it never enters the list.
    ManuscriptDocument& opened = adopt(std::move(document));
    if (display)
        showDocument(opened);
    return opened;
}

ManuscriptDocument& DocumentController::openUntitledDocument(bool display)
{
    auto document = std::make_unique<ManuscriptDocument>(documentServices);
    document->setDisplayName(nextUntitledName());
    ManuscriptDocument& opened = adopt(std::move(document));
    if (display)
        showDocument(opened);
    return opened;
}

// Takes the first free name among the open documents without a file. With “未命名” and “未命名 2” open
// the next is “未命名 3”; once the first of them is closed or saved to a file, “未命名” is given out
// again.
QString DocumentController::nextUntitledName() const
{
    QSet<QString> taken;
    for (const ManuscriptDocument* document : openDocuments) {
        if (document->filePath().isEmpty())
            taken.insert(document->displayName());
    }
    QString name = u"未命名"_s;
    for (int number = 2; taken.contains(name); ++number)
        name = u"未命名 %1"_s.arg(number);
    return name;
}

// Ownership passes from the unique_ptr to this object as QObject parent, and the returned
// reference is good until the document closes.
ManuscriptDocument& DocumentController::adopt(std::unique_ptr<ManuscriptDocument> document)
{
    ManuscriptDocument* adopted = document.release();
    adopted->setParent(this);
    openDocuments.append(adopted);
    connect(adopted, &ManuscriptDocument::closed, this, [this, adopted] {
        openDocuments.removeAll(adopted);
        // A pointer left here could match a later document at the same address, which would then
        // refuse to close.
        reviewing.remove(adopted);
        // The document is still emitting its signal, so it must not be deleted on the spot.
        adopted->deleteLater();
    });
    // Queued, so a save's own completion has run before the author is asked.
    connect(
        adopted, &ManuscriptDocument::outsideChangeFound, this, [this, adopted] { resolveOutsideChange(*adopted); },
        Qt::QueuedConnection);
    return *adopted;
}

void DocumentController::showDocument(ManuscriptDocument& document)
{
    if (document.windows().isEmpty())
        emit windowsNeeded(document);
    // Read after the signal, whose receivers may have added windows by now. The local copy keeps
    // the loop steady if showing a window changes the document's list.
    const QList<DocumentWindowHost*> windows = document.windows();
    for (DocumentWindowHost* window : windows)
        window->showDocumentWindow();
}

// Saving

ManuscriptDocument::SaveCompletion DocumentController::presentingFailures(
    ManuscriptDocument& document, ManuscriptDocument::SaveCompletion completion)
{
    // Captures the prompter itself and not this controller, so a save that ends after the
    // controller is gone can still report its failure. The error is shown before the caller's
    // completion runs; a cancelled save shows none.
    return [prompter = prompter, document = QPointer(&document), completion = std::move(completion)](
               const SaveOutcome& outcome) {
        if (outcome.kind == SaveOutcome::Kind::failed && document)
            prompter->presentSaveError(*document, *outcome.error);
        if (completion)
            completion(outcome);
    };
}

void DocumentController::saveDocument(ManuscriptDocument& document, ManuscriptDocument::SaveCompletion completion)
{
    if (document.filePath().isEmpty()) {
        saveDocumentAs(document, std::move(completion));
        // Without a path there is nothing to save over, so the author is asked for a place and may
        // cancel.
        return;
    }
    // An unedited file stays byte for byte and time for time as it is.
    if (!document.isEdited() && document.isTextInFile()) {
        if (completion)
            completion(SaveOutcome::saved());
        return;
    }
    document.save(document.filePath(), ManuscriptDocument::SaveOperation::save,
        presentingFailures(document, std::move(completion)));
}

void DocumentController::saveDocumentAs(ManuscriptDocument& document, ManuscriptDocument::SaveCompletion completion)
{
    const std::optional<QString> location = prompter->chooseSaveLocation(document);
    if (!location) {
        // Cancelling is an outcome of its own: saveAndClose takes it as a reason to keep the
        // document open, and no error is presented.
        if (completion)
            completion(SaveOutcome::cancelled());
        return;
    }
    document.save(*location, ManuscriptDocument::SaveOperation::saveAs,
        presentingFailures(document, std::move(completion)));
}

// Closing

void DocumentController::closeDocument(ManuscriptDocument& document, CloseCompletion completion)
{
    // A save started by an earlier close is still running, so this request is answered with false
    // at once instead of asking a second time.
    if (reviewing.contains(&document)) {
        finish(completion, false);
        return;
    }
    if (!document.isEdited()) {
        document.close();
        finish(completion, true);
        return;
    }
    // Autosave is held while the question is open and released before the answer is acted on,
    // whichever answer it is.
    document.holdAutosave();
    const DocumentPrompter::ReviewChoice choice = prompter->reviewUnsavedChanges(document);
    document.releaseAutosave();
    switch (choice) {
    case DocumentPrompter::ReviewChoice::cancel:
        finish(completion, false);
        return;
    case DocumentPrompter::ReviewChoice::dontSave:
        document.close();
        finish(completion, true);
        return;
    case DocumentPrompter::ReviewChoice::save:
        saveAndClose(document, std::move(completion));
        return;
    }
}

void DocumentController::saveAndClose(ManuscriptDocument& document, CloseCompletion completion)
{
    // Marked before the save starts, because the completion can run inside saveDocument, for
    // instance when the author cancels the choice of a place. Marking afterwards would leave the
    // entry in the set for good.
    reviewing.insert(&document);
    const QPointer<DocumentController> self(this);
    const QPointer<ManuscriptDocument> weakDocument(&document);
    saveDocument(document, [self, weakDocument, completion = std::move(completion)](const SaveOutcome& outcome) {
        if (!self || !weakDocument) {
            // A document that no longer exists counts as closed; if only the controller is gone,
            // the answer is false.
            finish(completion, !weakDocument);
            return;
        }
        // Must come before the closeDocument call below, which would otherwise refuse the document
        // as still under review.
        self->reviewing.remove(weakDocument.data());
        // A failed or cancelled save keeps the document open: closing would remove its recovery copy, the
        // only other place its text is kept. The failure has been shown already.
        if (outcome.kind != SaveOutcome::Kind::saved) {
            finish(completion, false);
            return;
        }
        // Goes through closeDocument again rather than closing directly: text typed while the save
        // ran makes the document edited once more, and the author is then asked about it.
        self->closeDocument(*weakDocument, completion);
    });
}

void DocumentController::closeAllDocuments(CloseCompletion completion)
{
    // A list of its own, since each close removes an entry from openDocuments; the QPointers turn
    // null for documents deleted in the meantime.
    QList<QPointer<ManuscriptDocument>> remaining;
    for (ManuscriptDocument* document : std::as_const(openDocuments))
        remaining.append(document);
    closeNext(std::move(remaining), std::move(completion));
}

// Closes one document at a time, each starting from the completion of the one before. The first
// refusal ends the run with false: if the second of three is cancelled, the first stays closed and
// the third is never asked about.
void DocumentController::closeNext(QList<QPointer<ManuscriptDocument>> remaining, CloseCompletion completion)
{
    // Documents may have closed by other ways while an earlier one was being saved.
    while (!remaining.isEmpty() && (!remaining.constFirst() || remaining.constFirst()->isClosed()))
        remaining.removeFirst();
    if (remaining.isEmpty()) {
        finish(completion, true);
        return;
    }
    ManuscriptDocument& next = *remaining.takeFirst();
    const QPointer<DocumentController> self(this);
    closeDocument(next, [self, remaining, completion](bool closed) {
        if (!closed)
            finish(completion, false);
        else if (self)
            self->closeNext(remaining, completion);
        else
            finish(completion, true);
    });
}

bool DocumentController::hasEditedDocuments() const
{
    for (const ManuscriptDocument* document : openDocuments) {
        if (document->isEdited())
            return true;
    }
    return false;
}

// Outside changes and recovery copies

void DocumentController::resolveOutsideChange(ManuscriptDocument& document)
{
    // Answered already (a reload, or a save over the file) by the time this queued question runs.
    if (document.isClosed() || !document.hasOutsideChange())
        return;
    prompter->resolveOutsideChange(document,
        [self = QPointer(this), weakDocument = QPointer(&document)](DocumentPrompter::OutsideChangeChoice choice) {
            // An answer that comes late counts only while the change it was about is still unsettled.
            if (self && weakDocument && !weakDocument->isClosed() && weakDocument->hasOutsideChange())
                self->takeOutsideChangeAnswer(*weakDocument, choice);
        });
}

void DocumentController::takeOutsideChangeAnswer(
    ManuscriptDocument& document, DocumentPrompter::OutsideChangeChoice choice)
{
    switch (choice) {
    case DocumentPrompter::OutsideChangeChoice::keepMine:
        // An empty completion is enough here: the wrapper still shows a failed save, and nobody
        // waits for the result.
        document.overwriteOutsideChange(presentingFailures(document, {}));
        return;
    case DocumentPrompter::OutsideChangeChoice::reload:
        reloadDocument(document);
        return;
    case DocumentPrompter::OutsideChangeChoice::decideLater:
        // The change stays unsettled, and the document keeps its text.
        return;
    }
}

void DocumentController::reloadDocument(ManuscriptDocument& document)
{
    try {
        // The read finishes before the document is touched, so a file that cannot be read leaves
        // the text in the window as it was and only an error is shown.
        const FileOperations::RegularFile file
            = readFile(document.filePath(), [&document] { return readOwnFile(document); });
        document.takeFileText(DocumentFile(file.bytes), file.reached);
    } catch (const Error& error) {
        prompter->presentReloadError(document, error);
    }
}

// Lists the stored copies that no open document holds, and sets or clears the read warning on each
// call. With copies A, B and C, and one document that has the recovery id B and was recovered from
// C, only A is returned.
QList<DraftRecord> DocumentController::unopenedRecoveryCopies()
{
    const DraftCatalog catalog = documentServices->drafts.catalog();
    if (catalog.unreadableCount > 0)
        readWarning = u"有 %1 份恢复副本读取失败，原文件仍在恢复目录。"_s.arg(catalog.unreadableCount);
    else
        readWarning.reset();

    QSet<QUuid> heldIds;
    for (const ManuscriptDocument* document : std::as_const(openDocuments)) {
        heldIds.insert(document->recoveryID());
        // A recovered document also holds the id of the copy it came from, so that copy is not
        // offered again while the document is open.
        if (document->recoveredOriginal())
            heldIds.insert(document->recoveredOriginal()->id());
    }
    QList<DraftRecord> unopened;
    for (const DraftRecord& record : catalog.records) {
        if (!heldIds.contains(record.id()))
            unopened.append(record);
    }
    return unopened;
}

}
