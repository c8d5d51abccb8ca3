#include "common/terminationsignals.h"

#include "common/endofrun.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
// The header of glibc 2.36 declares these functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

// glibc 2.36 has the field, but not yet its documented name.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace {

constexpr int terminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Once a termination signal has come, a timer interrupts the main thread this
// often, so that no call there waits for more than this long before it can
// see the signal: a write that the signal itself did not interrupt, because
// it began just after the handler ran or because the handler ran on another
// thread, returns EINTR at the next tick.
constexpr long interruptIntervalNs = 10'000'000;
timer_t interruptTimer;
std::atomic<bool> interruptTimerMade{false};

// Written by the handler, read by the event loop and by waiting reads.
int signalPipe[2] = {-1, -1};

// Lock-free atomics are the state a handler may share with the program, which
// may run it on another thread. Each flag is only ever set, so none can undo
// another: a signal is noted once its number is in the pipe.
std::atomic<bool> signalCaught{false};
std::atomic<bool> signalNoted{false};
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

// Its only work is to interrupt the call that the main thread is in.
extern "C" void onInterruptTick(int) {}

// A real-time signal, apart from every signal that the program, its user or
// a library may send or wait for.
int interruptSignal()
{
    return SIGRTMIN;
}

// Before the termination signals are caught, so that the first of them finds
// the timer ready.
void makeInterruptTimer()
{
    struct sigaction action = {};
    action.sa_handler = onInterruptTick;
    // No SA_RESTART: the tick is there to interrupt.
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    if (::sigaction(interruptSignal(), &action, nullptr) != 0)
        return;
    sigevent tick = {};
    tick.sigev_notify = SIGEV_THREAD_ID;
    tick.sigev_signo = interruptSignal();
    tick.sigev_notify_thread_id = ::gettid();
    interruptTimerMade.store(::timer_create(CLOCK_MONOTONIC, &tick, &interruptTimer) == 0);
}

// timer_settime is async-signal-safe.
void startInterrupting()
{
    if (!interruptTimerMade.load())
        return;
    constexpr timespec interval{0, interruptIntervalNs};
    const itimerspec everyInterval{interval, interval};
    ::timer_settime(interruptTimer, 0, &everyInterval, nullptr);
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
    startInterrupting();
    errno = savedErrno;
}

} // namespace

void catchTerminationSignals()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    makeInterruptTimer();
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    // No SA_RESTART: a write blocked on an output that nobody reads must
    // return, so that the run can end. Every blocking call that goes on
    // after EINTR asks first whether a signal has been caught.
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

bool endRunForCaughtSignal()
{
    unsigned char number = 0;
    if (signalPipe[0] < 0 || ::read(signalPipe[0], &number, 1) != 1)
        return false;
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
