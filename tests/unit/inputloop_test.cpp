// The input loop: command-line words in their order, blocks put on and taken
// off the stack, and reading up to the next server command.

#include "casename.h"
#include "childprocess.h"
#include "interpreterfixture.h"

#include "interpreter/inputblock.h"

#include "common/settings.h"
#include "common/terminationsignals.h"

#include <QEventLoop>
#include <QTimer>

#include <csignal>

namespace {

TEST_F(InterpreterTest, WordsAreTakenUpInOrderOnceTheFilesBeforeThemAreUsedUp)
{
    writeFile(QStringLiteral("a.cmd"), QStringLiteral("send a {x}\n!print a sees {x}\n"));
    writeFile(QStringLiteral("b.cmd"), QStringLiteral("send b {x}\n!print b sees {x}\n"));

    for (const char* word : {"x=1", "a.cmd", "x=2", "b.cmd"})
        interpreter.addArgument(QString::fromLatin1(word));

    EXPECT_EQ(interpreter.command, "send a {x}");
    EXPECT_EQ(interpreter.arguments, QStringList({"x=2", "b.cmd"}));
    // serve substitutes each command when it sends it, after the setting words before its file
    // have run: a's line gets 1 and b's gets 2.
    EXPECT_EQ(serve(), QStringList({"send a 1", "send b 2"}));
    EXPECT_EQ(printed(), "a sees 1\nb sees 2\n");
}

TEST_F(InterpreterTest, ServerCommandIsLeftExactlyAsRead)
{
    // The key carries the braces, as valueOf builds it, so a substituted command would read "send
    // 1"; the command kept here must not.
    interpreter.variables.setValue(QStringLiteral("{x}"), QStringLiteral("1"));

    load(QStringLiteral("!print a\n  send {x}  \n"));

    EXPECT_EQ(interpreter.command, "  send {x}  ");
    ASSERT_EQ(interpreter.blocks.size(), 1);
    EXPECT_EQ(interpreter.blocks.first()->currentFileName(), "script.cmd");
    // The block stays on the stack, still at the second line of script.cmd, where the command came
    // from.
    EXPECT_EQ(interpreter.blocks.first()->currentLineNumber(), 2);
}

TEST_F(InterpreterTest, SettingWordsWithoutAValidNameAreDroppedSilently)
{
    // Verbose is on so that any word taken up as a file would show as a message. The names before
    // '=' have a leading digit, a slash or a blank.
    verbose = true;

    EXPECT_TRUE(run({"1x=5", "dir/name=value", "a b=c"}).isEmpty());

    EXPECT_EQ(messages(), "");
    EXPECT_TRUE(interpreter.variables.isEmpty());
    EXPECT_TRUE(interpreter.blocks.isEmpty());
}

TEST_F(InterpreterTest, EmptyWordGivesABlockThatTheNextPassRemoves)
{
    // Level 2 shows the block's life: an empty word still gives block 0, which holds no lines and
    // goes on the next pass.
    debugLevel = 2;

    run({""});

    EXPECT_EQ(messages(), "command line argument: \nCreating block 0.\nDeleting block 0.\n");
    EXPECT_TRUE(interpreter.blocks.isEmpty());
}

TEST_F(InterpreterTest, IncludedFileIsReadBeforeTheLinesAfterTheInclude)
{
    writeFile(QStringLiteral("b.cmd"), QStringLiteral("send b1\n"));

    // The blanks around b.cmd are dropped, and b's line comes between a1 and a2.
    EXPECT_EQ(runScript(QStringLiteral("send a1\n!include   b.cmd  \nsend a2\n")),
              QStringList({"send a1", "send b1", "send a2"}));
}

TEST_F(InterpreterTest, IncludeOnTheLastLineClosesBothFilesInOnePass)
{
    verbose = true;
    debugLevel = 2;
    writeFile(QStringLiteral("a.cmd"), QStringLiteral("!print in a\n!include b.cmd\n"));
    writeFile(QStringLiteral("b.cmd"), QStringLiteral("!print in b\n"));

    run({"a.cmd"});

    EXPECT_EQ(printed(), "in a\nin b\n");
    // b.cmd is closed and block 1 deleted before a.cmd's, and both follow b's last line with no
    // server command in between.
    EXPECT_EQ(messages(), "command line argument: a.cmd\n"
                          "Creating block 0.\n"
                          "Opening file a.cmd.\n"
                          "client command: !print in a\n"
                          "client command: !include b.cmd\n"
                          "Creating block 1.\n"
                          "Opening file b.cmd.\n"
                          "client command: !print in b\n"
                          "Closing file b.cmd.\n"
                          "Deleting block 1.\n"
                          "Closing file a.cmd.\n"
                          "Deleting block 0.\n");
}

// Each call's block is used up and removed by a pass of its own; on a small
// stack the passes would overflow it if each one stacked a frame.
TEST_F(InterpreterDeathTest, HundredThousandCallsWithoutServerCommandFinishInOneCall)
{
    // Runs in a child process, so the smaller stack limit and the exit touch only it. All the
    // calls happen inside load, which stops at "send done" with only the script's block left. The
    // expected text is a regular expression, hence the escaped brackets.
    EXPECT_EXIT(
        {
            limitStackSize(smallStackBytes);
            load(QStringLiteral("!function f\n"
                                "!set last={i}\n"
                                "!for i 1 100000\n"
                                "!call f\n"
                                "send done\n"));
            reportAndExit(QStringLiteral("command=[%1] last=[%2] blocks=%3")
                              .arg(interpreter.command, valueOf(QStringLiteral("last")),
                                   QString::number(interpreter.blocks.size())),
                          0);
        },
        testing::ExitedWithCode(0), "command=\\[send done\\] last=\\[100000\\] blocks=1");
}

TEST_F(InterpreterDeathTest, StandardInputIsReadLikeACommandFile)
{
    verbose = true;
    writeFile(QStringLiteral("a.cmd"), QStringLiteral("send a1\n"));

    // Standard input is fed before the words go in. The word " - " with its blanks is still read
    // as standard input, after a.cmd, and x=1 from the first word reaches its !print. The messages
    // show no opening for standard input, only its closing as "-".
    EXPECT_EXIT(
        {
            feedStandardInput("send s1\r\n!print {x}\n");
            const QStringList sent = run({"x=1", "a.cmd", " - "});
            reportAndExit(QStringLiteral("sent=[%1] output=[%2] messages=[%3]")
                              .arg(sent.join(QLatin1Char(',')), printed(), messages()),
                          0);
        },
        testing::ExitedWithCode(0),
        "sent=\\[send a1,send s1\\] output=\\[1\n\\] "
        "messages=\\[Opening file a.cmd.\nClosing file a.cmd.\nClosing file -.\n\\]");
}

// Inside the event loop the run ends only once control is back in the loop:
// the block of the missing file reads as empty and reading goes on.
TEST_F(InterpreterDeathTest, IncludedFileThatCannotBeOpenedIsRemovedLikeAUsedUpOne)
{
    verbose = true;
    // FILENAME starts empty, so the script.cmd printed after the failed include must be set by the
    // reading itself.
    interpreter.variables.setValue(QStringLiteral("{FILENAME}"), QString());

    // load runs from a zero-delay timer so that it happens inside the event loop; the status exec
    // returns, 1 here, becomes the exit code.
    EXPECT_EXIT(
        {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [this] { load(QStringLiteral("!include missing.cmd\n!print {FILENAME}\n")); });
            const int status = loop.exec();
            reportAndExit(QStringLiteral("output=[%1] messages=[%2]").arg(printed(), messages()), status);
        },
        testing::ExitedWithCode(1),
        "output=\\[script.cmd\n\\] messages=\\[Opening file script.cmd.\nCannot open file missing.cmd!\n\n"
        "Closing file missing.cmd.\nClosing file script.cmd.\n\\]");
}

