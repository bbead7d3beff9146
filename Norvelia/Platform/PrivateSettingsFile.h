#pragma once

#include <QString>

namespace Norvelia {

// Keeps the settings file the user's alone: it names manuscripts and the names tagged in them. QSettings
// makes missing folders with the umask's mode, and QSaveFile writes a new file with it but gives a rewrite
// the mode of the file it replaces; so the folders and the file are made private before QSettings writes.
namespace PrivateSettingsFile {

// Creates each missing folder of the path with mode 0700 and a missing file with mode 0600, and takes
// group and other access off an existing regular file. Folders that exist, and a symbolic link at the path,
// stay as the user made them. Failures are left for QSettings to meet when it writes.
void prepare(const QString& filePath);

}

}
