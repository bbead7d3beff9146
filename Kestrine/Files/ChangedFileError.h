#pragma once

#include "Kestrine/Files/FileStamp.h"
#include "Kestrine/Foundation/Error.h"

#include <optional>

namespace Kestrine {

// A failed write that left the file changed, so that whoever wrote it can tell its own change from another
// program's: the file as the failure left it, and whether its content may now be part new and part old
// (otherwise only its length or times moved, and the content is as it was).
class ChangedFileError : public Error {
public:
    ChangedFileError(const Error& error, bool isContentIncomplete, std::optional<FileStamp> leftFile)
        : Error(error)
        , contentIncomplete(isContentIncomplete)
        , fileLeft(leftFile)
    {
    }

    bool isContentIncomplete() const { return contentIncomplete; }
    // None when the file could not be examined after the failure.
    const std::optional<FileStamp>& leftFile() const { return fileLeft; }

private:
    bool contentIncomplete;
    std::optional<FileStamp> fileLeft;
};

}
