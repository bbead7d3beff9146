#include "Norvelia/Document/ManuscriptDocument.h"

#include "Norvelia/Document/DocumentWindowHost.h"
#include "Norvelia/Document/StorageStatus.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <utility>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

QString lastPathComponent(const QString& title)
{
    const QStringList components = title.split(u'/', Qt::SkipEmptyParts);
    return components.isEmpty() ? title : components.last();
}

}

ManuscriptDocument::ManuscriptDocument(std::shared_ptr<DocumentServices> services, QObject* parent)
    : QObject(parent)
    , services(std::move(services))
    , recoveryCopies(*this, this->services)
    , fileWatch(this->services->inotify)
    , fileCheckTimer(this->services->clock->makeTimer(Timer::Kind::singleShot, [this] { checkFile(); }))
    , saves(*this, this->services)
{
    connect(&saves, &DocumentSaves::saveFinished, this, &ManuscriptDocument::finishSave);
    connect(&recoveryCopies, &RecoveryCopies::stateChanged, this, [this] {
        publishStorageStatus();
        announceOutsideChangeOnceCopied();
    });
    // A burst of writes is looked at once, after its last event.
    connect(&fileWatch, &FileChangeWatch::fileChanged, this,
        [this] { fileCheckTimer->start(this->services->timings.fileCheckDelay); });
    undoInProgressProvider = [this] { return undoHistory.isStepRunning(); };
    connect(&undoHistory, &DocumentUndoStack::stepUndone, this, [this] { updateChangeCount(Change::undone); });
    connect(&undoHistory, &DocumentUndoStack::stepRedone, this, [this] { updateChangeCount(Change::redone); });
    // Undoing or redoing the step that took another program's change moves the text off or back onto the
    // file's; the history has its new place only once the step has run.
    connect(&undoHistory, &QUndoStack::indexChanged, this, &ManuscriptDocument::publishStorageStatus);
}

ManuscriptDocument::~ManuscriptDocument()
{
    // Their tasks use this object; nothing they queue back can arrive once it is gone.
    waitForPendingWrites();
    // The history announces its clearing as it goes, after the rest of this object.
    disconnect(&undoHistory, nullptr, this, nullptr);
}

QString ManuscriptDocument::absoluteFilePath(const QString& filePath)
{
    return filePath.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
}

void ManuscriptDocument::setFilePath(const QString& filePath)
{
    const QString absolute = absoluteFilePath(filePath);
    if (absolute == path)
        return;
    path = absolute;
    watchFile();
    emit filePathChanged();
    emit displayNameChanged();
}

QString ManuscriptDocument::displayName() const
{
    if (!path.isEmpty())
        return QFileInfo(path).fileName();
    return customDisplayName.isEmpty() ? u"未命名"_s : customDisplayName;
}

void ManuscriptDocument::setDisplayName(const QString& name)
{
    if (name == customDisplayName)
        return;
    customDisplayName = name;
    emit displayNameChanged();
}

void ManuscriptDocument::setLibraryFolderAccess(std::shared_ptr<DocumentFolderAccess> access)
{
    folderAccess = std::move(access);
}

void ManuscriptDocument::updateChangeCount(Change change)
{
    ++changeGeneration;
    const bool wasEdited = isEdited();
    switch (change) {
    case Change::done:
        // Below the file's text in the history, a new edit drops the steps that led back to it.
        if (changeCount)
            changeCount = *changeCount < 0 ? std::nullopt : std::optional(*changeCount + 1);
        break;
    case Change::redone:
        if (changeCount)
            ++*changeCount;
        break;
    case Change::undone:
        if (changeCount)
            --*changeCount;
        break;
    case Change::cleared:
        changeCount = 0;
        break;
    }
    if (isEdited() != wasEdited)
        emit editedChanged(isEdited());
    if (isEdited())
        saves.scheduleAutosave();
    // Back at no edits of their own, the author's window follows the file again, which may have changed
    // meanwhile.
    else if (wasEdited && !isTextInFile())
        checkFile();
}

void ManuscriptDocument::addWindow(DocumentWindowHost& window)
{
    if (!windowHosts.contains(&window))
        windowHosts.append(&window);
}

void ManuscriptDocument::removeWindow(DocumentWindowHost& window)
{
    windowHosts.removeAll(&window);
}

void ManuscriptDocument::reloadEditorText()
{
    // The recorded replacements belong to the text being replaced.
    undoHistory.clear();
    const QList<DocumentWindowHost*> hosts = windowHosts;
    for (DocumentWindowHost* host : hosts)
        host->loadDocumentText();
}

// Text updates and status

void ManuscriptDocument::updateText(const QString& text)
{
    if (wasClosed || !textBuffer.replaceText(text))
        return;
    noteTextChanged(text);
}

