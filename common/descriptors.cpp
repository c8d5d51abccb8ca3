/*
 * Moves a descriptor numbered as a standard stream above them.
 */
#include "common/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

int clearOfStandardStreams(int descriptor)
{
    if (descriptor < 0 || descriptor > STDERR_FILENO)
        return descriptor;
    // Takes the lowest free number above standard error.
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(descriptor);
    return copy;
}
