#include "common/spawnedprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The header of glibc 2.36 declares these functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

extern char** environ;

namespace {

// What the child gets besides its command line: standard input from the
// pipe, standard output and error to /dev/null, no signal blocked, and
// SIGPIPE at its default action even when this process ignores it. Other
// ignored signals stay ignored, so that a server started under nohup
// ignores the hangup as its client does.
class SpawnSetup
{
public:
    explicit SpawnSetup(int inputDescriptor)
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, inputDescriptor, STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

        posix_spawnattr_init(&attributes);
        sigset_t signalSet;
        sigemptyset(&signalSet);
        posix_spawnattr_setsigmask(&attributes, &signalSet);
        sigaddset(&signalSet, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &signalSet);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// The argument vector: the name, the arguments, a null pointer.
class ArgumentVector
{
public:
    ArgumentVector(const QByteArray& program, const QList<QByteArray>& arguments)
        : words(QList<QByteArray>{program} + arguments)
    {
        for (QByteArray& word : words)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
    }

    char* const* data() const { return pointers.data(); }

private:
    QList<QByteArray> words;
    std::vector<char*> pointers;
};

void waitForExit(pid_t pid)
{
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

std::unique_ptr<SpawnedProcess> SpawnedProcess::start(const QByteArray& program, const QList<QByteArray>& arguments)
{
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return nullptr;
    const SpawnSetup setup(input[0]);
    const ArgumentVector argv(program, arguments);
    pid_t pid = 0;
    const bool started = ::posix_spawnp(&pid, program.constData(), &setup.actions, &setup.attributes, argv.data(), environ) == 0;
    ::close(input[0]);
    const int pidDescriptor = started ? ::pidfd_open(pid, 0) : -1;
    if (pidDescriptor >= 0)
        return std::unique_ptr<SpawnedProcess>(new SpawnedProcess(pid, pidDescriptor, input[1]));
    if (started) {
        // Without the descriptor its exit would go unnoticed.
        ::kill(pid, SIGKILL);
        waitForExit(pid);
    }
    ::close(input[1]);
    return nullptr;
}

SpawnedProcess::SpawnedProcess(pid_t pid, int pidDescriptor, int inputDescriptor)
    : pid(pid)
    , pidDescriptor(pidDescriptor)
    , inputDescriptor(inputDescriptor)
    , exitNotifier(pidDescriptor, QSocketNotifier::Read)
{
    connect(&exitNotifier, &QSocketNotifier::activated, this, &SpawnedProcess::reap);
}

SpawnedProcess::~SpawnedProcess()
{
    if (running) {
        sendSignal(SIGKILL);
        waitForExit(pid);
    }
    ::close(inputDescriptor);
    ::close(pidDescriptor);
}

bool SpawnedProcess::isRunning() const
{
    return running;
}

int SpawnedProcess::processDescriptor() const
{
    return pidDescriptor;
}

void SpawnedProcess::terminate()
{
    if (running)
        sendSignal(SIGTERM);
}

void SpawnedProcess::kill()
{
    if (running)
        sendSignal(SIGKILL);
}

void SpawnedProcess::reap()
{
    exitNotifier.setEnabled(false);
    waitForExit(pid);
    running = false;
    emit finished();
}

void SpawnedProcess::sendSignal(int signalNumber) const
{
    ::pidfd_send_signal(pidDescriptor, signalNumber, nullptr, 0);
}
