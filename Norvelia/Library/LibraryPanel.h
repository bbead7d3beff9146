#pragma once

#include "Norvelia/Document/DocumentMode.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace Norvelia {

// The place of the library sidebar in the editor window: what the window asks of the sidebar and hears from
// it. The window shows this empty column when it has no library. Its signals keep the names of the
// callbacks they were designed as.
class LibraryPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 196;

    explicit LibraryPanel(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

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

signals:
    // The author chose a manuscript file of a library folder.
    void onOpenFile(const QString& filePath);
    // The author asked for a new manuscript of the mode, in a library folder or (none) anywhere.
    void onNewFile(const std::optional<QString>& folderPath, DocumentMode mode);

protected:
    QString activeFile;
};

}
