#pragma once

#include "Norvelia/Document/DocumentMode.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace Norvelia {

class DocumentController;
class EditorPrompter;
class LibraryFolderAccess;
class LibraryPanel;
class LocalFolderLibrary;
class ManuscriptDocument;

// What an editor window does with the folder library: opening a manuscript of a library folder, making a
// new one there, and marking the window's own file in the sidebar. Main thread only.
class EditorLibraryCommands : public QObject {
    Q_OBJECT

public:
    // Without a library (tests) no library file is offered; errors are shown on `window`.
    EditorLibraryCommands(QWidget& window, LibraryPanel& panel, ManuscriptDocument& document,
        DocumentController& documents, LocalFolderLibrary* library, std::shared_ptr<EditorPrompter> prompter,
        QObject* parent = nullptr);

    // Opens a manuscript of an opened library folder (the sidebar's choice); the document keeps the
    // folder's access while it is open. A file outside every opened folder is refused with an error.
    void openLibraryFile(const QString& filePath);
    // Makes a new empty manuscript of the mode in a library folder, under the first free name, and opens
    // it; without a folder, or outside every opened folder, opens a new untitled manuscript of the mode.
    void createLibraryFile(const std::optional<QString>& folderPath, DocumentMode mode);
    // Marks the document's file in the library sidebar; force marks it again though it is marked.
    void markOwnFileInLibrary(bool force);

private:
    void openCreatedLibraryFile(
        const QString& filePath, const std::shared_ptr<LibraryFolderAccess>& access, DocumentMode mode);

    QWidget& window;
    LibraryPanel& panel;
    QPointer<ManuscriptDocument> document;
    DocumentController& documents;
    QPointer<LocalFolderLibrary> library;
    const std::shared_ptr<EditorPrompter> prompter;
    std::optional<QString> highlightedPath;
};

}
