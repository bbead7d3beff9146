#pragma once

#include <QString>

class QFileDialog;

namespace Norvelia {

// The program's file dialogs. They are Qt's own dialog rather than the desktop's, whose texts would follow
// the desktop's language, with every text in Chinese (QtTranslations holds Qt's part).
namespace FileDialogs {

// Where a dialog about a manuscript starts: the folder of the manuscript's file while that folder exists,
// else the home folder; never the folder the program happened to be started from. An empty path is an
// untitled manuscript, or none.
QString startFolder(const QString& manuscriptPath);

// What a dialog is for. A dialog that picks files or a folder changes nothing on disk. One that names a file
// to write may make a new folder and name it, and changes nothing else: no entry of its list can be deleted,
// renamed or moved.
enum class Kind { openFile, openFiles, chooseFolder, save };

// Makes the dialog the program's: Qt's own, set up for its `kind`, starting in `folder`, its labels in
// Chinese with `acceptText` on the button that accepts, and the sizes and dates of its file list written the
// Chinese way.
void prepare(QFileDialog& dialog, Kind kind, const QString& folder, const QString& acceptText);

}

}
