#include "interpreter/linereader.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace {
constexpr qint64 chunkSize = 64 * 1024;
}

LineReader::LineReader(const QString& fileName)
    : file(std::make_unique<QFile>(fileName))
{
    if (!file->open(QIODevice::ReadOnly))
        endReached = true;
}

LineReader::LineReader() = default;

LineReader::~LineReader() = default;

LineReader& LineReader::standardInput()
{
    static LineReader reader;
    return reader;
}

bool LineReader::isOpen() const
{
    return !file || file->isOpen();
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

qint64 LineReader::readChunk(char* data, qint64 size)
{
    if (file)
        return file->read(data, size);
    qint64 count;
    do {
        count = ::read(STDIN_FILENO, data, static_cast<size_t>(size));
    } while (count < 0 && errno == EINTR);
    return count;
}
