/*
 * Opens and creates manuscripts inside the folders of the local library and keeps the sidebar's
 * mark on the window's own document. A path is first matched to a library folder, and that
 * folder's access then travels with it to the opened document. Creation writes the file on a
 * worker thread and returns to this object's thread to open it. Kestrine::Error failures on both
 * threads end at the prompter.
 */
#include "Norvelia/Editor/EditorLibraryCommands.h"

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/EditorPrompter.h"
#include "Norvelia/Editor/LibraryFileNames.h"
#include "Norvelia/Library/LibraryPanel.h"
#include "Norvelia/Library/LocalFolderLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QUrl>
#include <QtConcurrent>

#include <cerrno>
#include <variant>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

Kestrine::Error notInLibraryError()
{
    return Kestrine::Error(u"Norvelia.Library"_s, 1, u"无法在索引文件夹中找到这份文稿。请检查文件位置或重新添加文件夹。"_s);
}

// Creates the first free new-manuscript name of the mode in the folder, empty; a name taken meanwhile moves
// on to the next. Answers the new file's path. Throws the library's or the file system's error.
QString writeNewLibraryFile(const LibraryLocation& folder, DocumentMode mode)
{
    // The existence check and the creation are separate steps, so a name found free can be taken
    // before createFile runs. That shows as EEXIST in the POSIX domain and starts another search,
    // which now sees the taken name; every other error leaves the loop.
    for (;;) {
        const QString name = firstFreeLibraryFileName(
            mode, [&folder](const QString& candidate) { return QFileInfo::exists(folder.path + u'/' + candidate); });
        try {
            folder.createFile(name);
            return folder.path + u'/' + name;
        } catch (const Kestrine::Error& error) {
            if (error.domain() != u"POSIX"_s || error.code() != EEXIST)
                throw;
        }
    }
}

}

EditorLibraryCommands::EditorLibraryCommands(QWidget& window, LibraryPanel& panel, ManuscriptDocument& document,
    DocumentController& documents, LocalFolderLibrary* library, std::shared_ptr<EditorPrompter> prompter,
    QObject* parent)
    : QObject(parent)
    , window(window)
    , panel(panel)
    , document(&document)
    , documents(documents)
    , library(library)
    , prompter(std::move(prompter))
{
}

void EditorLibraryCommands::openLibraryFile(const QString& filePath)
{
    // The library pointer is null both when none was given and after the library was destroyed;
    // either way the location stays empty and the file is refused below.
    const std::optional<LibraryLocation> location
        = library ? library->folderAccessForFile(QUrl::fromLocalFile(filePath)) : std::nullopt;
    if (!location) {
        if (library && !library->savedRoots().isEmpty())
            library->restoreAccess();
        // Forced, because highlightedPath may already equal the own file, and an unforced call
        // would then return without telling the panel.
        markOwnFileInLibrary(true);
        prompter->presentError(window, notInLibraryError());
        return;
    }
    try {
        // Read from the descriptor of the checked walk: nothing swapped in at the path since can be read.
        const Kestrine::FileDescriptor file = location->openFile();
        documents.openDocument(file.get(), location->path, true, location->access);
    } catch (const Kestrine::Error& error) {
        markOwnFileInLibrary(true);
        prompter->presentError(window, error);
    }
}

void EditorLibraryCommands::createLibraryFile(const std::optional<QString>& folderPath, DocumentMode mode)
{
    const std::optional<LibraryLocation> folder = folderPath && library
        ? library->folderAccessForFolder(QUrl::fromLocalFile(*folderPath))
        : std::nullopt;
    if (!folder) {
        ManuscriptDocument& untitled = documents.openUntitledDocument(false);
        // The mode is set before showDocument, so the manuscript already has it when it is shown.
        untitled.setDocumentMode(mode);
        documents.showDocument(untitled);
        return;
    }
    using Outcome = std::variant<QString, Kestrine::Error>;
    // Fetched here and shared with the worker, which then needs neither this object nor the
    // controller and keeps the store alive while it runs.
    const std::shared_ptr<DocumentModeStore> modes = documents.services().modes;
    auto* watcher = new QFutureWatcher<Outcome>(this);
    // Connected before setFuture so that the end of a very quick job is not missed. If this object
    // is destroyed first, nothing is opened, but the worker still finishes its file.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, folder, mode] {
        watcher->deleteLater();
        const Outcome outcome = watcher->result();
        if (const auto* error = std::get_if<Kestrine::Error>(&outcome))
            prompter->presentError(window, *error);
        else
            openCreatedLibraryFile(std::get<QString>(outcome), folder->access, mode);
    });
    // The worker holds copies only. An error goes back as the other alternative of the variant, so
    // the finished handler picks the branch without catching anything.
    watcher->setFuture(QtConcurrent::run([folder = *folder, mode, modes]() -> Outcome {
        try {
            QString path = writeNewLibraryFile(folder, mode);
            // Recorded before the path is handed back, so the store knows the mode by the time the
            // document is opened.
            modes->setMode(mode, path);
            return path;
        } catch (const Kestrine::Error& error) {
            return error;
        }
    }));
}

void EditorLibraryCommands::openCreatedLibraryFile(
    const QString& filePath, const std::shared_ptr<LibraryFolderAccess>& access, DocumentMode mode)
{
    if (library && !library->savedRoots().isEmpty())
        library->restoreAccess();
    try {
        // Uses the access obtained when creation began instead of looking the folder up again.
        const Kestrine::FileDescriptor file = LibraryLocation {access, filePath}.openFile();
        ManuscriptDocument& opened = documents.openDocument(file.get(), filePath, true, access);
        opened.setDocumentMode(mode);
        // Goes to the panel directly, since markOwnFileInLibrary would mark this window's document
        // and not the new one. highlightedPath is left alone, so it holds the own path last
        // marked, not always what the panel shows.
        panel.setActiveFile(QDir::cleanPath(filePath), true);
    } catch (const Kestrine::Error& error) {
        prompter->presentError(window, error);
    }
}

void EditorLibraryCommands::markOwnFileInLibrary(bool force)
{
    // A closed or unsaved document gives an empty path. Others are normalised so that spellings of
    // one path compare equal: on Windows, C:\a\..\b.txt becomes C:/b.txt.
    const QString current = document && !document->filePath().isEmpty()
        ? QDir::cleanPath(QDir::fromNativeSeparators(document->filePath()))
        : QString();
    // highlightedPath starts without a value, which differs even from an empty path, so the first
    // call reaches the panel in any case.
    if (!force && highlightedPath == current)
        return;
    highlightedPath = current;
    panel.setActiveFile(current, force);
}

}