bool ManuscriptDocument::applyEdits(quint64 revision, const QList<DocumentBuffer::Replacement>& edits,
                                    qsizetype length)
{
    if (wasClosed || !textBuffer.replaceRanges(revision, edits, length))
        return false;
    noteTextChanged(textBuffer.snapshot().file.text());
    return true;
}

void ManuscriptDocument::noteTextChanged(const QString& text)
{
    const bool isAtSavedText = isBackAtSavedText(text);
    if (isAtSavedText) {
        diskRevision = textBuffer.currentRevision();
        // The file holds that text still: what a save found against it (redone onto the text the document
        // took) is no question any more.
        isOutsideChangePending = false;
        saveFailure.reset();
        recoveryCopies.discard();
    } else {
        recoveryCopies.scheduleDraft();
    }
    if (!undoInProgressProvider || !undoInProgressProvider())
        updateChangeCount(isAtSavedText ? Change::cleared : Change::done);
    publishStorageStatus();
}

bool ManuscriptDocument::isBackAtSavedText(const QString& text) const
{
    // While a save runs the file may already hold other text, so nothing counts as saved until it ends.
    return !saves.isPrimarySaveRunning() && diskText && text == *diskText;
}

bool ManuscriptDocument::isBehindTakenChange() const
{
    return hasTakenStep && (undoHistory.cleanIndex() < 0 || undoHistory.index() < undoHistory.cleanIndex());
}

bool ManuscriptDocument::isWaitingForAuthor() const
{
    return isOutsideChangePending || isFileGone || isBehindTakenChange();
}

QString ManuscriptDocument::storageStatusText() const
{
    return Norvelia::storageStatusText(storageState());
}

StorageState ManuscriptDocument::storageState() const
{
    return {
        .revision = textBuffer.currentRevision(),
        .diskRevision = diskRevision,
        .draftRevision = recoveryCopies.draftRevision(),
        .isUntitled = path.isEmpty(),
        .isOutsideChangePending = isOutsideChangePending || isBehindTakenChange(),
        .saveFailure = saveFailure,
        .draftFailure = recoveryCopies.draftFailure(),
        .hasCleanupFailure = recoveryCopies.hasCleanupFailure(),
        .isFileGone = isFileGone,
    };
}

void ManuscriptDocument::publishStorageStatus()
{
    const QString status = storageStatusText();
    if (status == publishedStatus)
        return;
    publishedStatus = status;
    emit storageStatusChanged();
}

// Modes and replaced text

void ManuscriptDocument::setDocumentMode(DocumentMode newMode)
{
    mode = newMode;
    if (!path.isEmpty()) {
        services->modes->setMode(newMode, path);
        return;
    }
    if (textBuffer.isEmpty())
        setDisplayName(newMode == DocumentMode::note ? u"未命名笔记"_s : u"未命名剧本"_s);
}

void ManuscriptDocument::replaceText(const DocumentFile& file, const QString& title)
{
    if (!path.isEmpty() || isEdited() || !textBuffer.fillIfEmpty(file))
        return;
    diskRevision.reset();
    diskText.reset();
    if (!title.isEmpty())
        setDisplayName(lastPathComponent(title));
    updateChangeCount(Change::done);
    reloadEditorText();
    recoveryCopies.scheduleDraft();
    publishStorageStatus();
}

void ManuscriptDocument::adoptRecoveredDraft(const DraftRecord& draft)
{
    if (!path.isEmpty() || isEdited() || !textBuffer.isEmpty())
        return;
    recoveryCopies.setRecoveredOriginal(draft);
    replaceText(DocumentFile(draft.text(), draft.encoding()),
        removingPathExtension(draft.name()) + u"（恢复）"_s);
}

QString ManuscriptDocument::removingPathExtension(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= slash + 1 || dot == name.size() - 1)
        return name;
    return name.left(dot);
}

// Reading

void ManuscriptDocument::read(QByteArrayView data, std::optional<ReachedFile> file)
{
    const quint64 revision = textBuffer.replaceFile(DocumentFile(data));
    if (QThread::currentThread() == thread())
        noteDiskRevision(revision, file);
    else
        QMetaObject::invokeMethod(
            this, [this, revision, file] { noteDiskRevision(revision, file); }, Qt::QueuedConnection);
}

void ManuscriptDocument::noteDiskRevision(quint64 revision, std::optional<ReachedFile> file)
{
    if (wasClosed)
        return;
    const DocumentBuffer::Snapshot snapshot = textBuffer.snapshot();
    if (snapshot.revision != revision)
        return;
    noteFileText(revision, snapshot.file.text(), file);
    if (file)
        saves.removeLeftoverTemporariesOfFile();
    if (!path.isEmpty()) {
        if (const std::optional<DocumentMode> remembered = services->modes->mode(path))
            mode = *remembered;
        else if (removingPathExtension(QFileInfo(path).fileName()).contains(u"笔记"_s))
            mode = DocumentMode::note;
    }
    reloadEditorText();
    watchFile();
    publishStorageStatus();
}

