#include "session/resetdetector.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

ResetDetector::~ResetDetector()
{
    release();
}

void ResetDetector::watch(qintptr descriptor)
{
    release();
    duplicate = ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
}

// An orderly close leaves our end waiting for its own close (CLOSE_WAIT); a
// reset closes it at once.
bool ResetDetector::endedInReset()
{
    if (duplicate < 0)
        return false;
    tcp_info info = {};
    socklen_t size = sizeof info;
    const bool reset = ::getsockopt(duplicate, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_state == TCP_CLOSE;
    release();
    return reset;
}

void ResetDetector::release()
{
    if (duplicate >= 0)
        ::close(duplicate);
    duplicate = -1;
}
