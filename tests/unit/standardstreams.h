#pragma once

// The run-wide output and message stream, pointed at a scratch file and a
// buffer for the length of a test so that what drav prints can be compared
// byte for byte.

#include <QBuffer>
#include <QString>
#include <QTemporaryFile>

// Puts the output and the message stream back onto standard output and
// standard error.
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
    // The output goes to a file descriptor, as in a run.
    QTemporaryFile outputFile;
    QBuffer messageBuffer;
};
