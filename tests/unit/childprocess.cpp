/*
 * Helpers for death tests that change the child process's own state. They replace standard input
 * with a pipe already holding the bytes, lower the stack limit, and end the process after a
 * report. They also send a delayed signal under a 20 s SIGALRM guard and build a pipe with no room
 * left. Each is meant to run only inside the child, since several end or alter the process.
 */
#include "childprocess.h"

#include "standardstreams.h"

#include "common/settings.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

void feedStandardInput(const QByteArray& bytes)
{
    int ends[2];
    // Every byte is written before anything reads, so the input must fit in the pipe's buffer. Any
    // failure ends the child with status 99.
    if (pipe(ends) != 0 || write(ends[1], bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        _exit(99);
    // Closing the write end first means a reader gets the bytes and then end of input.
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
}

void limitStackSize(std::size_t bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_STACK, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_STACK, &limit);
}

void reportAndExit(const QString& report, int status)
{
    useStandardStreams();
    writeMessage(report);
    _exit(status);
}

namespace {

constexpr unsigned hangSeconds = 20;
constexpr std::chrono::milliseconds signalDelay{300};

} // namespace

void signalThisThreadSoon(int signalNumber)
{
    ::alarm(hangSeconds);
    std::thread([target = pthread_self(), signalNumber] {
        std::this_thread::sleep_for(signalDelay);
        pthread_kill(target, signalNumber);
    }).detach();
}

void signalAnotherThreadSoon(int signalNumber)
{
    ::alarm(hangSeconds);
    // Started before the caller blocks the signal, so that it does not.
    std::thread([signalNumber] {
        std::this_thread::sleep_for(signalDelay);
        ::kill(::getpid(), signalNumber);
    }).detach();
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signalNumber);
    // From here on this thread blocks the signal, so the process-wide kill is handled by another
    // thread.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

int fullPipe(int flags)
{
    int ends[2];
    // The pipe is non-blocking while it is being filled, so each loop stops when a write would
    // wait instead of hanging.
    if (::pipe2(ends, O_NONBLOCK) != 0)
        _exit(99);
    const QByteArray chunk(4096, 'x');
    while (::write(ends[1], chunk.constData(), static_cast<size_t>(chunk.size())) > 0) {
    }
    // Once whole 4096-byte chunks no longer fit, single bytes use up what is left, so not even one
    // more byte fits.
    while (::write(ends[1], "x", 1) > 0) {
    }
    ::fcntl(ends[1], F_SETFL, flags);
    return ends[1];
}
