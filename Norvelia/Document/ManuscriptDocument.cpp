#include "Document/ManuscriptDocument.h"

#include "Document/AtomicFileWriter.h"
#include "Document/DocumentModeStore.h"
#include "Document/DocumentTimings.h"
#include "Document/DocumentWindowHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

QString absoluteFilePath(const QString& filePath)
{
    return filePath.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
}

QString lastPathComponent(const QString& title)
{
    const QStringList components = title.split(u'/', Qt::SkipEmptyParts);
    return components.isEmpty() ? title : components.last();
}

void rememberMode(DocumentMode mode, const QString& filePath)
{
    DocumentModeStore& store = DocumentModeStore::shared();
    const std::lock_guard guard(store.lock);
    store.setMode(mode, filePath);
}

std::optional<DocumentMode> rememberedMode(const QString& filePath)
{
    DocumentModeStore& store = DocumentModeStore::shared();
    const std::lock_guard guard(store.lock);
    return store.mode(filePath);
}

}

ManuscriptDocument::ManuscriptDocument(std::shared_ptr<DocumentFileWriter> writer, QObject* parent)
    : QObject(parent)
    , drafts(DraftStore::local())
    , recoveryId(QUuid::createUuid())
    , fileWriter(writer ? std::move(writer) : std::make_shared<AtomicFileWriter>())
{
    fileIO.setMaxThreadCount(1);
    draftIO.setMaxThreadCount(1);
}

ManuscriptDocument::~ManuscriptDocument()
{
    // Their tasks use this object; nothing they queue back can arrive once it is gone.
    fileIO.waitForDone();
    draftIO.waitForDone();
}

void ManuscriptDocument::setFilePath(const QString& filePath)
{
    const QString absolute = absoluteFilePath(filePath);
    if (absolute == path)
        return;
    path = absolute;
    emit filePathChanged();
    emit displayNameChanged();
}

QString ManuscriptDocument::displayName() const
{
    if (!path.isEmpty())
        return QFileInfo(path).fileName();
    return customDisplayName.isEmpty() ? QStringLiteral("未命名") : customDisplayName;
}

void ManuscriptDocument::setDisplayName(const QString& name)
{
    if (name == customDisplayName)
        return;
    customDisplayName = name;
    emit displayNameChanged();
}

void ManuscriptDocument::setLibraryFolderAccess(std::shared_ptr<LibraryFolderAccess> access)
{
    folderAccess = std::move(access);
}

void ManuscriptDocument::updateChangeCount(Change change)
{
    ++changeGeneration;
    const bool wasEdited = isEdited();
    switch (change) {
    case Change::done:
    case Change::redone:
        ++changeCount;
        break;
    case Change::undone:
        --changeCount;
        break;
    case Change::cleared:
        changeCount = 0;
        break;
    }
    if (isEdited() != wasEdited)
        emit editedChanged(isEdited());
    if (isEdited())
        scheduleAutosave();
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
    const QList<DocumentWindowHost*> hosts = windowHosts;
    for (DocumentWindowHost* host : hosts)
        host->loadDocumentText();
}

// Text updates and status

void ManuscriptDocument::updateText(const QString& text)
{
    if (closed)
        return;
    {
        const std::lock_guard guard(textBuffer.lock);
        if (!textBuffer.setText(text))
            return;
    }
    const bool backAtSavedText = isBackAtSavedText(text);
    if (!undoInProgressProvider || !undoInProgressProvider())
        updateChangeCount(backAtSavedText ? Change::cleared : Change::done);
    if (backAtSavedText) {
        diskRevision = textBuffer.currentRevision();
        saveFailure.reset();
        draftFailure.reset();
        discardRecoveryCopy(std::nullopt);
    } else {
        scheduleDraft();
    }
    publishStorageStatus();
}

bool ManuscriptDocument::isBackAtSavedText(const QString& text) const
{
    // While a save runs the file may already hold other text, so nothing counts as saved until it ends.
    return pendingPrimarySaves == 0 && diskText && text == *diskText;
}

QString ManuscriptDocument::storageStatusText() const
{
    const quint64 revision = textBuffer.currentRevision();
    const bool untitled = path.isEmpty();
    if (saveFailure && draftRevision == revision)
        return QStringLiteral("原稿保存失败，恢复副本已存 · ") + *saveFailure;
    if (saveFailure)
        return QStringLiteral("原稿保存失败 · ") + *saveFailure;
    if (draftFailure)
        return QStringLiteral("恢复副本写入失败 · ") + *draftFailure;
    if (diskRevision == revision) {
        if (untitled)
            return QStringLiteral("未命名");
        return cleanupFailure ? QStringLiteral("已存到文件 · 旧恢复副本待清理") : QStringLiteral("已存到文件");
    }
    if (draftRevision == revision)
        return untitled ? QStringLiteral("未命名 · 恢复副本已存") : QStringLiteral("原稿待存 · 恢复副本已存");
    return untitled ? QStringLiteral("未命名 · 已编辑") : QStringLiteral("原稿待存");
}

void ManuscriptDocument::publishStorageStatus()
{
    const QString status = storageStatusText();
    if (status == publishedStatus)
        return;
    publishedStatus = status;
    emit storageStatusDidChange();
}

// Modes and replaced text

void ManuscriptDocument::setDocumentMode(DocumentMode newMode)
{
    mode = newMode;
    if (!path.isEmpty()) {
        rememberMode(newMode, path);
        return;
    }
    const bool isEmpty = [this] {
        const std::lock_guard guard(textBuffer.lock);
        return textBuffer.file.text().isEmpty();
    }();
    if (isEmpty)
        setDisplayName(newMode == DocumentMode::note ? QStringLiteral("未命名笔记") : QStringLiteral("未命名剧本"));
}

