#pragma once

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Document/DocumentFileWriter.h"

namespace Norvelia {

// The writer of the program. Where the new file keeps what the old one was (the author owns the file, it has
// one name and the new file can be given its group, ACL and attributes), the bytes go to a hidden temporary
// file beside the manuscript, which is synchronised to disk and then renamed over it, and the folder is
// synchronised after the rename: a failed or interrupted save never leaves half a manuscript behind, and a
// save reported as done survives a power cut. The file keeps its group and permissions (a new one, or one that replaces a symbolic
// link, gets the permissions asked for, else 0666 less the umask). A save holds a lock on its temporary file,
// so that a clean-up, in this process or another, removes only the temporaries of saves that died.
//
// Anywhere else (a teammate's file in a shared folder, a file with a second name, a folder the author may not
// write but a file they may) a rename would give the author a new file or fail, so the file is written in
// place, after the recovery copy and with its new length reserved first (InPlaceWrite): it keeps its owner,
// group, mode, ACL, attributes and every name.
//
// The new file takes the old one's ACL and user extended attributes before the rename, as GLib and vim do,
// so that a teammate granted access keeps it and the group gets no more than it had. Where they cannot be
// copied, or the kernel refuses the rename for the file itself (a file mounted at its name), the file is
// written in place instead.
//
// A file the author may not write (read-only for them, or with no write bit at all) is refused as a write in
// place is, although the rename could replace it. Any failure (no permission, a full disk, a size limit, a
// refused synchronisation) is thrown as writeFailure says; one that left the file changed is thrown as
// ChangedFileError, as incompleteWriteFailure says when the file is no longer whole.
class AtomicFileWriter final : public DocumentFileWriter {
public:
    std::optional<Kestrine::FileStamp> write(int folder, const QString& name, const QByteArray& bytes,
        std::optional<mode_t> newFilePermissions, const RecoveryCopyWrite& writeRecoveryCopy) override;
    void removeLeftoverTemporaries(int folder) override;

    // A save of the file `name` that failed with the errno `code`: "无法写入“<file name>”：<reason>".
    static Kestrine::Error writeFailure(int code, const QString& name);
    // A write in place of the file `name` that failed with the errno `code` part way, so that the file holds
    // part of the new text; it names the recovery copy that holds the whole text, and how to get it back.
    static Kestrine::Error incompleteWriteFailure(int code, const QString& name);
};

}