// An endless loop never hands control back to the event loop, so the input
// loop itself must notice the signal. Once it has, no further line runs,
// whoever calls the loop next (a reply, a resumed pause).
TEST_F(InterpreterDeathTest, SignalEndsAnEndlessLoopAndAllReadingAfterIt)
{
    // The regular expression is anchored at both ends. The command is null when the loop ends, a
    // further nextCommand still leaves it empty, and the exit code is 128 plus SIGINT.
    EXPECT_EXIT(
        {
            catchTerminationSignals();
            signalThisThreadSoon(SIGINT);
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [this] { load(QStringLiteral("!while 1\n!set n=1\nsend never\n")); });
            const int status = loop.exec();
            const QString commandAtTheEnd = interpreter.command;
            interpreter.nextCommand();
            reportAndExit(QStringLiteral("command=[%1] null=%2 then=[%3]")
                              .arg(commandAtTheEnd, commandAtTheEnd.isNull() ? "yes" : "no", interpreter.command),
                          status);
        },
        testing::ExitedWithCode(128 + SIGINT), "^command=\\[\\] null=yes then=\\[\\]$");
}

TEST_F(InterpreterTest, ReturnRemovingTheLastBlockEndsTheInput)
{
    // A block with no file name, filled by hand. !return takes away the only block, so the next
    // line never runs and no command is left.
    interpreter.createBlock(QString());
    interpreter.blocks.first()->insertLines({"!return", "!print not reached"});

    interpreter.nextCommand();

    EXPECT_TRUE(interpreter.blocks.isEmpty());
    EXPECT_TRUE(interpreter.command.isNull());
    EXPECT_EQ(printed(), "");
}

// One state in which nextCommand must read nothing: a pause, a halt, or a server command not yet
// answered.
struct GuardCase
{
    const char* name;
    bool waiting;
    bool halted;
    QString command;
};

class InputLoopGuard : public InterpreterTest, public testing::WithParamInterface<GuardCase>
{
};

TEST_P(InputLoopGuard, ReadsNothing)
{
    interpreter.createBlock(QString());
    interpreter.blocks.first()->insertLines({"!print x", "send y"});
    interpreter.waiting = GetParam().waiting;
    interpreter.halted = GetParam().halted;
    interpreter.command = GetParam().command;

    interpreter.nextCommand();

    EXPECT_EQ(interpreter.blocks.first()->pendingLines().size(), 2);
    EXPECT_EQ(interpreter.command, GetParam().command);
    // Checked apart because a null and an empty QString compare equal, and the pause case's null
    // command must stay null.
    EXPECT_EQ(interpreter.command.isNull(), GetParam().command.isNull());
    EXPECT_EQ(printed(), "");
}

INSTANTIATE_TEST_SUITE_P(InputLoop, InputLoopGuard,
                         testing::Values(GuardCase{"WhilePausing", true, false, QString()},
                                         GuardCase{"WhileHalted", false, true, QStringLiteral("held")},
                                         GuardCase{"WhileACommandWaits", false, false, QStringLiteral("waiting")}),
                         CaseName());

} // namespace
