#include "common/spawnedprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The header of glibc 2.36 declares these functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

extern char** environ;

namespace {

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

// The files that the start tries, in order, as posix_spawnp and execvp look
// a name up: a name with a slash is that file; a bare name is looked for in
// each directory of PATH, an empty entry being the current directory, and
// in /bin and /usr/bin when PATH is not set. An empty name names no file.
class ProgramFiles
{
public:
    explicit ProgramFiles(const QByteArray& program)
    {
        if (program.isEmpty())
            return;
        if (program.contains('/')) {
            files.append(program);
        } else {
            const QByteArray path = qEnvironmentVariableIsSet("PATH") ? qgetenv("PATH") : QByteArray("/bin:/usr/bin");
            for (const QByteArray& directory : path.split(':'))
                files.append(directory.isEmpty() ? program : directory + '/' + program);
        }
        for (const QByteArray& file : files)
            pointers.push_back(file.constData());
    }

    const std::vector<const char*>& names() const { return pointers; }

private:
    QList<QByteArray> files;
    std::vector<const char*> pointers;
};

// Everything the child needs, made before the fork: this process has
// several threads (Qt's among them), so between the fork and the exec the
// child may make only async-signal-safe calls. It allocates nothing.
struct ChildPlan
{
    const std::vector<const char*>& programFiles;
    char* const* argv;
    char* const* environment;
    int inputDescriptor;
    int failureReport;  // the write end of the pipe that carries exec's errno
    pid_t parent;
};

// Gives the descriptor the number, open across the exec.
bool moveDescriptor(int from, int to)
{
    if (from == to)
        return ::fcntl(to, F_SETFD, 0) == 0;
    return ::dup2(from, to) == to;
}

// Standard input from the pipe, standard output and error to /dev/null, so
// that a talkative child never blocks.
bool connectStandardDescriptors(int inputDescriptor)
{
    if (!moveDescriptor(inputDescriptor, STDIN_FILENO))
        return false;
    const int nowhere = ::open("/dev/null", O_WRONLY);
    if (nowhere < 0 || !moveDescriptor(nowhere, STDOUT_FILENO))
        return false;
    if (nowhere != STDOUT_FILENO)
        ::close(nowhere);
    return moveDescriptor(STDOUT_FILENO, STDERR_FILENO);
}

// No handler of this process may run in the child, where it would act for
// this process (a caught termination signal writes to this process's pipe):
// every caught signal goes back to its default action before any is let
// through. SIGPIPE gets its default action even when this process ignores
// it; other ignored signals stay ignored, so that a server started under
// nohup ignores the hangup as its client does. Then no signal is blocked.
void resetSignals()
{
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        struct sigaction current;
        if (::sigaction(signalNumber, nullptr, &current) == 0
            && (signalNumber == SIGPIPE || current.sa_handler != SIG_IGN))
            ::sigaction(signalNumber, &defaultAction, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Tries the files in turn, as execvp does: a file that is missing or may
// not be executed leaves the next one to try; any other failure stops.
// Returns only when none could be executed, with the reason.
int execute(const ChildPlan& plan)
{
    int failure = ENOENT;
    bool accessDenied = false;
    for (const char* file : plan.programFiles) {
        ::execve(file, plan.argv, plan.environment);
        failure = errno;
        if (failure == EACCES)
            accessDenied = true;
        else if (failure != ENOENT && failure != ENOTDIR && failure != ESTALE && failure != ENODEV && failure != ETIMEDOUT)
            return failure;
    }
    return accessDenied ? EACCES : failure;
}

[[noreturn]] void reportFailure(int failureReport, int error)
{
    while (::write(failureReport, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// The child's part, up to the exec. The kernel kills the child once the
// thread that forked it has gone, however it went (a kill -9 included);
// should the parent have gone before that was set, the child goes at once.
[[noreturn]] void becomeTheProgram(const ChildPlan& plan)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        reportFailure(plan.failureReport, errno);
    if (::getppid() != plan.parent)
        ::_exit(127);
    if (!connectStandardDescriptors(plan.inputDescriptor))
        reportFailure(plan.failureReport, errno);
    resetSignals();
    reportFailure(plan.failureReport, execute(plan));
}

// Forks with every signal blocked, so that none reaches the child before it
// has reset its handlers. -1 when the fork fails.
pid_t forkChild(const ChildPlan& plan)
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeTheProgram(plan);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = forkError;
    return pid;
}

// exec's errno as the child reports it; 0 once the exec has closed the
// pipe, that is once the program runs.
int startFailure(int failureReport)
{
    int error = 0;
    ssize_t count;
    while ((count = ::read(failureReport, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    return count == sizeof error ? error : 0;
}

void waitForExit(pid_t pid)
{
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Starts the child and returns its pid once its program runs; -1 when it
// cannot be started, with errno set.
pid_t startChild(const QByteArray& program, const QList<QByteArray>& arguments, int inputDescriptor)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const ProgramFiles files(program);
    const ArgumentVector argv(program, arguments);
    const ChildPlan plan{files.names(), argv.data(), environ, inputDescriptor, report[1], ::getpid()};
    const pid_t pid = forkChild(plan);
    ::close(report[1]);
    const int error = pid < 0 ? errno : startFailure(report[0]);
    ::close(report[0]);
    if (error == 0)
        return pid;
    if (pid >= 0)
        waitForExit(pid);
    errno = error;
    return -1;
}

} // namespace

std::unique_ptr<SpawnedProcess> SpawnedProcess::start(const QByteArray& program, const QList<QByteArray>& arguments)
{
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return nullptr;
    const pid_t pid = startChild(program, arguments, input[0]);
    ::close(input[0]);
    const int pidDescriptor = pid >= 0 ? ::pidfd_open(pid, 0) : -1;
    if (pidDescriptor >= 0)
        return std::unique_ptr<SpawnedProcess>(new SpawnedProcess(pid, pidDescriptor, input[1]));
    if (pid >= 0) {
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
