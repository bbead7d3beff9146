#pragma once

#include "Norvelia/Document/DocumentMode.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace Norvelia {

// The place of the library sidebar in the editor window: what the window asks of the sidebar and hears from
// it. The window shows this empty column when it has no library.
class LibraryPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 196;

    explicit LibraryPanel(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

    // The author chose a manuscript file of a library folder.
    std::function<void(const QString& filePath)> onOpenFile;
    // The author asked for a new manuscript of the mode, in a library folder or (none) anywhere.
    std::function<void(const std::optional<QString>& folderPath, DocumentMode mode)> onNewFile;

    // Marks the file of the window's document (empty: no file) as the active one; force marks it again even
    // when it is already the active file.
    virtual void setActiveFile(const QString& filePath, [[maybe_unused]] bool force) { activeFile = filePath; }
    const QString& activeFilePath() const { return activeFile; }

    // Whether the library lists at least one folder.
    virtual bool hasRoots() const { return false; }
    // Puts the keyboard focus in the search field when there are folders, else on the add-folder button.
    virtual void focusSearchOrAdd() { }
    // Asks for folders to add to the library.
    virtual void addFolder() { }

protected:
    QString activeFile;
};

}
