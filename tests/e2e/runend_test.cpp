// Ends of a run that come from outside the script: Ctrl-C while drav waits
// for standard input, and a process that has used up its file descriptors.

#include "casename.h"
#include "dravrun.h"
#include "eventually.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace e2e;

namespace {

struct WaitingReadCase
{
    const char* name;
    QByteArray script;
    std::string outputBeforeTheWait;
};

void PrintTo(const WaitingReadCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class WaitingRead : public testing::TestWithParam<WaitingReadCase>
{
};

// Standard input stays open, so only the interrupt can end the wait; drav
// must have ended before the test lets the input go.
TEST_P(WaitingRead, InterruptEndsTheRun)
{
    const WaitingReadCase& c = GetParam();
    const TestServerProcess server;
    const ScratchDirectory files;
    DravRun run;
    run.arguments = QStringList{"-p", server.portText(), "-o", "out", files.write("script", c.script)};
    run.workingDirectory = files.path();
    run.whileRunning = [&](qint64 drav) {
        ASSERT_TRUE(eventually([&] { return files.read("out") == c.outputBeforeTheWait; })) << files.read("out");
        ::kill(static_cast<pid_t>(drav), SIGINT);
        EXPECT_TRUE(eventually([drav] { return hasEnded(drav); })) << "drav still waits for input";
    };

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 128 + SIGINT);
    EXPECT_EQ(files.read("out"), c.outputBeforeTheWait);
}

INSTANTIATE_TEST_SUITE_P(
    RunEnd, WaitingRead,
    testing::Values(WaitingReadCase{"PromptInsideTheEventLoop", "echo ready\n!prompt Name?\necho after\n", "ready\nName?"},
                    WaitingReadCase{"StandardInputBeforeTheEventLoop", "!print Name?\n!include -\necho after\n", "Name?\n"}),
    CaseName());

// Each include holds its file open, so a file that includes itself runs out
// of descriptors. The end that follows must still be clean: under the
// sanitizers, a check that finds no free descriptor reports an error of its
// own on standard error.
TEST(UsedUpDescriptors, SelfIncludingFileEndsWithStatusOneAndOnlyItsMessage)
{
    const ScratchDirectory files;
    DravRun run;
    run.arguments = QStringList{"-p", "1", "self.cmd"};
    run.workingDirectory = files.path();
    files.write("self.cmd", "!include self.cmd\n");

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "Cannot open file self.cmd!\n\n");
    EXPECT_EQ(result.standardOutput, "");
}

} // namespace
