#pragma once

#include "Document/ManuscriptDocument.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class DocumentFileWriter;
class DocumentPrompter;

// The open manuscripts of the program and what happens to them as a whole: a file is opened once (opening
// it again answers the open document and brings its windows forward), untitled documents are made and
// named, Save and Save As ask for a location only where one is needed, and closing a document or quitting
// first reviews unsaved changes. A document whose save fails stays open, so its text is never dropped.
// The controller owns its documents; a document that closes leaves the list and is deleted.
//
// Main thread only.
class DocumentController : public QObject {
    Q_OBJECT

public:
    // With the answer whether the document (or, for closeAllDocuments, every document) closed.
    using CloseCompletion = std::function<void(bool closed)>;

    explicit DocumentController(QObject* parent = nullptr);
    ~DocumentController() override;

    // The controller of the application: the first one made that still exists, made on first use.
    static DocumentController& shared();

    // Who answers the questions about saving and closing; the dialogs of the program at first.
    void setPrompter(std::shared_ptr<DocumentPrompter> prompter);
    // What writes the files of documents made from now on; AtomicFileWriter at first.
    void setFileWriter(std::shared_ptr<DocumentFileWriter> writer);

    // Makes the windows of a document that is shown and has none yet.
    std::function<void(ManuscriptDocument&)> onMakeWindows;

    const QList<ManuscriptDocument*>& documents() const { return openDocuments; }
    // The open document of that file (the same file under any path that leads to it), or none.
    ManuscriptDocument* documentForFile(const QString& filePath) const;

    // Opens the file as a document, or answers the document that already has it open. Throws when the file
    // cannot be read (Error) or is no manuscript (DocumentFile::ReadError); no document is made then.
    ManuscriptDocument& openDocument(const QString& filePath, bool display);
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

private:
    ManuscriptDocument& adopt(std::unique_ptr<ManuscriptDocument> document);
    QString nextUntitledName() const;
    ManuscriptDocument::SaveCompletion presentingFailures(
        ManuscriptDocument& document, ManuscriptDocument::SaveCompletion completion);
    void saveAndClose(ManuscriptDocument& document, CloseCompletion completion);
    void closeNext(QList<QPointer<ManuscriptDocument>> remaining, CloseCompletion completion);

    std::shared_ptr<DocumentPrompter> prompter;
    std::shared_ptr<DocumentFileWriter> fileWriter;
    QList<ManuscriptDocument*> openDocuments;
    // Documents whose close is waiting for the author or for a save; a second close of one is refused.
    QSet<ManuscriptDocument*> reviewing;
};
