#include "common/endofrun.h"

#include "common/output.h"
#include "common/settings.h"
#include "common/spawnedprocess.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

bool exitPending = false;
int exitStatus = 0;

namespace {

// Atomic, because a signal handler reads it (endRequested).
std::atomic<bool> terminating{false};

constexpr int killDelayMs = 5000;
constexpr int exitDelayMs = 7000;

// Descriptors held from the start and given back when the end begins, so that
// the end never runs in a process without a free one: an include without end
// uses up every descriptor, and the sanitizers' own checks in the end path
// (a virtual call's type check opens a pipe) then fail with a false report.
class DescriptorReserve
{
public:
    void take()
    {
        for (int& descriptor : descriptors)
            descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

    void release()
    {
        for (int& descriptor : descriptors) {
            if (descriptor >= 0)
                ::close(descriptor);
            descriptor = -1;
        }
    }

private:
    int descriptors[2] = {-1, -1};  // a pipe's worth
};

DescriptorReserve descriptorReserve;

std::function<void()> workBeforeTheEnd;

// Valid in every state: the calling thread always has its QThread object (the
// main thread's is made on first use), and its loop level counts every event
// loop running in it, the application's and any QEventLoop.
bool eventLoopRunning()
{
    return QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0;
}

[[noreturn]] void endProgram(int status)
{
    _exit(statusAfterFlushing(status));
}

} // namespace

void flushStreams()
{
    flushOutput();
    messageStream.flush();
    std::fflush(nullptr);
}

void setWorkBeforeTheEnd(std::function<void()> work)
{
    workBeforeTheEnd = std::move(work);
}

int statusAfterFlushing(int status)
{
    if (workBeforeTheEnd)
        std::exchange(workBeforeTheEnd, nullptr)();
    flushStreams();
    return status == 0 && outputFailed() ? outputFailureStatus : status;
}

void reserveDescriptorsForTheEnd()
{
    descriptorReserve.take();
}

bool endRequested()
{
    return terminating;
}

void terminateSession(int status)
{
    if (terminating.exchange(true))
        return;
    descriptorReserve.release();

    if (!serverProcess) {
        if (!eventLoopRunning())
            endProgram(status);
        QCoreApplication::exit(status);
        return;
    }

    exitPending = true;
    exitStatus = status;
    if (verbose)
        writeMessage(clientTr("Terminate Ruzo session.\n"));
    serverProcess->terminate();
    QTimer::singleShot(killDelayMs, serverProcess, &SpawnedProcess::kill);
    QTimer::singleShot(exitDelayMs, serverProcess, &exitIfPending);
}

void errorExit(const QString& message, int status)
{
    writeMessage(message + QLatin1Char('\n'));
    terminateSession(status);
}

void exitIfPending()
{
    if (exitPending)
        endProgram(exitStatus);
}
