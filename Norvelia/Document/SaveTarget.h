#pragma once

#include "Kestrine/Files/FileDescriptor.h"
#include "Kestrine/Files/ReachedFile.h"

#include <QString>

#include <memory>
#include <optional>

namespace Norvelia {

class DocumentFolderAccess;

// Where one save writes, found on the document's worker just before the write: an open folder and a name in
// it. The check for another program's change and the write both go by that folder and name, so a symbolic
// link put at the name is looked at but never through, and the write's rename replaces it.
//
// A link at the location is followed only to an existing file. For the document's own file it is followed
// only while it names the file that it named when the document last read or wrote it: that file is the
// author's, and a change to it, made in place or by a rename over it, is another program's change to the
// document's file. A link that appeared since, or names another file or nothing, is another program's
// change too, and is replaced rather than followed. Folders below the root of a library document's access
// are opened by the library's walk, and there no link is followed.
//
// Wherever a link is followed, on the way to the folder or from the location, it is followed as
// FileOperations::linkedFile follows it: one that another user put in a shared folder is refused, and the
// save fails without writing anything, so that the author can choose another name.
struct SaveTarget {
    struct Request {
        // A clean absolute path.
        QString location;
        // The access of a document opened from the library; none for any other.
        std::shared_ptr<const DocumentFolderAccess> folderAccess;
        // Whether the location is the document's own file.
        bool isOwnFile = false;
        // The document's file as it last read or wrote it; none when it could not tell.
        std::optional<Kestrine::ReachedFile> knownFile;
        // Whether another program's change to the own file holds the save back; needs knownFile.
        bool isCheckingOutsideChange = false;
    };

    Kestrine::FileDescriptor folder;
    QString name;
    // When the location is a link and the save writes the file it names: that file's path, as
    // FileOperations::linkedFile answers it.
    std::optional<QString> linkedFile;
    // Whether another program changed the document's file since it was read or written; nothing may be
    // written then.
    bool isChangedOnDisk = false;

    // Throws the folder's errors: Error::posix as a failure to write the file, or the library's error.
    static SaveTarget find(const Request& request);
};

}
