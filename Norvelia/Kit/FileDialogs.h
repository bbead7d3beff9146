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

// Makes the dialog the program's: Qt's own, starting in `folder`, its labels in Chinese with `acceptText`
// on the button that accepts, and the sizes and dates of its file list written the Chinese way.
void prepare(QFileDialog& dialog, const QString& folder, const QString& acceptText);

}

}
