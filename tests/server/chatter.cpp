/*
 * Writes the requested number of filler bytes to standard output and then to standard error, in 64
 * KiB chunks, and gives up on a stream once a write fails.
 */
#include "chatter.h"

#include <QByteArray>

#include <unistd.h>

namespace {

void writeFully(int fd, qint64 size)
{
    const QByteArray chunk(64 * 1024, 'c');
    while (size > 0) {
        const ssize_t written = ::write(fd, chunk.constData(), static_cast<size_t>(qMin<qint64>(size, chunk.size())));
        if (written <= 0)
            return;
        size -= written;
    }
}

} // namespace

void chatter(qint64 bytes)
{
    writeFully(STDOUT_FILENO, bytes);
    writeFully(STDERR_FILENO, bytes);
}
