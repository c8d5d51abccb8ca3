// Batch runs of whole scripts against the test server: command files and
// settings in their command-line order, includes, prompts, pauses, early
// ends, files that cannot be opened, and loops nested inside functions.

#include "casename.h"
#include "dravrun.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace e2e;

namespace {

// A run in a scratch directory, which holds the command files under the
// names that the scripts use.
class Script : public testing::Test
{
protected:
    DravRun runWith(const QStringList& words, const QByteArray& standardInput = {}) const
    {
        DravRun run;
        run.arguments = QStringList{"-p", server.portText()} + words;
        run.standardInput = standardInput;
        run.workingDirectory = files.path();
        return run;
    }

    TestServerProcess server;
    const ScratchDirectory files;
};

// -------------------------------------------------------- command-line order

struct SecondSource
{
    const char* name;
    bool standardInput;
};

void PrintTo(const SecondSource& source, std::ostream* stream)
{
    *stream << source.name;
}

class WordOrder : public Script, public testing::WithParamInterface<SecondSource>
{
};

// The first file's last command is expanded when it is sent, so it shows
// that the setting after the file is not applied before that file's reply.
TEST_P(WordOrder, SettingBetweenTwoSourcesActsOnlyOnTheSecond)
{
    const QByteArray second = "!print x is {x}\necho {x}\n";
    files.write("first.cmd", "!set x=old\necho {x}\n");
    DravRun run = runWith({"first.cmd", "x=new", "bad-name=1"});
    if (GetParam().standardInput) {
        run.arguments += "-";
        run.standardInput = second;
    } else {
        run.arguments += files.write("second.cmd", second);
    }
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "old\nx is new\nnew\n");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(server.receivedCommands(), (std::vector<std::string>{"echo old", "echo new"}));
}

INSTANTIATE_TEST_SUITE_P(Scripts, WordOrder,
                         testing::Values(SecondSource{"SecondFile", false}, SecondSource{"StandardInput", true}),
                         CaseName());

// ------------------------------------------------------------------ include

