// Ends of a run that come from outside the script: Ctrl-C while drav waits
// for its display or for standard input or runs a long loop, and a process
// that has used up its file descriptors.

#include "casename.h"
#include "dravrun.h"
#include "eventually.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// Work that keeps control from the event loop for good, unless Ctrl-C ends it.
struct BusyRunCase
{
    const char* name;
    QByteArray script;
    std::string outputBeforeTheSignal;
    std::vector<std::string> commandsSent;
};

void PrintTo(const BusyRunCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class BusyRun : public testing::TestWithParam<BusyRunCase>
{
};

// Standard input stays open, so only the interrupt can end a wait for it;
// drav must have ended before the test lets the input go.
TEST_P(BusyRun, InterruptEndsTheRunAndNothingAfterIt)
{
    const BusyRunCase& c = GetParam();
    const TestServerProcess server;
    const ScratchDirectory files;
    DravRun run;
    run.arguments = QStringList{"-p", server.portText(), "-o", "out", files.write("script", c.script)};
    run.workingDirectory = files.path();
    run.whileRunning = [&](qint64 drav) {
        ASSERT_TRUE(eventually([&] { return files.read("out") == c.outputBeforeTheSignal; })) << files.read("out");
        ::kill(static_cast<pid_t>(drav), SIGINT);
        EXPECT_TRUE(eventually([drav] { return hasEnded(drav); })) << "drav did not end";
    };

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 128 + SIGINT);
    EXPECT_EQ(files.read("out"), c.outputBeforeTheSignal);
    EXPECT_EQ(server.receivedCommands(), c.commandsSent);
}

// Ten thousand million passes: far longer than any test waits.
const QByteArray longLoop = "!for i 1 100000\n!for j 1 100000\n!set x={j}\necho never\n";

INSTANTIATE_TEST_SUITE_P(
    RunEnd, BusyRun,
    testing::Values(BusyRunCase{"PromptInsideTheEventLoop", "echo ready\n!prompt Name?\necho after\n", "ready\nName?",
                                {"echo ready"}},
                    BusyRunCase{"StandardInputBeforeTheEventLoop", "!print Name?\n!include -\necho after\n", "Name?\n", {}},
                    BusyRunCase{"LongLoopBeforeTheEventLoop", "!print looping\n" + longLoop, "looping\n", {}},
                    BusyRunCase{"LongLoopInsideTheEventLoop", "echo hello\n!print looping\n" + longLoop,
                                "hello\nlooping\n", {"echo hello"}}),
    CaseName());

// An X server that takes the connection but never answers holds drav in its
// first step, before anything else has started: an interrupt there ends the
// run as an interrupt, not as a missing display.
TEST(DisplayThatNeverAnswers, InterruptEndsTheRunWithItsOwnStatus)
{
    QTcpServer display;
    int number = 100;
    while (!display.listen(QHostAddress::LocalHost, static_cast<quint16>(6000 + number)) && number < 200)
        ++number;
    ASSERT_TRUE(display.isListening());
    DravRun run;
    run.arguments = QStringList{"x=1"};
    run.environment = QStringList{"QT_QPA_PLATFORM=xcb", QStringLiteral("DISPLAY=127.0.0.1:%1").arg(number)};
    run.whileRunning = [&](qint64 drav) {
        ASSERT_TRUE(display.waitForNewConnection(10000));
        ::kill(static_cast<pid_t>(drav), SIGINT);
        EXPECT_TRUE(eventually([drav] { return hasEnded(drav); })) << "drav still waits for the display";
    };

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 128 + SIGINT);
    EXPECT_EQ(result.standardError.find("Cannot connect to X server"), std::string::npos) << result.standardError;
}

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
