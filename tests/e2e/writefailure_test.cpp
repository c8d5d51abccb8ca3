// Output that cannot be written: a full device, a closed standard output, a
// reader that has gone away, a file-size limit. The run says so once and ends
// with status 8, even while the server would go on sending for ever.

#include "casename.h"
#include "dravrun.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"

#include <gtest/gtest.h>

#include <string>

using namespace e2e;

namespace {

using StandardOutput = DravRun::StandardOutput;

struct WriteFailureCase
{
    const char* name;
    StandardOutput standardOutput;
    QStringList options;             // before the command file
    QByteArray commandFile;
    std::string message;
    qint64 fileSizeLimit = -1;       // bytes, as `ulimit -f` sets it
};

void PrintTo(const WriteFailureCase& failure, std::ostream* stream)
{
    *stream << failure.name;
}

class WriteFailure : public testing::TestWithParam<WriteFailureCase>
{
};

TEST_P(WriteFailure, EndsTheRunWithStatusEightAndSaysWhy)
{
    const WriteFailureCase& failure = GetParam();
    TestServerProcess server;
    const ScratchDirectory directory;
    DravRun run;
    run.arguments = QStringList{"-p", server.portText()} + failure.options
                    + QStringList{directory.write("commands", failure.commandFile)};
    run.workingDirectory = directory.path();
    run.standardOutput = failure.standardOutput;
    run.fileSizeLimit = failure.fileSizeLimit;
    // The system's reasons in their plain English words.
    run.environment = QStringList{"LC_ALL=C"};
    run.timeoutMs = 20000;
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 8);
    EXPECT_EQ(result.standardError, failure.message);
}

const std::string fullOutputFile = "Cannot write to /dev/full: No space left on device!\n";

INSTANTIATE_TEST_SUITE_P(
    Output, WriteFailure,
    testing::Values(
        WriteFailureCase{"OutputFileOnAFullDevice", StandardOutput::Captured, {"-o", "/dev/full"}, "flood\n",
                         fullOutputFile},
        WriteFailureCase{"StandardOutputOnAFullDevice", StandardOutput::FullDevice, {}, "flood\n",
                         "Cannot write to standard output: No space left on device!\n"},
        WriteFailureCase{"StandardOutputClosed", StandardOutput::Closed, {}, "flood\n",
                         "Cannot write to standard output: Bad file descriptor!\n"},
        WriteFailureCase{"ReaderGone", StandardOutput::PipeWithoutReader, {}, "flood\n",
                         "Cannot write to standard output: Broken pipe!\n"},
        // Before the event loop runs: the run ends at once.
        WriteFailureCase{"PrintBeforeTheConnection", StandardOutput::Captured, {"-o", "/dev/full"},
                         "!print lost\necho never\n", fullOutputFile},
        WriteFailureCase{"ReaderGoneBeforeTheConnection", StandardOutput::PipeWithoutReader, {},
                         "!print lost\necho never\n", "Cannot write to standard output: Broken pipe!\n"},
        // A listing is written out only when the run ends.
        WriteFailureCase{"ListingAtTheEnd", StandardOutput::Captured, {"-o", "/dev/full"}, "!new a=1\n!show var\n",
                         fullOutputFile},
        WriteFailureCase{"UsageText", StandardOutput::Captured, {"-o", "/dev/full", "-h"}, "", fullOutputFile},
        WriteFailureCase{"OutputFileOverTheSizeLimit", StandardOutput::Captured, {"-o", "out"}, "flood\n",
                         "Cannot write to out: File too large!\n", 4096}),
    CaseName());

} // namespace
