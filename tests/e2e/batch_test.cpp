// A batch run against the test server, from a command file or from standard
// input.

#include "casename.h"
#include "dravrun.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"

#include <gtest/gtest.h>

#include <string>

using namespace e2e;

namespace {

const QByteArray twoServerCommands = "echo first\nlines 2 second\n";

struct CommandSource
{
    const char* name;
    bool fromStandardInput;
};

// Lets the test framework print a case by its name.
void PrintTo(const CommandSource& source, std::ostream* stream)
{
    *stream << source.name;
}

class Batch : public testing::TestWithParam<CommandSource>
{
};

TEST_P(Batch, SendsTheServerCommandsInOrderAndEndsAfterTheLastReply)
{
    TestServerProcess server;
    const ScratchDirectory directory;
    DravRun run;
    run.arguments = QStringList{"-p", server.portText()};
    if (GetParam().fromStandardInput) {
        // "-" makes drav read its commands from standard input, which is fed from
        // twoServerCommands.
        run.arguments += QStringList{"x=1", "-"};
        run.standardInput = twoServerCommands;
    } else {
        run.arguments += directory.write("a.cmd", twoServerCommands);
    }
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "first\nsecond 1\nsecond 2\n");
    EXPECT_EQ(result.standardError, "");
    // Each line end in the commands reaches the server as CR LF.
    EXPECT_EQ(server.receivedBytes(), "echo first\r\nlines 2 second\r\n");
}

// The same test runs once with a command file and once with standard input.
INSTANTIATE_TEST_SUITE_P(Run, Batch,
                         testing::Values(CommandSource{"CommandFile", false}, CommandSource{"StandardInput", true}),
                         CaseName());

} // namespace
