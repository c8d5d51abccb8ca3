#include "interpreter/linereader.h"

#include "common/localeencoding.h"
#include "common/terminationsignals.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 chunkSize = 64 * 1024;

// A descriptor for reading the file, or -1. A directory opens, but is no
// command file.
int openForReading(const QString& fileName)
{
    const int descriptor = openUnlessSignalled(toLocaleBytes(fileName).constData(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode))) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

LineReader::LineReader(const QString& fileName)
    : descriptor(openForReading(fileName))
    , ownsDescriptor(true)
    , endReached(descriptor < 0)
{
}

LineReader::LineReader()
    : descriptor(STDIN_FILENO)
    , ownsDescriptor(false)
{
}

LineReader::~LineReader()
{
    if (ownsDescriptor && descriptor >= 0)
        ::close(descriptor);
}

LineReader& LineReader::standardInput()
{
    static LineReader reader;
    return reader;
}

bool LineReader::isOpen() const
{
    return descriptor >= 0;
}

bool LineReader::atEnd()
{
    return position == buffer.size() && !fill();
}

QByteArray LineReader::readLine()
{
    QByteArray line;
    while (!atEnd()) {
        const char* data = buffer.constData();
        qsizetype end = position;
        while (end < buffer.size() && data[end] != '\n' && data[end] != '\r')
            ++end;
        line.append(data + position, end - position);
        position = end;
        if (end == buffer.size())
            continue;
        const bool carriageReturn = data[end] == '\r';
        ++position;
        if (carriageReturn && !atEnd() && buffer.at(position) == '\n')
            ++position;
        return line;
    }
    return line;
}

int LineReader::readByte()
{
    if (atEnd())
        return -1;
    return static_cast<unsigned char>(buffer.at(position++));
}

bool LineReader::fill()
{
    if (endReached)
        return false;
    buffer.remove(0, position);
    position = 0;
    const qsizetype kept = buffer.size();
    buffer.resize(kept + chunkSize);
    const qint64 count = readChunk(buffer.data() + kept, chunkSize);
    buffer.resize(kept + qMax<qint64>(count, 0));
    if (count <= 0)
        endReached = true;
    return count > 0;
}

// Returns 0, as at the end of the source, when a signal has ended the run.
qint64 LineReader::readChunk(char* data, qint64 size)
{
    for (;;) {
        if (!waitForInput())
            return 0;
        const qint64 count = ::read(descriptor, data, static_cast<size_t>(size));
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

// Waits until the source has bytes, its end or an error; false once a
// termination signal has been caught. One that an interrupted output write
// took before the wait began (a prompt's text) counts too: the run is
// ending, and no answer would ever be used.
bool LineReader::waitForInput() const
{
    for (;;) {
        if (endRunIfSignalCaught())
            return false;
        pollfd watched[] = {{descriptor, POLLIN, 0}, {caughtSignalDescriptor(), POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            return true;
        // A signal that came as the wait ended has had its handler run by
        // now, though the pipe may not have been readable when the poll
        // looked: the check at the top sees it.
        if (watched[0].revents != 0 && !terminationSignalCaught())
            return true;
    }
}
