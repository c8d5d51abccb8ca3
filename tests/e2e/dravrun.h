#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace e2e {

// One run of build/drav. It runs without a display (offscreen) and with a
// private runtime directory, so that Qt stays quiet on standard error.
struct DravRun
{
    // Where drav's standard output goes: a pipe that the test reads, one of
    // the places where writing fails, or a pipe whose read end the test holds
    // open until drav has ended but never reads, so that drav's writes wait
    // for room once it is full.
    enum class StandardOutput { Captured, FullDevice, Closed, PipeWithoutReader, PipeNeverRead };
    // Standard error likewise: read by the test, or never read.
    enum class StandardError { Captured, PipeNeverRead };

    QStringList arguments;
    // Words that are no UTF-8 text (a Latin-1 name in the C locale): when
    // given, drav gets these bytes as its arguments instead of `arguments`.
    QList<QByteArray> argumentBytes;
    QByteArray standardInput;          // written, then standard input is closed
    QStringList environment;           // "NAME=value" settings added for this run
    QStringList removedEnvironment;    // names taken out of the environment
    QString workingDirectory;          // empty: the test's own
    StandardOutput standardOutput = StandardOutput::Captured;
    StandardError standardError = StandardError::Captured;
    int timeoutMs = 60000;             // only stops a hung run
    // The largest file that drav and what it starts may write (RLIMIT_FSIZE),
    // in bytes, as `ulimit -f` sets it; -1 leaves it unchanged.
    qint64 fileSizeLimit = -1;
    // Called with drav's process id once it runs and has been given its
    // standard input, which stays open until the call returns; for example
    // to send drav a signal at the right moment.
    std::function<void(qint64 processId)> whileRunning;
};

struct RunResult
{
    std::string standardOutput;
    std::string standardError;
    int exitStatus = -1;
    bool started = false;
    bool crashed = false;
    bool timedOut = false;

    // True when drav ran to its own end (no crash, no timeout).
    bool finished() const;
    // How the run ended and what it said on standard error, for messages.
    std::string summary() const;
};

RunResult runDrav(const DravRun& run);
RunResult runDrav(const QStringList& arguments);

} // namespace e2e
