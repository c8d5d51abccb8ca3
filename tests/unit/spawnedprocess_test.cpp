// The child process behind a launched server: what the child gets (the
// exact bytes of its name and arguments, an input that stays open, no
// output, the signal dispositions), and its exit reaching the event loop.

#include "casename.h"
#include "scratchdirectory.h"

#include "common/spawnedprocess.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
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

bool inMask(const std::string& hexMask, int signalNumber)
{
    return (std::stoull(hexMask, nullptr, 16) >> (signalNumber - 1)) & 1;
}

// The shell reports, one a line: its $0, whether its input is still open
// (cat ended by the timeout), where its own output and error go, and which
// signals it ignores.
constexpr char reportScript[] = R"(
outputs=$(readlink /proc/$$/fd/1 /proc/$$/fd/2)
{
    printf '%s\n' "$0"
    timeout 0.2 cat; echo "input $?"
    printf '%s\n' "$outputs"
    sed -n 's/^SigIgn:\t//p' /proc/$$/status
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

    std::unique_ptr<SpawnedProcess> process = SpawnedProcess::start(program, {"-c", reportScript, "word\xe9", report});
    ::unlink(program.constData());
    ASSERT_TRUE(process);
    int finishedSignals = 0;
    ASSERT_TRUE(runUntilFinished(*process, finishedSignals));

    const std::string text = files.read("report");
    const std::string expectedStart = "word\xe9\ninput 124\n/dev/null\n/dev/null\n";
    ASSERT_EQ(text.substr(0, expectedStart.size()), expectedStart);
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

} // namespace
