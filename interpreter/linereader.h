#pragma once

// Reads lines of bytes from a command file or from the process's standard
// input. A line ends at LF, CR LF or a lone CR, and the last line needs no
// line end. Both are read with plain read(2), which returns as soon as a line
// has been typed, so nothing waits for more than what is asked. A wait for
// input also watches for a caught termination signal: the run then ends, and
// the source reads as ended.

#include <QByteArray>
#include <QString>

class LineReader
{
public:
    // Opens the file for reading; isOpen() tells whether that worked. The
    // name is opened as its bytes in the locale's encoding, the bytes that
    // the user wrote, so that it names the file on disk.
    explicit LineReader(const QString& fileName);
    ~LineReader();

    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The one reader of standard input, shared by every "-" block and by
    // prompts, so that no byte read ahead by one is lost to the other.
    static LineReader& standardInput();

    bool isOpen() const;

    // True when no byte is left; waits for input or its end.
    bool atEnd();
    // The next line without its line end; empty at the end.
    QByteArray readLine();
    // The next byte, or -1 at the end.
    int readByte();

private:
    LineReader();
    bool fill();
    qint64 readChunk(char* data, qint64 size);
    bool waitForInput() const;

    int descriptor;
    bool ownsDescriptor;
    QByteArray buffer;
    qsizetype position = 0;
    bool endReached = false;
};
