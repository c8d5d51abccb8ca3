#include "common/endofrun.h"

#include "common/settings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

bool exitPending = false;
int exitStatus = 0;

namespace {

bool terminating = false;

constexpr int killDelayMs = 5000;
constexpr int exitDelayMs = 7000;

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

int statusAfterFlushing(int status)
{
    flushStreams();
    return status == 0 && outputFailed() ? outputFailureStatus : status;
}

bool endRequested()
{
    return terminating;
}

void terminateSession(int status)
{
    if (terminating)
        return;
    terminating = true;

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
    QTimer::singleShot(killDelayMs, serverProcess, &QProcess::kill);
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
