/*
 * Walks a folder's entries through a duplicate descriptor, which belongs to the stream once
 * fdopendir succeeds and is then closed by closedir.
 */
#include "Kestrine/Files/DirectoryStream.h"

#include "Kestrine/Foundation/Error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Kestrine {

DirectoryStream::DirectoryStream(int folder)
{
    const int duplicate = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        throw Error::posix(errno);
    stream = ::fdopendir(duplicate);
    if (!stream) {
        const int error = errno;
        ::close(duplicate);
        throw Error::posix(error);
    }
    // The duplicate shares the reading position of the caller's descriptor.
    ::rewinddir(stream);
}

DirectoryStream::~DirectoryStream()
{
    ::closedir(stream);
}

const dirent* DirectoryStream::next()
{
    // readdir answers null both at the end and on failure; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (!entry && errno != 0)
        throw Error::posix(errno);
    return entry;
}

}