void ManuscriptDocument::replaceText(const DocumentFile& file, const QString& title)
{
    if (!path.isEmpty() || isEdited())
        return;
    {
        const std::lock_guard guard(textBuffer.lock);
        if (!textBuffer.file.text().isEmpty())
            return;
        textBuffer.file = file;
        ++textBuffer.revision;
    }
    diskRevision.reset();
    diskText.reset();
    if (!title.isEmpty())
        setDisplayName(lastPathComponent(title));
    updateChangeCount(Change::done);
    reloadEditorText();
    scheduleDraft();
    publishStorageStatus();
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

void ManuscriptDocument::read(QByteArrayView data)
{
    DocumentFile file(data);
    quint64 revision = 0;
    {
        const std::lock_guard guard(textBuffer.lock);
        textBuffer.file = std::move(file);
        revision = ++textBuffer.revision;
    }
    if (QThread::currentThread() == thread())
        noteDiskRevision(revision);
    else
        QMetaObject::invokeMethod(this, [this, revision] { noteDiskRevision(revision); }, Qt::QueuedConnection);
}

void ManuscriptDocument::noteDiskRevision(quint64 revision)
{
    if (closed)
        return;
    const DocumentBuffer::Snapshot snapshot = textBuffer.snapshot();
    if (snapshot.revision != revision)
        return;
    diskRevision = revision;
    diskText = snapshot.file.text();
    if (!path.isEmpty()) {
        if (const std::optional<DocumentMode> remembered = rememberedMode(path))
            mode = *remembered;
        else if (removingPathExtension(QFileInfo(path).fileName()).contains(QStringLiteral("笔记")))
            mode = DocumentMode::note;
    }
    saveFailure.reset();
    draftFailure.reset();
    discardRecoveryCopy(std::nullopt);
    reloadEditorText();
    publishStorageStatus();
}

// Saving

bool ManuscriptDocument::isPrimary(SaveOperation operation)
{
    return operation != SaveOperation::saveTo;
}

QByteArray ManuscriptDocument::dataForSaving() const
{
    const DocumentFile file = textBuffer.snapshot().file;
    DocumentFile::validateText(file.text());
    return file.encoded();
}

bool ManuscriptDocument::isTextInFile() const
{
    return diskRevision == textBuffer.currentRevision();
}

void ManuscriptDocument::save(const QString& filePath, SaveOperation operation, SaveCompletion completion)
{
    const quint64 revision = textBuffer.currentRevision();
    const bool primary = isPrimary(operation);
    if (primary)
        ++pendingPrimarySaves;
    const quint64 changeToken = changeGeneration;
    const QString location = absoluteFilePath(filePath);
    const QPointer<ManuscriptDocument> self(this);

    fileIO.start([this, self, writer = fileWriter, location, operation, primary, revision, changeToken,
                     completion = std::move(completion)] {
        // The bytes are whatever the buffer holds now, which may already be newer than `revision`.
        SaveOutcome outcome = SaveOutcome::saved();
        try {
            writer->write(location, dataForSaving());
        } catch (const Error& error) {
            outcome = SaveOutcome::failed(error);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, outcome, primary, revision, changeToken, location, operation, completion] {
                if (self)
                    self->finishSave(outcome, primary, revision, changeToken, location, operation);
                if (completion)
                    completion(outcome);
            },
            Qt::QueuedConnection);
    });
}

void ManuscriptDocument::finishSave(const SaveOutcome& outcome, bool primary, quint64 revision,
    quint64 changeToken, const QString& location, SaveOperation operation)
{
    if (primary)
        --pendingPrimarySaves;
    if (outcome.kind == SaveOutcome::Kind::saved && primary) {
        if (operation == SaveOperation::saveAs)
            setFilePath(location);
        saveFailure.reset();
        rememberMode(mode, location);
        const DocumentBuffer::Snapshot snapshot = textBuffer.snapshot();
        if (snapshot.revision == revision) {
            diskRevision = revision;
            diskText = snapshot.file.text();
            draftFailure.reset();
            discardRecoveryCopy(recoveredDraft);
            recoveredDraft.reset();
            if (changeGeneration == changeToken)
                updateChangeCount(Change::cleared);
        } else {
            diskRevision.reset();
            diskText.reset();
            scheduleDraft();
        }
    }
    if (outcome.kind == SaveOutcome::Kind::failed)
        saveFailure = outcome.error->description();
    publishStorageStatus();
}

void ManuscriptDocument::scheduleAutosave()
{
    if (closed || autosaveScheduled || path.isEmpty())
        return;
    autosaveScheduled = true;
    QTimer::singleShot(DocumentTimings::shared().autosaveDelay, this, &ManuscriptDocument::autosaveNow);
}

void ManuscriptDocument::autosaveNow()
{
    autosaveScheduled = false;
    if (closed || path.isEmpty() || !isEdited())
        return;
    if (pendingPrimarySaves > 0) {
        scheduleAutosave();
        return;
    }
    save(path, SaveOperation::autosaveInPlace);
}

// Closing

void ManuscriptDocument::close()
{
    if (closed)
        return;
    closed = true;
    // A save in flight ends before anything it writes for goes away.
    fileIO.waitForDone();
    removeRecoveryCopyOnClose();
    const QList<DocumentWindowHost*> hosts = std::exchange(windowHosts, {});
    for (DocumentWindowHost* host : hosts)
        host->closeDocumentWindow();
    // The folder's scope stays open until the document has left its controller; the access is let go on
    // the way out, after nothing more of this object is touched.
    const std::shared_ptr<LibraryFolderAccess> access = std::exchange(folderAccess, {});
    emit didClose();
}
