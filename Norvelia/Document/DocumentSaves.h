#pragma once

#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Files/ReachedFile.h"
#include "Norvelia/Document/DocumentServices.h"
#include "Norvelia/Document/SaveOutcome.h"
#include "Norvelia/Document/SaveTarget.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Norvelia {

class ManuscriptDocument;

// The writing of one document's file: it runs every save on the document's own worker, one at a time,
// checks before a save in place that no other program changed the file since the document last read or
// wrote it (whichever save wrote it: a save queued behind another compares with the file that one wrote),
// counts the primary saves in flight and arms autosave in place. It keeps the worker, its tasks
// and their timing apart from what the document believes about its text: the document says where to write,
// and takes in each finished save itself. It asks the document for the bytes, its library access and, for
// autosave, for its file, its change count and whether it is closed or waiting for the author. Each save
// finds its SaveTarget on the worker, so no save follows a symbolic link that another program put in place.
// After each save, and when the document reads its file, the worker removes the temporary files that saves
// cut short by a kill left in that folder. A save that writes the file in place puts the text in the document's
// recovery copy first, and says so; when the copy fails, the failure names the copy and the file is left as it
// was. A save that fails after changing the file takes the file as it left it for its own, so that its own
// change is never taken for another program's.
//
// Main thread only, but for its worker. A finished save comes back to the main thread and is dropped once
// this object is gone or the document closed; the caller's completion still runs.
class DocumentSaves : public QObject {
    Q_OBJECT

public:
    // Save, save as and autosave in place are primary: they change what the document believes about its
    // file. Save-to writes a copy elsewhere and changes nothing.
    enum class SaveOperation { save, saveAs, saveTo, autosaveInPlace };
    using SaveCompletion = std::function<void(const SaveOutcome&)>;

    // What one save is for; the revision and the change token are the document's, handed back unchanged.
    struct SaveOptions {
        // A clean absolute path.
        QString location;
        SaveOperation operation;
        quint64 revision;
        quint64 changeToken;
        // Whether a write to the document's own file waits for the author when another program changed it.
        bool isCheckingOutsideChange;
        // Whether the document knows already that the file holds another program's text that the author has
        // not chosen to replace: a checked save then ends as changedOnDisk without looking.
        bool isOutsideChangeKnown = false;
    };
    // How a save ended, with the file it wrote.
    struct FinishedSave {
        SaveOptions options;
        SaveOutcome outcome;
        std::optional<Kestrine::ReachedFile> file;
        // The revision of the text that the recovery copy held once a save in place had put its text there,
        // before it wrote the file (a newer copy stays in place of an older one), whatever came of the write;
        // none when it wrote no copy.
        std::optional<quint64> copiedRevision;
        // Whether a failed save in place left the file part written: it holds neither the old text nor the
        // new.
        bool isFileIncomplete = false;
    };

    // What a look at the document's file found.
    struct FileCheck {
        enum class Kind { unchanged, changed, gone };
        Kind kind = Kind::unchanged;
        // The changed file, when it was asked for and could be read.
        std::optional<Kestrine::FileOperations::RegularFile> file;
    };

    static bool isPrimary(SaveOperation operation) { return operation != SaveOperation::saveTo; }

    // The document owns it and outlives it; the services are the document's.
    DocumentSaves(ManuscriptDocument& document, std::shared_ptr<DocumentServices> services);

    // Writes the document's bytes, as the buffer holds them when the worker gets to it, unless the check
    // finds the file changed (a file that is gone is written again). saveFinished, then the completion,
    // follow on the main thread.
    void start(const SaveOptions& options, SaveCompletion completion);
    // The file as the document read it; none while it has no file or could not tell.
    void noteDiskFile(const std::optional<Kestrine::ReachedFile>& file);
    // The file as the document last read it or its last save wrote it.
    std::optional<Kestrine::ReachedFile> knownDiskFile() const;
    // Looks on the worker, behind the saves already started, whether another program changed the document's
    // file since the document last read or wrote it, or removed it (or its folder); with `isReadingChange`
    // a changed file is read. `checked` then runs on the main thread, unless this object is gone. Nothing
    // comes back when the file cannot be reached for another reason, or the document knows no file.
    void checkFile(bool isReadingChange, std::function<void(const FileCheck&)> checked);
    // Removes, on the worker, what saves cut short (the program killed during a save) left in the folder
    // that the document's file is saved in. Every save does the same in the folder it wrote to.
    void removeLeftoverTemporariesOfFile();
    // True from the start of a primary save until its end has come back.
    bool isPrimarySaveRunning() const { return pendingPrimarySaves > 0; }

    // Arms an autosave in place after the autosave delay, unless one is armed or the document has no file.
    void scheduleAutosave();
    void holdAutosave();
    // Arms autosave again when the document is edited.
    void releaseAutosave();

    // Blocks until the saves already started have written; their ends still arrive through the event loop.
    void waitForPendingWrites();

signals:
    void saveFinished(const DocumentSaves::FinishedSave& save);

private:
    // What a save to `location` looks for, without the known file. Main thread.
    SaveTarget::Request targetRequest(const QString& location, bool isCheckingOutsideChange) const;
    // The request with the document's file as the last read or save left it, for its own file. On the worker,
    // as it comes to the request, so that a save queued behind another compares with the file that one wrote.
    SaveTarget::Request withKnownFile(SaveTarget::Request request) const;
    // Leftovers are no concern of the author's: a failure to remove them is dropped.
    static void removeLeftoverTemporaries(DocumentFileWriter& writer, int folder);
    void finish(const FinishedSave& save);
    void autosaveNow();

    ManuscriptDocument& document;
    const std::shared_ptr<DocumentServices> services;
    // The file as the document last read or wrote it. A save sets it on the worker as soon as it has written,
    // so the save queued behind it checks the file against the program's own last write.
    mutable std::mutex diskFileMutex;
    std::optional<Kestrine::ReachedFile> diskFile;
    int pendingPrimarySaves = 0;
    bool isAutosaveHeld = false;

    // Made from the services' clock, which outlives it.
    const std::unique_ptr<Timer> autosaveTimer;
    // Last, so that it stops before anything its tasks use goes away.
    QThreadPool fileIO;
};

}
