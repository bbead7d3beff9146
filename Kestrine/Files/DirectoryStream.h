#pragma once

#include <dirent.h>

namespace Kestrine {

// Reads the entries of an open folder without taking over its descriptor: it reads through a duplicate,
// so the caller's descriptor stays open for the openat and fstatat calls that go with the entries.
class DirectoryStream {
public:
    // Throws Error::posix when the folder cannot be read.
    explicit DirectoryStream(int folder);
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream();

    // The next entry ("." and ".." included), or null at the end. Throws Error::posix when reading fails.
    const dirent* next();

private:
    DIR* stream = nullptr;
};

}
