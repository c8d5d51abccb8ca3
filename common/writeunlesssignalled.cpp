#include "common/writeunlesssignalled.h"

#include "common/terminationsignals.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// Drops the pieces, wholly or in part, that a write has taken.
void skipWritten(iovec*& pieces, int& count, size_t written)
{
    while (count > 0 && written >= pieces->iov_len) {
        written -= pieces->iov_len;
        ++pieces;
        --count;
    }
    if (count > 0) {
        pieces->iov_base = static_cast<char*>(pieces->iov_base) + written;
        pieces->iov_len -= written;
    }
}

// A descriptor left non-blocking by whoever started drav: waits for room, or
// until a signal is caught: its byte in the signal pipe, or the ticks that
// follow it, end the wait.
void waitUntilWritable(int descriptor)
{
    pollfd watched[] = {{descriptor, POLLOUT, 0}, {caughtSignalDescriptor(), POLLIN, 0}};
    ::poll(watched, 2, -1);
}

} // namespace

// No check for a signal before the write, so that the usual way costs one
// system call; the question is asked only when a write could not go on. A
// write that has room never waits, and one that waits returns early only
// when a signal interrupts it: after a caught signal, EINTR or a part
// written means that the write waited, and the rest is given up, however
// fast a reader may still be taking bytes. Before one, EINTR came from
// another signal's handler, and the write starts again. A regular file is
// never interrupted: it takes everything that it has space for.
WriteOutcome writeUnlessSignalled(int descriptor, iovec* pieces, int count)
{
    while (count > 0) {
        const ssize_t written = ::writev(descriptor, pieces, count);
        if (written >= 0) {
            skipWritten(pieces, count, static_cast<size_t>(written));
            if (count > 0 && terminationSignalCaught())
                return WriteOutcome::GivenUpForSignal;
            continue;
        }
        const bool wouldWait = errno == EAGAIN || errno == EWOULDBLOCK;
        if (!wouldWait && errno != EINTR)
            return WriteOutcome::Failed;
        if (terminationSignalCaught())
            return WriteOutcome::GivenUpForSignal;
        if (wouldWait)
            waitUntilWritable(descriptor);
    }
    return WriteOutcome::Written;
}
