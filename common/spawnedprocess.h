#pragma once

// A child process started from the exact bytes of its program name and
// arguments. QProcess encodes names as UTF-8 whatever the locale, so a name
// given in Latin-1 would name another file. The start is synchronous; the
// exit reaches the event loop through a process descriptor (pidfd). The
// child does not outlive its parent: the kernel kills it when the parent
// goes, however it goes.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <sys/types.h>

class SpawnedProcess : public QObject
{
    Q_OBJECT

public:
    // Starts the program, looked up along PATH when its name holds no slash,
    // with the arguments after the name. The child's standard input is a
    // pipe that stays open and is never written to; its standard output and
    // error go to /dev/null, so that a talkative child never blocks; SIGPIPE
    // starts at its default action even when this process ignores it. Null,
    // with errno set, when the program cannot be started.
    //
    // The kernel kills the child (SIGKILL) when the thread that started it
    // ends, not only when the process does: call it from the main thread, as
    // drav's launch does.
    static std::unique_ptr<SpawnedProcess> start(const QByteArray& program, const QList<QByteArray>& arguments);

    // Kills a child that still runs and waits for it.
    ~SpawnedProcess() override;

    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    // True until the exit has been noticed.
    bool isRunning() const;

    // Valid for the object's life, also after the exit: a signal sent through
    // it never reaches another process that has got the same id since.
    int processDescriptor() const;

    // The terminate signal (SIGTERM), while the child runs.
    void terminate();
    // The kill signal (SIGKILL), while the child runs.
    void kill();

signals:
    // The child has exited and has been reaped.
    void finished();

private:
    SpawnedProcess(pid_t pid, int pidDescriptor, int inputDescriptor);

    void reap();
    void sendSignal(int signalNumber) const;

    const pid_t pid;
    const int pidDescriptor;
    const int inputDescriptor;  // the write end of the child's standard input
    QSocketNotifier exitNotifier;
    bool running = true;
};
