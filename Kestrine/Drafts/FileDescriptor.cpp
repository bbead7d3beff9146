#include "Drafts/FileDescriptor.h"

#include <unistd.h>

namespace Kestrine {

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