void ManuscriptDocument::noteFileText(quint64 revision, const QString& text, const std::optional<ReachedFile>& file)
{
    diskRevision = revision;
    diskText = text;
    ++fileNoteGeneration;
    saves.noteDiskFile(file);
    isOutsideChangePending = false;
    isOutsideChangeUnannounced = false;
    isFileGone = false;
    hasTakenStep = false;
    saveFailure.reset();
    recoveryCopies.discard();
}

void ManuscriptDocument::takeFileText(DocumentFile fileText, const ReachedFile& file)
{
    // The author's version stays in the recovery folder as well as in the history, until they next save.
    recoveryCopies.setCopyAside();
    const QString text = fileText.text();
    noteFileText(textBuffer.replaceFile(std::move(fileText)), text, file);
    updateChangeCount(Change::cleared);
    bool isUndoable = true;
    const QList<DocumentWindowHost*> hosts = windowHosts;
    for (DocumentWindowHost* host : hosts)
        isUndoable = host->takeDocumentTextAsEdit() && isUndoable;
    // The recorded replacements no longer fit a text that a view loaded instead.
    if (!isUndoable || hosts.isEmpty()) {
        undoHistory.clear();
    } else {
        undoHistory.setClean();
        hasTakenStep = true;
    }
    watchFile();
    publishStorageStatus();
}

void ManuscriptDocument::watchFile()
{
    QStringList files;
    if (!path.isEmpty() && !wasClosed) {
        files.append(path);
        if (const std::optional<ReachedFile> known = saves.knownDiskFile(); known && known->linkedFile)
            files.append(*known->linkedFile);
    }
    fileWatch.watchFiles(files);
}

void ManuscriptDocument::checkFile()
{
    if (wasClosed || path.isEmpty() || saves.isPrimarySaveRunning())
        return;
    // With unsaved edits, the next save finds the change and asks: only whether the file is there matters.
    saves.checkFile(!isEdited(), [this, generation = fileNoteGeneration](const DocumentSaves::FileCheck& check) {
        takeFileCheck(check, generation);
    });
}

void ManuscriptDocument::takeFileCheck(const DocumentSaves::FileCheck& check, quint64 generation)
{
    // A check that began before the document read or took its file again looked at a file it now knows.
    if (wasClosed || saves.isPrimarySaveRunning() || generation != fileNoteGeneration)
        return;
    isFileGone = check.kind == DocumentSaves::FileCheck::Kind::gone;
    if (check.kind == DocumentSaves::FileCheck::Kind::changed)
        forgetDiskText();
    publishStorageStatus();
    if (!isEdited() && check.file)
        takeChangedFile(*check.file);
}

void ManuscriptDocument::forgetDiskText()
{
    // Undoing back to the text last read or written then finds no saved text, and the window follows the
    // file again.
    diskRevision.reset();
    diskText.reset();
}

void ManuscriptDocument::takeChangedFile(const FileOperations::RegularFile& file)
{
    std::optional<DocumentFile> changed;
    try {
        changed.emplace(file.bytes);
    } catch (const Error&) {
        // Not a manuscript now: the window keeps its text, and the next save asks the author.
        return;
    }
    const DocumentBuffer::Snapshot held = textBuffer.snapshot();
    if (changed->text() == held.file.text() && changed->encoding() == held.file.encoding()) {
        noteFileText(held.revision, changed->text(), file.reached);
        publishStorageStatus();
        return;
    }
    takeFileText(std::move(*changed), file.reached);
    emit fileTextTaken();
}

// Closing

void ManuscriptDocument::waitForPendingWrites()
{
    saves.waitForPendingWrites();
    recoveryCopies.waitForPendingWrites();
}

void ManuscriptDocument::close()
{
    if (wasClosed)
        return;
    wasClosed = true;
    fileCheckTimer->stop();
    watchFile();
    // A save in flight ends before anything it writes for goes away.
    saves.waitForPendingWrites();
    recoveryCopies.close();
    const QList<DocumentWindowHost*> hosts = std::exchange(windowHosts, {});
    for (DocumentWindowHost* host : hosts)
        host->closeDocumentWindow();
    // The folder's scope stays open until the document has left its controller; the access is let go on
    // the way out, after nothing more of this object is touched.
    const std::shared_ptr<DocumentFolderAccess> access = std::exchange(folderAccess, {});
    emit closed();
}

}
