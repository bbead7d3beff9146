#pragma once

#include "Kestrine/Drafts/DraftRecord.h"
#include "Kestrine/Files/FileOperations.h"
#include "Norvelia/Document/DocumentPrompter.h"
#include "Norvelia/Document/DocumentServices.h"
#include "Norvelia/Document/ManuscriptDocument.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace Norvelia {

class DocumentFolderAccess;

// The open manuscripts of the program and what happens to them as a whole: a file is opened once (opening
// it again answers the open document and brings its windows forward), untitled documents are made and
// named, Save and Save As ask for a location only where one is needed, and closing a document or quitting
// first reviews unsaved changes. A document whose save fails stays open, so its text is never dropped; when
// a save finds the file changed by another program, the author chooses between their version and the file,
// and an answer that comes once the change was settled another way (a reload, a save) or the document closed
// does nothing.
// The controller owns its documents and the services they share; a document that closes leaves the list and
// is deleted. It also lists the recovery copies that no open document holds.
//
// Main thread only.
class DocumentController : public QObject {
    Q_OBJECT

public:
    // With the answer whether the document (or, for closeAllDocuments, every document) closed.
    using CloseCompletion = std::function<void(bool closed)>;

    // The prompter answers every question about saving and closing (the application's dialogs, or a test's
    // answers); there is no default, so nothing can open a dialog that nobody set up.
    explicit DocumentController(std::shared_ptr<DocumentPrompter> prompter,
        std::shared_ptr<DocumentServices> services = std::make_shared<DocumentServices>(), QObject* parent = nullptr);
    ~DocumentController() override;

    // What the documents made from now on use; tests shorten its delays or swap its writer.
    DocumentServices& services() { return *documentServices; }

    const QList<ManuscriptDocument*>& documents() const { return openDocuments; }
    // The open document of that file (the same file under any path or hard link that leads to it), or none.
    ManuscriptDocument* documentForFile(const QString& filePath) const;

    // Opens the file as a document, or answers the document that already has it open. The file is opened
    // without waiting and read only when it is a regular file. Throws when it cannot be read (Error, "无法打开
    // “<file name>”：<reason>") or is no manuscript (DocumentFile::ReadError); no document is made then.
    ManuscriptDocument& openDocument(const QString& filePath, bool display);
    // The same, reading the file from a descriptor the caller opened (without blocking) at `filePath`, so
    // that nothing swapped in at the path after the caller's checks is read. The descriptor stays the
    // caller's. A file opened from the library comes with the access to its library folder, which the
    // document (a new one, or the one that has the file open) holds from then on.
    ManuscriptDocument& openDocument(int descriptor, const QString& filePath, bool display,
        std::shared_ptr<DocumentFolderAccess> folderAccess = nullptr);
    // A new empty document named "未命名", "未命名 2" and so on.
    ManuscriptDocument& openUntitledDocument(bool display);
    // Makes the document's windows when it has none and brings them forward.
    void showDocument(ManuscriptDocument& document);

    // Save (Ctrl+S): an untitled document is saved as; an unedited document already in its file is not
    // rewritten.
    // A failure is shown to the author and handed to the completion.
    void saveDocument(ManuscriptDocument& document, ManuscriptDocument::SaveCompletion completion = {});
    // Asks for a location and saves the document there; a cancelled prompt ends as cancelled.
    void saveDocumentAs(ManuscriptDocument& document, ManuscriptDocument::SaveCompletion completion = {});

    // Closes the document, asking first when it has unsaved changes. It stays open when the author cancels
    // or the save fails; when the text moved on while it was being saved, the author is asked again.
    void closeDocument(ManuscriptDocument& document, CloseCompletion completion = {});
    // Quitting: reviews and closes every document in turn and stops at the first that stays open.
    void closeAllDocuments(CloseCompletion completion);
    bool hasEditedDocuments() const;

    // Reads the document's file again after another program changed it, as one undoable step; a failure is
    // shown and the document keeps its text.
    void reloadDocument(ManuscriptDocument& document);

    // The copies in the recovery folder that no open document holds, newest first; throws the store's error
    // when the folder cannot be listed. Sets recoveryReadWarning().
    QList<Kestrine::DraftRecord> unopenedRecoveryCopies();
    // How many copies could not be read at the last listing, as a sentence for the author; none when all
    // could.
    const std::optional<QString>& recoveryReadWarning() const { return readWarning; }

signals:
    // A document is shown and has no window yet: a receiver makes its windows, while the document is being
    // shown. What a receiver throws reaches the caller of the show.
    void windowsNeeded(ManuscriptDocument& document);

private:
    ManuscriptDocument& openReading(const QString& filePath, bool display,
        std::shared_ptr<DocumentFolderAccess> folderAccess,
        const std::function<Kestrine::FileOperations::RegularFile()>& read);
    ManuscriptDocument& adopt(std::unique_ptr<ManuscriptDocument> document);
    QString nextUntitledName() const;
    ManuscriptDocument::SaveCompletion presentingFailures(
        ManuscriptDocument& document, ManuscriptDocument::SaveCompletion completion);
    void saveAndClose(ManuscriptDocument& document, CloseCompletion completion);
    void closeNext(QList<QPointer<ManuscriptDocument>> remaining, CloseCompletion completion);
    void resolveOutsideChange(ManuscriptDocument& document);
    void takeOutsideChangeAnswer(ManuscriptDocument& document, DocumentPrompter::OutsideChangeChoice choice);

    const std::shared_ptr<DocumentPrompter> prompter;
    const std::shared_ptr<DocumentServices> documentServices;
    std::optional<QString> readWarning;
    QList<ManuscriptDocument*> openDocuments;
    // Documents whose close is waiting for the author or for a save; a second close of one is refused.
    QSet<ManuscriptDocument*> reviewing;
};

}
