// The child process behind a launched server: what the child gets (the
// exact bytes of its name and arguments, an input that stays open, no
// output, the signal dispositions and mask), how its program is found, its
// exit reaching the event loop, and its end when its parent is killed.

#include "casename.h"
#include "scratchdirectory.h"

#include "common/spawnedprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <linux/close_range.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the event loop until the process has finished; false when it has not
// after ten seconds, which only a hung child takes.
bool runUntilFinished(SpawnedProcess& process, int& finishedSignals)
{
    QEventLoop loop;
    QObject::connect(&process, &SpawnedProcess::finished, &loop, [&] {
        ++finishedSignals;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (process.isRunning())
        loop.exec();
    return !process.isRunning();
}

// Sets signal dispositions for one test and restores them after it.
class IgnoredSignal
{
public:
    explicit IgnoredSignal(int signalNumber) : signalNumber(signalNumber), previous(std::signal(signalNumber, SIG_IGN)) {}
    ~IgnoredSignal() { std::signal(signalNumber, previous); }
    IgnoredSignal(const IgnoredSignal&) = delete;
    IgnoredSignal& operator=(const IgnoredSignal&) = delete;

private:
    const int signalNumber;
    const sighandler_t previous;
};

// Blocks a signal in the calling thread for one test.
class BlockedSignal
{
public:
    explicit BlockedSignal(int signalNumber)
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, signalNumber);
        ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    }
    ~BlockedSignal() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    BlockedSignal(const BlockedSignal&) = delete;
    BlockedSignal& operator=(const BlockedSignal&) = delete;

private:
    sigset_t previous;
};

bool inMask(const std::string& hexMask, int signalNumber)
{
    return (std::stoull(hexMask, nullptr, 16) >> (signalNumber - 1)) & 1;
}

// The shell reports, one a line: its $0, whether its input is still open
// (cat ended by the timeout), where its own output and error go, which
// signals it blocks and which it ignores.
constexpr char reportScript[] = R"(
outputs=$(readlink /proc/$$/fd/1 /proc/$$/fd/2)
{
    printf '%s\n' "$0"
    timeout 0.2 cat; echo "input $?"
    printf '%s\n' "$outputs"
    sed -n 's/^SigBlk:\t//p; s/^SigIgn:\t//p' /proc/$$/status
} > "$1"
)";

TEST(SpawnedProcess, ChildGetsItsBytesAnOpenInputNoOutputAndDefaultBrokenPipe)
{
    const ScratchDirectory files;
    const QByteArray program = files.path().toUtf8() + "/sh\xe9";
    ASSERT_EQ(::symlink("/bin/sh", program.constData()), 0);
    const QByteArray report = files.filePath("report").toUtf8();
    const IgnoredSignal brokenPipe(SIGPIPE);
    const IgnoredSignal hangUp(SIGHUP);
    const BlockedSignal userSignal(SIGUSR1);

    std::unique_ptr<SpawnedProcess> process = SpawnedProcess::start(program, {"-c", reportScript, "word\xe9", report});
    ::unlink(program.constData());
    ASSERT_TRUE(process);
    int finishedSignals = 0;
    ASSERT_TRUE(runUntilFinished(*process, finishedSignals));

    const std::string text = files.read("report");
    const std::string expectedStart = "word\xe9\ninput 124\n/dev/null\n/dev/null\n0000000000000000\n";
    ASSERT_EQ(text.substr(0, expectedStart.size()), expectedStart) << "no signal is blocked in the child";
    const std::string ignored = text.substr(expectedStart.size());
    EXPECT_FALSE(inMask(ignored, SIGPIPE)) << ignored;
    EXPECT_TRUE(inMask(ignored, SIGHUP)) << "an ignored hangup stays ignored, as under nohup";
}

struct EndCase
{
    const char* name;
    const char* script;
    void (SpawnedProcess::*action)();  // null: the child ends by itself
};

