#include "childprocess.h"

#include "standardstreams.h"

#include "common/settings.h"

#include <chrono>
#include <csignal>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

void feedStandardInput(const QByteArray& bytes)
{
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        _exit(99);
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

void signalThisThreadSoon(int signalNumber)
{
    constexpr unsigned hangSeconds = 20;
    ::alarm(hangSeconds);
    std::thread([target = pthread_self(), signalNumber] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pthread_kill(target, signalNumber);
    }).detach();
}
