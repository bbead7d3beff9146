#pragma once

namespace Kestrine {

// Owns one open POSIX file descriptor and closes it when released, so every early exit (and every thrown
// error) of the draft store's file sequences closes what it opened. Closing a descriptor that holds a
// flock also releases the lock.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor(descriptor) { }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor(other.descriptor) { other.descriptor = -1; }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor();

    int get() const { return descriptor; }

    // Closes now and reports like ::close (0, or -1 with errno set); the descriptor is gone either way.
    int close();

private:
    int descriptor;
};

}
