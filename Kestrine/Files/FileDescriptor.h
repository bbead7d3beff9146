#pragma once

namespace Kestrine {

// Owns one open POSIX file descriptor and closes it when released, so every early exit (and every thrown
// error) of a file sequence closes what it opened. Closing a descriptor that holds a flock also releases the
// lock. An empty one holds -1.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor(descriptor) { }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor(other.descriptor) { other.descriptor = -1; }
    // Closes the descriptor held so far and takes over the other's.
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    int get() const { return descriptor; }
    bool isOpen() const { return descriptor >= 0; }

    // Closes now and reports like ::close (0, or -1 with errno set); the descriptor is gone either way.
    int close();

private:
    int descriptor = -1;
};

}
