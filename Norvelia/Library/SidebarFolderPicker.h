#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class QWidget;

namespace Norvelia {

// How the library sidebar asks the author for folders to add and tells of folders it could not add. The
// program's picker runs the desktop's folder dialog, one folder a run (Qt's dialogs pick one folder at a
// time); tests put in a picker that answers at once and records the alert.
class SidebarFolderPicker {
public:
    virtual ~SidebarFolderPicker() = default;

    // The chosen folders in order, the dialog starting in `startFolder`; none when the author cancelled.
    virtual QList<QUrl> chooseFolders(QWidget* parent, const QString& startFolder) = 0;
    // Tells the author that some chosen folders were not added; `details` holds a line for each.
    virtual void showAddFailures(QWidget* parent, const QString& message, const QString& details) = 0;

    static std::shared_ptr<SidebarFolderPicker> system();
};

}