void PrintTo(const EndCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class ProcessEnd : public testing::TestWithParam<EndCase>
{
};

TEST_P(ProcessEnd, ReachesTheEventLoopOnce)
{
    const EndCase& c = GetParam();
    std::unique_ptr<SpawnedProcess> process = SpawnedProcess::start("/bin/sh", {"-c", c.script});
    ASSERT_TRUE(process);
    EXPECT_TRUE(process->isRunning());
    if (c.action)
        ((*process).*c.action)();

    int finishedSignals = 0;
    EXPECT_TRUE(runUntilFinished(*process, finishedSignals));
    EXPECT_EQ(finishedSignals, 1);

    // Signals after the exit go nowhere.
    process->terminate();
    process->kill();
}

INSTANTIATE_TEST_SUITE_P(SpawnedProcess, ProcessEnd,
                         testing::Values(EndCase{"ExitsByItself", "exit 3", nullptr},
                                         EndCase{"Terminated", "exec sleep 60", &SpawnedProcess::terminate},
                                         EndCase{"Killed", "trap '' TERM; exec sleep 60", &SpawnedProcess::kill}),
                         CaseName());

// ------------------------------------------------------------ program lookup

// Sets PATH, or takes it out of the environment, for one test.
class PathSetting
{
public:
    explicit PathSetting(const std::optional<QByteArray>& path)
        : previous(qEnvironmentVariableIsSet("PATH") ? std::optional<QByteArray>(qgetenv("PATH")) : std::nullopt)
    {
        set(path);
    }
    ~PathSetting() { set(previous); }
    PathSetting(const PathSetting&) = delete;
    PathSetting& operator=(const PathSetting&) = delete;

private:
    static void set(const std::optional<QByteArray>& path)
    {
        if (path)
            qputenv("PATH", *path);
        else
            qunsetenv("PATH");
    }

    const std::optional<QByteArray> previous;
};

struct LookupCase
{
    const char* name;
    QByteArray program;               // "{D}" stands for the scratch directory
    std::optional<QByteArray> path;   // the same; none: PATH is not set
    int failure;                      // errno of a failed start; 0: it starts
};

void PrintTo(const LookupCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class ProgramLookup : public testing::TestWithParam<LookupCase>
{
protected:
    // The scratch directory, current while the test runs, holds "prog", a
    // shell; "denied/prog" is a file that may not be executed.
    void SetUp() override
    {
        ASSERT_EQ(::symlink("/bin/sh", files.filePath("prog").toUtf8().constData()), 0);
        ASSERT_TRUE(QDir(files.path()).mkdir("denied"));
        files.write("denied/prog", "exit 0\n");
    }

    QByteArray expanded(QByteArray text) const { return text.replace("{D}", files.path().toUtf8()); }

    const ScratchDirectory files{ScratchDirectory::Use::AsCurrentDirectory};
};

TEST_P(ProgramLookup, StartsTheFirstFileThatRunsOrFailsAtOnce)
{
    const LookupCase& c = GetParam();
    const PathSetting path(c.path ? std::optional<QByteArray>(expanded(*c.path)) : std::nullopt);

    errno = 0;
    std::unique_ptr<SpawnedProcess> process = SpawnedProcess::start(expanded(c.program), {"-c", "exit 0"});
    const int failure = errno;

    if (c.failure != 0) {
        EXPECT_FALSE(process);
        EXPECT_EQ(failure, c.failure) << std::strerror(failure);
        return;
    }
    ASSERT_TRUE(process) << std::strerror(failure);
    int finishedSignals = 0;
    EXPECT_TRUE(runUntilFinished(*process, finishedSignals));
}

INSTANTIATE_TEST_SUITE_P(
    SpawnedProcess, ProgramLookup,
    testing::Values(LookupCase{"NameWithASlashIsTheFile", "{D}/prog", "{D}/denied", 0},
                    LookupCase{"MissingFile", "{D}/missing", "{D}", ENOENT},
                    LookupCase{"FileThatMayNotBeExecuted", "{D}/denied/prog", "{D}", EACCES},
                    LookupCase{"EmptyName", "", "{D}", ENOENT},
                    LookupCase{"BareNameSkipsWhatCannotRun", "prog", "{D}/denied:{D}/missing:{D}", 0},
                    LookupCase{"EmptyPathEntryIsTheCurrentDirectory", "prog", "{D}/missing::/nowhere", 0},
                    LookupCase{"BareNameFoundOnlyWhereItMayNotRun", "prog", "{D}/denied:{D}/missing", EACCES},
                    LookupCase{"BareNameFoundNowhere", "prog", "{D}/missing", ENOENT},
                    LookupCase{"WithoutPathBinAndUsrBin", "sh", std::nullopt, 0}),
    CaseName());

// ------------------------------------------------------------- parent's end

// Orphans below this process are handed to it while the object lives, so
// that a test can wait for a grandchild whose parent has gone.
class ChildSubreaper
{
public:
    ChildSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~ChildSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    ChildSubreaper(const ChildSubreaper&) = delete;
    ChildSubreaper& operator=(const ChildSubreaper&) = delete;
};

// The wait status of a child of this process once it has ended; none when
// it still runs after ten seconds, which only a child left behind takes.
std::optional<int> endOfChild(pid_t pid)
{
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (clock.elapsed() > 10000)
            return std::nullopt;
        QThread::msleep(10);
    }
    return status;
}

// A parent killed with SIGKILL, which no handler of its own sees, starts a
// child that notes its process id and waits a minute. The child must go with
// its parent.
TEST(SpawnedProcessDeathTest, ChildIsKilledWithItsParent)
{
    const ScratchDirectory files;
    const QByteArray pidFile = files.filePath("pid").toUtf8();
    const ChildSubreaper subreaper;

    EXPECT_EXIT(
        {
            // The test framework waits until the child lets go of its pipe.
            ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
            const std::unique_ptr<SpawnedProcess> child = SpawnedProcess::start(
                "/bin/sh", {"-c", R"(echo $$ > "$1.new"; mv "$1.new" "$1"; exec sleep 60)", "sh", pidFile});
            QElapsedTimer clock;
            clock.start();
            while (child && !QFile::exists(pidFile) && clock.elapsed() < 10000)
                QThread::msleep(10);
            std::raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");

    const std::string pidText = files.read("pid");
    ASSERT_FALSE(pidText.empty()) << "the child never ran";
    const pid_t child = std::stoi(pidText);
    const std::optional<int> status = endOfChild(child);
    if (!status) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(status) << "the child outlived its killed parent";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << "wait status " << *status;
}

} // namespace
