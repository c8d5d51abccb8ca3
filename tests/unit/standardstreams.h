#pragma once

// The run-wide output and message streams, pointed at buffers for the length
// of a test so that what drav prints can be compared byte for byte.

#include <QBuffer>
#include <QFile>
#include <QString>

// Standard output and standard error as devices that the streams can be put
// back onto (a stream deletes a device it opened itself when it is moved).
QFile& standardOutput();
QFile& standardError();

// Puts both streams back onto standard output and standard error.
void useStandardStreams();

class CapturedStreams
{
public:
    CapturedStreams();
    ~CapturedStreams();

    CapturedStreams(const CapturedStreams&) = delete;
    CapturedStreams& operator=(const CapturedStreams&) = delete;

    // What was written so far, decoded as the streams encode it (UTF-8).
    QString output();
    QString messages();

private:
    QBuffer outputBuffer;
    QBuffer messageBuffer;
};
