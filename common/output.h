#pragma once

// The output: server output lines, !print, !prompt and !show text and the
// usage text of -h. It goes to standard output, or to the file that -o names,
// in the locale's encoding, written straight to the file descriptor so that
// both destinations get the same bytes. A write that fails is reported once
// ("Cannot write to ...") and ends the run with outputFailureStatus; what is
// written afterwards is dropped. Once a termination signal has been caught,
// the output takes what it can without waiting (a regular file all of it,
// a pipe or terminal what it has room for); the first write that would wait
// gives the output up, without a message, and ends the run for the signal.

#include <QLatin1StringView>
#include <QString>
#include <QStringConverter>

// The exit status of a run whose output could not be written; no other
// failure uses it.
constexpr int outputFailureStatus = 8;

// Readies the standard descriptors for the run; call first thing in main. A
// closed standard output or error is held by a descriptor that refuses
// writes, so that nothing opened later (the connection) takes its number and
// receives the output. A reader that goes away, and a file-size limit, make
// writes fail instead of killing the program.
void prepareStandardStreams();

// Writes to the output; with flush, the text reaches the file descriptor at
// once, otherwise by the next flush at the latest.
void writeOutput(const QString& text, bool flush);

// Writes the Latin-1 characters and a line end, at once.
void writeOutputLine(QLatin1StringView line);

// Writes out whatever is still held back.
void flushOutput();

// True once a write to the output has failed.
bool outputFailed();

// Only UTF-8 and Latin-1 are used (see localeencoding.h); UTF-8 until set.
void setOutputEncoding(QStringConverter::Encoding encoding);

// Opens the -o file by its locale bytes (created, or emptied; mode 0666 less
// the umask) and sends the output there from now on. False when it cannot be
// opened: the output stays where it was.
bool openOutputFile(const QString& name);

// Sends the output to a descriptor that the caller keeps open, under the name
// that failure messages give it. A new destination starts with no failure.
void useOutputDescriptor(int descriptor, const QString& name);

// Standard output, named "standard output" in messages.
void useStandardOutput();
