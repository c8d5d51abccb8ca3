// drav's command line: the usage text, the errors that end a run before it
// connects, with their exit statuses and messages, and where -h writes.

#include "casename.h"
#include "dravrun.h"
#include "scratchdirectory.h"
#include "usageafterbanner.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using namespace e2e;

namespace {

// The usage text as -h prints it; checked on its own by the first test, and
// then expected wherever else drav shows the usage text.
std::string helpText()
{
    // A function-local static, so drav runs with -h only on the first call, and later calls return
    // that same text.
    static const std::string text = runDrav(QStringList{"-h"}).standardOutput;
    return text;
}

TEST(Help, PrintsTheUsageTextOnStandardOutputAndEndsWithZero)
{
    const RunResult result = runDrav(QStringList{"-h"});
    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");

    const std::string& text = result.standardOutput;
    // The first line is the banner; after it must come an empty line and then exactly
    // usageAfterBanner.
    const std::size_t bannerEnd = text.find('\n');
    ASSERT_NE(bannerEnd, std::string::npos) << text;
    const std::string banner = text.substr(0, bannerEnd);
    // Only the parts matched by .+ may vary; the version in parentheses and the rest of the banner
    // must match exactly.
    EXPECT_TRUE(std::regex_match(banner, std::regex(R"(Drav - .+ \(3\.5\)  -  .+, 2003/06/16 06:18:30)"))) << banner;
    EXPECT_EQ(text.substr(bannerEnd), std::string("\n\n") + usageAfterBanner);
}

struct CommandLineError
{
    const char* name;
    QStringList arguments;
    int status;
    std::string message;
    bool usageFollows = false;  // the message goes on with the usage text and one more line end
};

void PrintTo(const CommandLineError& error, std::ostream* stream)
{
    *stream << error.name;
}

class CommandLineErrors : public testing::TestWithParam<CommandLineError>
{
};

TEST_P(CommandLineErrors, EndTheRunWithTheirStatusAndMessage)
{
    const CommandLineError& error = GetParam();
    const ScratchDirectory directory;
    DravRun run;
    run.arguments = error.arguments;
    // A scratch working directory, so a relative output file name such as
    // no-such-directory/out.txt resolves inside it.
    run.workingDirectory = directory.path();
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, error.status);
    // Usage errors add the whole -h text and one more line end: InvalidOption expects "Invalid
    // option x!\n\n", then the usage text, then "\n".
    EXPECT_EQ(result.standardError, error.usageFollows ? error.message + helpText() + "\n" : error.message);
    EXPECT_EQ(result.standardOutput, "");
}

// Each kind of error has its own status: 1 to 4 for a missing argument, 5 for a bad output file
// name, 6 for a bad port and 9 for an unknown option. Letters may be grouped, a value is always
// the whole next word, and the first error ends the reading.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineErrors,
    testing::Values(
        CommandLineError{"HostNameMissing", {"-s"}, 1, "Missing argument: host name!\n"},
        CommandLineError{"HostNameMissingAfterOtherLetters", {"-vs"}, 1, "Missing argument: host name!\n"},
        CommandLineError{"PortMissing", {"-p"}, 2, "Missing argument: TCP port!\n"},
        CommandLineError{"ProgramNameMissing", {"-L"}, 3, "Missing argument: program name!\n"},
        CommandLineError{"OutputFileNameMissing", {"-o"}, 4, "Missing argument: output file name!\n"},
        CommandLineError{"OutputFileInMissingDirectory", {"-o", "no-such-directory/out.txt"}, 5, "Invalid output file name!\n"},
        CommandLineError{"OutputFileNameEmpty", {"-o", ""}, 5, "Invalid output file name!\n"},
        CommandLineError{"PortNotANumber", {"-p", "12x"}, 6, "Invalid TCP port 12x!\n"},
        CommandLineError{"PortTakesTheNextWordWhateverItIs", {"-p", "-s"}, 6, "Invalid TCP port -s!\n"},
        CommandLineError{"PortNeverTakesTheRestOfItsWord", {"-p8000", "a.cmd"}, 6, "Invalid TCP port a.cmd!\n"},
        CommandLineError{"FirstErrorEndsTheReading", {"-p", "abc", "-x", "-s"}, 6, "Invalid TCP port abc!\n"},
        CommandLineError{"InvalidOption", {"-x"}, 9, "Invalid option x!\n\n", true},
        CommandLineError{"InvalidOptionAmongValidLetters", {"-vqZ", "a.cmd"}, 9, "Invalid option Z!\n\n", true},
        CommandLineError{"DoubleDashIsTheInvalidOptionDash", {"--"}, 9, "Invalid option -!\n\n", true},
        CommandLineError{"InvalidOptionBeforeHelp", {"-x", "-h"}, 9, "Invalid option x!\n\n", true}),
    CaseName());

// An -o read before -h sends the usage text to that file and leaves both standard streams empty.
TEST(Help, GoesToTheOutputFileNamedBeforeIt)
{
    const ScratchDirectory directory;
    DravRun run;
    run.arguments = QStringList{"-o", "out.txt", "-h"};
    run.workingDirectory = directory.path();
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(directory.read("out.txt"), helpText());
}

TEST(Help, EndsTheRunBeforeAnOutputFileNamedAfterIt)
{
    const ScratchDirectory directory;
    directory.write("kept.txt", "old contents\n");
    // The -h ends the run before the -o after it is read, so a new name is never created and an
    // existing file keeps its contents.
    for (const char* fileName : {"new.txt", "kept.txt"}) {
        DravRun run;
        run.arguments = QStringList{"-h", "-o", fileName};
        run.workingDirectory = directory.path();
        const RunResult result = runDrav(run);

        ASSERT_TRUE(result.finished()) << result.summary();
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardOutput, helpText());
    }
    EXPECT_FALSE(directory.exists("new.txt"));
    EXPECT_EQ(directory.read("kept.txt"), "old contents\n");
}

// With the xcb platform forced and no display to reach, the run fails before -h takes effect; only
// the presence of some message is checked, not its text.
TEST(Display, NoneToOpenEndsEvenHelpWithStatusOne)
{
    DravRun run;
    run.arguments = QStringList{"-h"};
    run.environment = QStringList{"QT_QPA_PLATFORM=xcb"};
    run.removedEnvironment = QStringList{"DISPLAY", "WAYLAND_DISPLAY"};
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_NE(result.standardError, "");
}

// The toolkit's own options, with their arguments, are never taken for drav's
// option letters, whichever platform is in use.
TEST(ToolkitOptions, AreNotReadAsOptions)
{
    // The run must behave exactly as -h alone: the same output, status 0 and nothing on standard
    // error.
    const RunResult result =
        runDrav(QStringList{"-display", ":99", "-geometry", "10x10", "-name", "n", "-title", "t", "-platform", "offscreen", "-h"});

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, helpText());
    EXPECT_EQ(result.standardError, "");
}

} // namespace
