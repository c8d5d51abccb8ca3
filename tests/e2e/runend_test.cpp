// Ends of a run that come from outside the script: a process that has used
// up its file descriptors.

#include "dravrun.h"
#include "scratchdirectory.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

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
