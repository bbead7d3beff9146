#include "Kestrine/Files/FileDescriptor.h"

#include <unistd.h>

#include <utility>

namespace Kestrine {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        close();
        descriptor = std::exchange(other.descriptor, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    close();
}

int FileDescriptor::close()
{
    if (descriptor < 0)
        return 0;
    const int result = ::close(descriptor);
    // Linux releases the descriptor even when close fails, so it is never closed a second time.
    descriptor = -1;
    return result;
}

}
