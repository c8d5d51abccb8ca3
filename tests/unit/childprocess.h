#pragma once

// Helpers for the child process of a death test, which may change what the
// test process itself must keep: standard input, the stack size, the end.

#include <QByteArray>
#include <QString>

#include <cstddef>

// Makes the bytes, followed by the end of input, the process's standard input.
void feedStandardInput(const QByteArray& bytes);

// Lowers the limit to which the main thread's stack may grow.
void limitStackSize(std::size_t bytes);

// Far more than reading a script needs, far less than a frame per line read
// or per block removed would take in the long runs of the tests.
constexpr std::size_t smallStackBytes = 256 * 1024;

// Ends the process with the status after writing the report to standard error.
[[noreturn]] void reportAndExit(const QString& report, int status);

// From a thread of its own, sends the signal to the calling thread a moment
// later, when the caller has long been blocked in what the test is about. A
// process still running 20 s later is ended by SIGALRM, so that a hang fails
// the test instead of stopping it.
void signalThisThreadSoon(int signalNumber);

// The same, but the signal is sent to the process, and the calling thread
// blocks it from now on: the handler runs on the other thread, while the
// caller stays blocked in what the test is about.
void signalAnotherThreadSoon(int signalNumber);

// A pipe whose read end stays open but is never read, filled to the last
// byte, so that the next write waits for room; its write end is returned,
// with the flags given.
int fullPipe(int flags);
