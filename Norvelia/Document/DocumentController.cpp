#include "Document/DocumentController.h"

#include "Document/AtomicFileWriter.h"
#include "Document/DocumentDialogs.h"
#include "Document/DocumentWindowHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QPointer<DocumentController>& sharedController()
{
    static QPointer<DocumentController> controller;
    return controller;
}

// The same file under any path: symbolic links and "." or ".." resolved.
QString fileIdentity(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

Error openError(const QFile& file)
{
    return Error(QStringLiteral("QFileDevice.FileError"), file.error(),
        QStringLiteral("无法打开“%1”：%2").arg(QFileInfo(file.fileName()).fileName(), file.errorString()));
}

void finish(const DocumentController::CloseCompletion& completion, bool closed)
{
    if (completion)
        completion(closed);
}

}

DocumentController::DocumentController(QObject* parent)
    : QObject(parent)
    , prompter(std::make_shared<DocumentDialogs>())
    , fileWriter(std::make_shared<AtomicFileWriter>())
{
    if (!sharedController())
        sharedController() = this;
}

DocumentController::~DocumentController() = default;

DocumentController& DocumentController::shared()
{
    if (!sharedController())
        new DocumentController(QCoreApplication::instance());
    return *sharedController();
}

void DocumentController::setPrompter(std::shared_ptr<DocumentPrompter> newPrompter)
{
    prompter = std::move(newPrompter);
}

void DocumentController::setFileWriter(std::shared_ptr<DocumentFileWriter> writer)
{
    fileWriter = std::move(writer);
}

ManuscriptDocument* DocumentController::documentForFile(const QString& filePath) const
{
    const QString identity = fileIdentity(filePath);
    for (ManuscriptDocument* document : openDocuments) {
        if (!document->filePath().isEmpty() && fileIdentity(document->filePath()) == identity)
            return document;
    }
    return nullptr;
}

ManuscriptDocument& DocumentController::openDocument(const QString& filePath, bool display)
{
    if (ManuscriptDocument* open = documentForFile(filePath)) {
        if (display)
            showDocument(*open);
        return *open;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw openError(file);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw openError(file);

    auto document = std::make_unique<ManuscriptDocument>(fileWriter);
    document->setFilePath(filePath);
    document->read(bytes);
    ManuscriptDocument& opened = adopt(std::move(document));
    if (display)
        showDocument(opened);
    return opened;
}

ManuscriptDocument& DocumentController::openUntitledDocument(bool display)
{
    auto document = std::make_unique<ManuscriptDocument>(fileWriter);
    document->setDisplayName(nextUntitledName());
    ManuscriptDocument& opened = adopt(std::move(document));
    if (display)
        showDocument(opened);
    return opened;
}

QString DocumentController::nextUntitledName() const
{
    QSet<QString> taken;
    for (const ManuscriptDocument* document : openDocuments) {
        if (document->filePath().isEmpty())
            taken.insert(document->displayName());
    }
    QString name = QStringLiteral("未命名");
    for (int number = 2; taken.contains(name); ++number)
        name = QStringLiteral("未命名 %1").arg(number);
    return name;
}

ManuscriptDocument& DocumentController::adopt(std::unique_ptr<ManuscriptDocument> document)
{
    ManuscriptDocument* adopted = document.release();
    adopted->setParent(this);
    openDocuments.append(adopted);
    connect(adopted, &ManuscriptDocument::didClose, this, [this, adopted] {
        openDocuments.removeAll(adopted);
        reviewing.remove(adopted);
        adopted->deleteLater();
    });
    return *adopted;
}

void DocumentController::showDocument(ManuscriptDocument& document)
{
    if (document.windows().isEmpty() && onMakeWindows)
        onMakeWindows(document);
    const QList<DocumentWindowHost*> windows = document.windows();
    for (DocumentWindowHost* window : windows)
        window->showDocumentWindow();
}

// Saving

ManuscriptDocument::SaveCompletion DocumentController::presentingFailures(
    ManuscriptDocument& document, ManuscriptDocument::SaveCompletion completion)
{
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
    if (reviewing.contains(&document)) {
        finish(completion, false);
        return;
    }
    if (!document.isEdited()) {
        document.close();
        finish(completion, true);
        return;
    }
    switch (prompter->reviewUnsavedChanges(document)) {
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
    reviewing.insert(&document);
    const QPointer<DocumentController> self(this);
    const QPointer<ManuscriptDocument> weakDocument(&document);
    saveDocument(document, [self, weakDocument, completion = std::move(completion)](const SaveOutcome& outcome) {
        if (!self || !weakDocument) {
            finish(completion, !weakDocument);
            return;
        }
        self->reviewing.remove(weakDocument.data());
        // A failed or cancelled save keeps the document open: closing would remove its recovery copy, the
        // only other place its text is kept. The failure has been shown already.
        if (outcome.kind != SaveOutcome::Kind::saved) {
            finish(completion, false);
            return;
        }
        self->closeDocument(*weakDocument, completion);
    });
}

void DocumentController::closeAllDocuments(CloseCompletion completion)
{
    QList<QPointer<ManuscriptDocument>> remaining;
    for (ManuscriptDocument* document : std::as_const(openDocuments))
        remaining.append(document);
    closeNext(std::move(remaining), std::move(completion));
}

void DocumentController::closeNext(QList<QPointer<ManuscriptDocument>> remaining, CloseCompletion completion)
{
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