TEST_F(Script, IncludedFilesRunInPlaceOfTheirIncludeLine)
{
    files.write("main.cmd", "echo before\n!include inc.cmd\necho after\n");
    files.write("inc.cmd", "!print in include\n!include inner.cmd\necho inside\n");
    files.write("inner.cmd", "echo innermost\n");
    const RunResult result = runDrav(runWith({"main.cmd"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "before\nin include\ninnermost\ninside\nafter\n");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(server.receivedCommands(),
              (std::vector<std::string>{"echo before", "echo innermost", "echo inside", "echo after"}));
}

// ------------------------------------------------------------------- prompt

struct PromptCase
{
    const char* name;
    QStringList wordsBefore;     // before the command file
    QByteArray typed;            // standard input
    std::string command;         // what "echo hello {ANSWER}" became
    std::string output;
    const char* locale = "C";
};

void PrintTo(const PromptCase& prompt, std::ostream* stream)
{
    *stream << prompt.name;
}

class Prompt : public Script, public testing::WithParamInterface<PromptCase>
{
};

TEST_P(Prompt, ReadsItsAnswerFromStandardInput)
{
    const PromptCase& prompt = GetParam();
    files.write("main.cmd", "!prompt Name:\necho hello {ANSWER}\n");
    DravRun run = runWith(prompt.wordsBefore + QStringList{"main.cmd"}, prompt.typed);
    run.environment = QStringList{QStringLiteral("LC_ALL=") + prompt.locale};
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, prompt.output);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(server.receivedCommands(), std::vector<std::string>{prompt.command});
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Prompt,
    testing::Values(PromptCase{"AnswerVariableFromTheCommandLine", {"ANSWER="}, "Bob\r\nrest\n", "echo hello Bob",
                               "Name:hello Bob\n"},
                    PromptCase{"AnswerAtTheEndOfInput", {"ANSWER="}, "Bob", "echo hello Bob", "Name:hello Bob\n"},
                    PromptCase{"AnswerDroppedWithoutTheVariable", {}, "Bob\n", "echo hello {ANSWER}",
                               "Name:hello {ANSWER}\n"},
                    // Commands go to the server in Latin-1 whatever the locale.
                    PromptCase{"AnswerDecodedInTheUtf8Locale", {"ANSWER="}, "Jos\xC3\xA9\n", "echo hello Jos\xE9",
                               "Name:hello Jos\xC3\xA9\n", "C.UTF-8"},
                    PromptCase{"AnswerBytesKeptInTheCLocale", {"ANSWER="}, "Jos\xE9\n", "echo hello Jos\xE9",
                               "Name:hello Jos\xE9\n", "C"}),
    CaseName());

// --------------------------------------------------------------------- exit

TEST_F(Script, ExitAmongTheLeadingClientCommandsEndsBeforeAnythingIsSent)
{
    files.write("main.cmd", "!print before\n!exit 3\n!print after\necho never\n");
    const RunResult result = runDrav(runWith({"main.cmd"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardOutput, "before\n");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(server.receivedCommands(), std::vector<std::string>{});
}

// Once the event loop runs, the end waits for control to come back to it: the
// client commands after the exit still run, but the script's next server
// command never goes out, so that an !exit guards what follows it.
TEST_F(Script, ExitAfterAReplyRunsTheFollowingClientCommandsButSendsNothingMore)
{
    files.write("main.cmd", "echo first\n!set state=bad\n!if {state} == bad\n!exit 4\n!print after\ndeploy\n!print never\n");
    const RunResult result = runDrav(runWith({"main.cmd"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardOutput, "first\nafter\n");
    EXPECT_EQ(result.standardError, "");
    EXPECT_FALSE(server.waitForCommands(2, 300));
    EXPECT_EQ(server.receivedCommands(), std::vector<std::string>{"echo first"});
}

// The reply that releases the end carries more lines after its status line:
// they are written after the client commands that the end lets run.
struct EndingReadCase
{
    const char* name;
    QByteArray endingLine;
    int exitStatus;
    std::string standardError;
};

void PrintTo(const EndingReadCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class EndingRead : public Script, public testing::WithParamInterface<EndingReadCase>
{
};

TEST_P(EndingRead, WritesEveryLineItCarried)
{
    const EndingReadCase& c = GetParam();
    files.write("main.cmd", "raw OK\\r\\nnote 1\\r\\nnote 2\\r\\n\n" + c.endingLine + "\n!print after\n");
    const RunResult result = runDrav(runWith({"main.cmd"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.standardOutput, "after\nnote 1\nnote 2\n");
    EXPECT_EQ(result.standardError, c.standardError);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EndingRead,
    testing::Values(EndingReadCase{"Exit", "!exit 3", 3, ""},
                    EndingReadCase{"FailedInclude", "!include missing.cmd", 1, "Cannot open file missing.cmd!\n\n"}),
    CaseName());

// ----------------------------------------------------- files that won't open

struct UnreadableCase
{
    const char* name;
    QStringList words;
    QByteArray mainFile;         // main.cmd, when the words name it
    std::string unreadable;      // missing, or a directory
    std::string output;
};

void PrintTo(const UnreadableCase& unreadable, std::ostream* stream)
{
    *stream << unreadable.name;
}

class UnreadableFile : public Script, public testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(UnreadableFile, EndsTheRunWithStatusOneAndSaysWhich)
{
    const UnreadableCase& unreadable = GetParam();
    if (!unreadable.mainFile.isEmpty())
        files.write("main.cmd", unreadable.mainFile);
    QDir(files.path()).mkdir("directory");
    const RunResult result = runDrav(runWith(unreadable.words));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, unreadable.output);
    EXPECT_EQ(result.standardError, "Cannot open file " + unreadable.unreadable + "!\n\n");
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, UnreadableFile,
    testing::Values(
        UnreadableCase{"MissingFirstFile", {"missing.cmd", "main.cmd"}, "echo never\n", "missing.cmd", ""},
        UnreadableCase{"DirectoryAsFirstFile", {"directory"}, {}, "directory", ""},
        UnreadableCase{"MissingSecondFile", {"main.cmd", "missing.cmd"}, "echo a\n", "missing.cmd", "a\n"},
        UnreadableCase{"MissingIncludedFile", {"main.cmd"}, "echo a\n!include missing.cmd\n", "missing.cmd", "a\n"},
        UnreadableCase{"IncludedDirectory", {"main.cmd"}, "!include directory\necho never\n", "directory", ""}),
    CaseName());

// --------------------------------------------------------------------- wait

TEST_F(Script, PausesLetTheCommandsAroundThemGoOutInOrder)
{
    files.write("main.cmd", "echo one\n!wait 0.2\necho two\n!wait abc\necho three\n!wait 0.1\n");
    const RunResult result = runDrav(runWith({"main.cmd"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "one\ntwo\nthree\n");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(server.receivedCommands(), (std::vector<std::string>{"echo one", "echo two", "echo three"}));
}

// ------------------------------------------------------ loops in functions

// A function whose body counts with !for; each pass is a command block with
// a !foreach over a server command, a second server command and a !print.
// The parameters are replaced at the call, the loop variables when each line
// is sent or run.
TEST_F(Script, LoopsNestedInAFunctionRunFullyOnEveryCall)
{
    files.write("main.cmd",
                "!function visit name count\n"
                "!begin\n"
                "!print visiting {name}\n"
                "!for i 1 {count}\n"
                "!begin\n"
                "!foreach f x y\n"
                "echo {name} {i}{f}\n"
                "ping {name} {i}\n"
                "!print pass {i} of {name} done\n"
                "!end\n"
                "!end\n"
                "!call visit a 2\n"
                "!call visit b 1\n"
                "echo done\n"
                "!print last values i={i} f={f}\n");
    const RunResult result = runDrav(runWith({"main.cmd"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(server.receivedCommands(),
              (std::vector<std::string>{"echo a 1x", "echo a 1y", "ping a 1", "echo a 2x", "echo a 2y", "ping a 2",
                                        "echo b 1x", "echo b 1y", "ping b 1", "echo done"}));
    EXPECT_EQ(result.standardOutput,
              "visiting a\n"
              "a 1x\na 1y\npass 1 of a done\n"
              "a 2x\na 2y\npass 2 of a done\n"
              "visiting b\n"
              "b 1x\nb 1y\npass 1 of b done\n"
              "done\n"
              "last values i=1 f=y\n");
}

} // namespace
