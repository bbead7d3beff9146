#pragma once

#include "Kestrine/Drafts/DraftRecord.h"
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Files/ReachedFile.h"
#include "Norvelia/Document/DocumentBuffer.h"
#include "Norvelia/Document/DocumentMode.h"
#include "Norvelia/Document/DocumentSaves.h"
#include "Norvelia/Document/DocumentServices.h"
#include "Norvelia/Document/DocumentUndoStack.h"
#include "Norvelia/Document/RecoveryCopies.h"
#include "Norvelia/Document/StorageStatus.h"
#include "Norvelia/Platform/FileChangeWatch.h"

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace Norvelia {

class DocumentFolderAccess;
class DocumentWindowHost;

// The document of one open manuscript. It owns the text (a lock-guarded buffer that a save may copy on a
// worker while the author types), reads and writes the file through DocumentFile, and counts text revisions
// so it always knows whether the text in memory is the text in the file (`diskRevision`) and in the recovery
// copy (`draftRevision`). Its DocumentSaves write the file; while the text is not in its file its
// RecoveryCopies keep a copy in the recovery folder, and it publishes a one-line storage status for the
// footer of its windows. Before it saves in place it checks that the file is still the one it last read or
// wrote; when another program changed it, the author's text goes to the recovery copy and nothing is
// overwritten until the author decides. It watches its file, and while it has no unsaved edits it takes
// another program's change to the file as one undoable step. Undoing that step leaves the file holding
// another program's text that the author has not chosen to replace, and the next save asks; a file that is
// gone is not written again by autosave. It reports through signals and never shows a dialog: the document
// controller and the windows do that.
//
// Everything but the buffer, read() and dataForSaving() belongs to the main thread. Saves run on the
// document's own worker, one at a time; their results come back to the main thread and are dropped once the
// document is gone.
class ManuscriptDocument : public QObject {
    Q_OBJECT

public:
    using SaveOperation = DocumentSaves::SaveOperation;
    using SaveCompletion = DocumentSaves::SaveCompletion;
    // How a change reaches the change count: an edit, an undo, a redo, or the text back at the saved text.
    enum class Change { done, undone, redone, cleared };

    // The services are its controller's; by default the program's own.
    explicit ManuscriptDocument(
        std::shared_ptr<DocumentServices> services = std::make_shared<DocumentServices>(), QObject* parent = nullptr);
    ~ManuscriptDocument() override;

    // The file of the document; empty while it is untitled.
    const QString& filePath() const { return path; }
    void setFilePath(const QString& filePath);

    // The file's name; for an untitled document the name given to it, else "未命名".
    QString displayName() const;
    void setDisplayName(const QString& name);

    DocumentBuffer& buffer() { return textBuffer; }
    const DocumentBuffer& buffer() const { return textBuffer; }

    // The opened library folder that contains the file; held while the document lives, released when it
    // closes. The document's saves reach the folders below its root only through it.
    const std::shared_ptr<DocumentFolderAccess>& libraryFolderAccess() const { return folderAccess; }
    void setLibraryFolderAccess(std::shared_ptr<DocumentFolderAccess> access);

    // The change count: the document is edited while it is not 0, or while no undo or redo leads back to
    // the text of the file.
    bool isEdited() const { return changeCount != 0; }
    void updateChangeCount(Change change);
    // Answers true while an undo group is open or an undo or redo runs; the change count is then left to
    // the undo system. None means no undo system. By default it asks the document's undo history.
    std::function<bool()> undoInProgressProvider;
    // The text replacements the views recorded, for undo and redo; emptied when the text is replaced whole.
    // The windows pass every edit to updateText as it happens, so a step's edits arrive while it runs.
    DocumentUndoStack& undoStack() { return undoHistory; }

    // The windows that show the document, in the order they were added.
    const QList<DocumentWindowHost*>& windows() const { return windowHosts; }
    void addWindow(DocumentWindowHost& window);
    void removeWindow(DocumentWindowHost& window);

    // Takes the decoded bytes as the text of the file, which is `file` as it was read; throws
    // DocumentFile::ReadError and changes nothing when they are not a manuscript. Any thread: off the main
    // thread the rest runs on the main thread. With a file, the worker then removes what saves cut short
    // left in the file's folder; a library document has its access set first.
    void read(QByteArrayView data, std::optional<Kestrine::ReachedFile> file = std::nullopt);
    // Takes the decoded file, which another program wrote (`file` as it was read), as the document's text:
    // its windows make it one step of the undo history, so undo brings back the text the document held,
    // unsaved. A recovery copy of that text is set aside until the next clean save. Main thread.
    void takeFileText(Kestrine::DocumentFile fileText, const Kestrine::ReachedFile& file);
    // Looks on the worker whether another program changed the file, and takes the change when the document
    // has no unsaved edits (with unsaved edits, the next save asks), and whether the file is gone. The file's
    // folder is watched, so this runs by itself shortly after a change, and when the author undoes back to
    // no edits of their own; opening the file again calls it too.
    void checkFile();
    // The bytes to write: the buffer's text in its own encoding; throws DocumentFile::ReadError when the text
    // may not be saved. Any thread.
    QByteArray dataForSaving() const;
    // Writes the buffer to `filePath` on the document's worker; the completion runs on the main thread.
    // A successful save as also makes `filePath` the document's file. A save or autosave in place ends as
    // changedOnDisk, writing nothing, when another program changed the file since it was last read or
    // written, a symbolic link put in its place included.
    void save(const QString& filePath, SaveOperation operation, SaveCompletion completion = {});
    // Saves in place over a file that another program changed: the author chose their own version. It goes
    // to the path the author opened, through the author's own link to the file it named when the document
    // read or wrote it; a link there that now names another file, or nothing, is replaced, not followed.
    void overwriteOutsideChange(SaveCompletion completion = {});
    // True from a save that found the file changed by another program until the document writes or reads
    // its file again; autosave waits meanwhile.
    bool hasOutsideChange() const { return isOutsideChangePending; }
    // True while autosave must leave the file alone until the author saves: another program's change waits
    // for the author, the author's text does not build on another program's text that the file holds, or
    // the file is gone.
    bool isWaitingForAuthor() const;
    // True while the buffer's text is the text of the file, and the file is there.
    bool isTextInFile() const;
    // True when the buffer's `revision` is the text of the file.
    bool isRevisionInFile(quint64 revision) const { return diskRevision == revision; }
    // While the author is asked whether to keep the changes, autosave writes nothing: "don't save" must
    // leave the file as it was. Releasing arms autosave again.
    void holdAutosave() { saves.holdAutosave(); }
    void releaseAutosave() { saves.releaseAutosave(); }
    // Stops recovery copies, waits for the document's writes in flight, removes its recovery copy, closes
    // its windows and releases the library folder. Nothing is written to the recovery folder afterwards.
    void close();
    // Blocks until the saves and recovery-folder calls already started have ended; their results still
    // arrive through the event loop. For quitting and for tests that must know the workers are idle.
    void waitForPendingWrites();
    bool isClosed() const { return wasClosed; }

    // The editor's whole text after a change.
    void updateText(const QString& text);
    // The editor's edits since the buffer's `revision`, in the buffer's own line breaks, leaving a text of
    // `length`: a change as updateText makes it, without handing over the whole text. False, with nothing
    // changed, when the buffer has moved on or the edits do not fit its text; the editor then calls
    // updateText.
    bool applyEdits(quint64 revision, const QList<DocumentBuffer::Replacement>& edits, qsizetype length);
    QString storageStatusText() const;
    StorageState storageState() const;
    DocumentMode documentMode() const { return mode; }
    void setDocumentMode(DocumentMode newMode);
    // Fills an untitled, empty, unedited document with a built-in text or a recovery copy; the text counts
    // as unsaved. The display name becomes the title's last path component when a title is given.
    void replaceText(const Kestrine::DocumentFile& file, const QString& title = {});

    // Recovery copies.
    const QUuid& recoveryID() const { return recoveryCopies.recoveryID(); }
    const std::optional<Kestrine::DraftRecord>& recoveredOriginal() const
    {
        return recoveryCopies.recoveredOriginal();
    }
    // Fills an untitled, empty, unedited document with the copy's text, titled after the copy + "（恢复）".
    void adoptRecoveredDraft(const Kestrine::DraftRecord& draft);

signals:
    // The storage status text differs from the one last announced.
    void storageStatusChanged();
    void filePathChanged();
    void displayNameChanged();
    void editedChanged(bool isEdited);
    // A save in place found the file changed by another program and wrote nothing. Announced once the
    // recovery copy of the author's text is written or has failed, so the question can say which. The
    // controller asks the author what to do.
    void outsideChangeFound();
    // The document, which had no unsaved edits, took another program's change to its file.
    void fileTextTaken();
    // The document has closed; its controller forgets it.
    void closed();

private:
    // The clean absolute path of the file; empty for none.
    static QString absoluteFilePath(const QString& filePath);
    // The name without what follows its last "." (unless the "." begins it).
    static QString removingPathExtension(const QString& name);

    bool isBackAtSavedText(const QString& text) const;
    void noteTextChanged(const QString& text);
    void publishStorageStatus();
    void noteDiskRevision(quint64 revision, std::optional<Kestrine::ReachedFile> file);
    // The buffer's `revision`, holding `text`, is the text of the file: nothing is pending against it.
    void noteFileText(quint64 revision, const QString& text, const std::optional<Kestrine::ReachedFile>& file);
    void reloadEditorText();
    void startSave(const QString& location, SaveOperation operation, bool isCheckingOutsideChange,
        SaveCompletion completion);
    void finishSave(const DocumentSaves::FinishedSave& save);
    void noteOutsideChange();
    void announceOutsideChangeOnceCopied();
    void watchFile();
    void takeFileCheck(const DocumentSaves::FileCheck& check, quint64 generation);
    // Another program changed the file: the document no longer knows what it holds.
    void forgetDiskText();
    void takeChangedFile(const Kestrine::FileOperations::RegularFile& file);
    // True while the text is the author's own from before a change of another program's that the document
    // took: that step was undone, or dropped from the history by an edit made after undoing it.
    bool isBehindTakenChange() const;

    std::shared_ptr<DocumentFolderAccess> folderAccess;
    DocumentMode mode = DocumentMode::screenplay;
    DocumentBuffer textBuffer;
    const std::shared_ptr<DocumentServices> services;
    QString path;
    QString customDisplayName;
    QList<DocumentWindowHost*> windowHosts;

    std::optional<quint64> diskRevision = 0;
    std::optional<QString> diskText = QString();
    bool isOutsideChangePending = false;
    bool isOutsideChangeUnannounced = false;
    bool isFileGone = false;
    // Whether the history's clean state marks the step that took another program's change; until the next
    // save or read.
    bool hasTakenStep = false;
    bool wasClosed = false;
    std::optional<QString> saveFailure;
    QString publishedStatus;

    DocumentUndoStack undoHistory;
    // None once an edit made after undoing past the text of the file dropped the steps back to it.
    std::optional<int> changeCount = 0;
    // Grows with every change-count update, so a save knows whether the document changed while it ran.
    quint64 changeGeneration = 0;
    // Grows each time the document notes what its file holds (a read, a taken change), so that a check of
    // the file begun before then is dropped.
    quint64 fileNoteGeneration = 0;

    RecoveryCopies recoveryCopies;
    FileChangeWatch fileWatch;
    // Made from the services' clock, which outlives it.
    const std::unique_ptr<Timer> fileCheckTimer;
    // Last, so that its worker stops before anything its tasks use goes away.
    DocumentSaves saves;
};

}
