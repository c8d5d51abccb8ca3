#include "common/terminationsignals.h"

#include "common/endofrun.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
// The header of glibc 2.36 declares these functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

constexpr int terminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the handler, read by the event loop and by waiting reads.
int signalPipe[2] = {-1, -1};

// Lock-free atomics are the state a handler may share with the program, which
// may run it on another thread. Each flag is only ever set, so none can undo
// another: a signal is noted once its number is in the pipe, and taken once
// endRunForCaughtSignal has read it there.
std::atomic<bool> signalCaught{false};
std::atomic<bool> signalNoted{false};
std::atomic<bool> signalTaken{false};
std::atomic<int> processKilledAtImmediateEnd{-1};
std::atomic<bool> endingAtOnce{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

int statusFor(int signalNumber)
{
    return 128 + signalNumber;
}

[[noreturn]] void endAtOnce(int signalNumber)
{
    const int process = processKilledAtImmediateEnd.load();
    if (process >= 0)
        ::pidfd_send_signal(process, SIGKILL, nullptr, 0);
    ::_exit(statusFor(signalNumber));
}

// Only async-signal-safe calls: the end itself runs outside the handler.
extern "C" void onTerminationSignal(int signalNumber)
{
    if (signalCaught.exchange(true) || endRequested() || endingAtOnce.load())
        endAtOnce(signalNumber);
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    signalNoted.store(true);
    errno = savedErrno;
}

} // namespace

void catchTerminationSignals()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    // No SA_RESTART: a write blocked on an output that nobody reads must
    // return, so that the run can end. Every blocking call retries on EINTR.
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : terminationSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : terminationSignals) {
        struct sigaction previous = {};
        // One that was ignored from the start (nohup, a background job of a
        // shell) stays ignored.
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(signalNumber, &action, nullptr);
    }
}

void endRunOnCaughtSignals()
{
    if (signalPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { endRunForCaughtSignal(); });
}

void endAtOnceOnSignals(bool atOnce)
{
    endingAtOnce.store(atOnce);
}

int caughtSignalDescriptor()
{
    return signalPipe[0];
}

bool terminationSignalCaught()
{
    return signalNoted.load();
}

bool terminationSignalWaiting()
{
    return signalNoted.load() && !signalTaken.load();
}

bool endRunForCaughtSignal()
{
    unsigned char number = 0;
    if (signalPipe[0] < 0 || ::read(signalPipe[0], &number, 1) != 1)
        return false;
    signalTaken.store(true);
    terminateSession(statusFor(number));
    return true;
}

bool endRunIfSignalCaught()
{
    if (!terminationSignalCaught())
        return false;
    endRunForCaughtSignal();
    return true;
}

int openUnlessSignalled(const char* path, int flags, mode_t mode)
{
    for (;;) {
        const int descriptor = ::open(path, flags, mode);
        if (descriptor >= 0 || errno != EINTR)
            return descriptor;
        if (endRunIfSignalCaught())
            return -1;
    }
}

void killAtImmediateEnd(int processDescriptor)
{
    processKilledAtImmediateEnd.store(processDescriptor);
}
