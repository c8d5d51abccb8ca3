// Input blocks: lines from files with any line end, lines put back, command
// blocks from !begin to the matching !end, and the creation signals.

#include "casename.h"
#include "qtprinters.h"
#include "runsettings.h"
#include "scratchdirectory.h"
#include "standardstreams.h"

#include "interpreter/inputblock.h"

#include "common/settings.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The signals of a block in the order they arrive, as "signal:argument".
class SignalRecord
{
public:
    // The block is the context of both connections, and events are appended in the order the
    // signals are emitted.
    explicit SignalRecord(InputBlock& block)
    {
        QObject::connect(&block, &InputBlock::fileName, &block,
                         [this](const QString& name) { events.append(QStringLiteral("fileName:") + name); });
        QObject::connect(&block, &InputBlock::lineNumber, &block,
                         [this](int lineno) { events.append(QStringLiteral("lineNumber:%1").arg(lineno)); });
    }

    QStringList events;
};

class InputBlockTest : public testing::Test
{
protected:
    // The run settings are reset before each test, because several tests below change verbose or
    // the debug level.
    InputBlockTest() { resetRunSettings(); }

    void writeLines(const QStringList& lines)
    {
        // The lines are joined with line feeds and a final line feed, and written as UTF-8.
        scratch.write(QStringLiteral("lines.cmd"), lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    // Reads until the block yields the null string.
    static QStringList readAll(InputBlock& block)
    {
        QStringList lines;
        // Only a null string ends the loop. An empty string is a real empty line.
        for (QString line = block.readLine(); !line.isNull(); line = block.readLine())
            lines.append(line);
        return lines;
    }

    ScratchDirectory scratch{ScratchDirectory::Use::AsCurrentDirectory};
    CapturedStreams streams;
};

struct LineEndCase
{
    const char* name;
    QByteArray content;
    QStringList lines;
};

class LineEnds : public InputBlockTest, public testing::WithParamInterface<LineEndCase>
{
};

// Each line read from the file raises the line number by one. At the end, readLine gives a null
// string and the count stays at the last line.
TEST_P(LineEnds, YieldsEachLineWithoutItsEndAndCountsIt)
{
    scratch.write(QStringLiteral("lines.cmd"), GetParam().content);
    InputBlock block(QStringLiteral("lines.cmd"));

    QStringList lines;
    while (!block.atEnd()) {
        const QString line = block.readLine();
        ASSERT_FALSE(line.isNull()) << "after " << lines.size() << " lines";
        lines.append(line);
        EXPECT_EQ(block.currentLineNumber(), lines.size());
    }

    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_TRUE(block.readLine().isNull());
    EXPECT_EQ(block.currentLineNumber(), GetParam().lines.size());
}

// A lone carriage return ends a line. In "\r\r" the second one ends an empty line, while "\r\n"
// counts as a single end. A last line without an end is still yielded, and an empty file yields no
// lines.
INSTANTIATE_TEST_SUITE_P(
    InputBlock, LineEnds,
    testing::Values(LineEndCase{"LineFeed", "a\nb\n", {"a", "b"}},
                    LineEndCase{"CarriageReturnLineFeed", "a\r\nb\r\n", {"a", "b"}},
                    LineEndCase{"LoneCarriageReturn", "a\rb\r", {"a", "b"}},
                    LineEndCase{"LastLineWithoutEnd", "a\nb", {"a", "b"}},
                    LineEndCase{"EmptyLines", "a\n\n\r\n\rb\n", {"a", "", "", "", "b"}},
                    LineEndCase{"OnlyAnEmptyLine", "\n", {""}},
                    LineEndCase{"EmptyFile", "", {}},
                    LineEndCase{"CarriageReturnBeforeLineFeedOnly", "a\r\rb\r\n", {"a", "", "b"}}),
    CaseName());

// The pushed-back line neither raises the line number nor emits lineNumber. Only the two lines
// from the file emit signals.
TEST_F(InputBlockTest, PushedBackLineComesFirstWithoutCountingOrSignal)
{
    writeLines({"one", "two", "three"});
    InputBlock block(QStringLiteral("lines.cmd"));
    SignalRecord record(block);

    ASSERT_EQ(block.readLine(), "one");
    block.unreadLine(QStringLiteral("back"));
    EXPECT_EQ(block.readLine(), "back");
    EXPECT_EQ(block.currentLineNumber(), 1);
    EXPECT_EQ(block.readLine(), "two");
    EXPECT_EQ(block.currentLineNumber(), 2);

    EXPECT_EQ(record.events, QStringList({"lineNumber:1", "lineNumber:2"}));
}

// Each insert puts its whole list in front of what is pending, in the list's order. unreadLine
// puts one line in front. The steps go: old; A1 A2 old; x A1 A2 old; B1 B2 x A1 A2 old.
TEST_F(InputBlockTest, InsertedListsAndPushedBackLinesStackInFrontOfPendingLines)
{
    // A null file name gives a block with no source, which holds only the lines put into it.
    InputBlock block{QString()};
    block.insertLines({"old"});
    block.insertLines({"A1", "A2"});
    block.unreadLine(QStringLiteral("x"));
    block.insertLines({"B1", "B2"});

    EXPECT_EQ(block.pendingLines(), QStringList({"B1", "B2", "x", "A1", "A2", "old"}));
    EXPECT_EQ(readAll(block), QStringList({"B1", "B2", "x", "A1", "A2", "old"}));
    EXPECT_TRUE(block.atEnd());
}

// A name made only of blanks is trimmed to an empty name, so no file is opened. Unreading an
// empty, non-null string is enough to leave the end.
TEST_F(InputBlockTest, UnnamedBlockIsAtItsEndUntilLinesArePutIn)
{
    InputBlock block(QStringLiteral("  \t "));

    EXPECT_EQ(block.currentFileName(), "");
    EXPECT_TRUE(block.atEnd());
    EXPECT_TRUE(block.readLine().isNull());
    EXPECT_TRUE(block.readCommandBlock().isEmpty());

    block.unreadLine(QString(""));
    EXPECT_FALSE(block.atEnd());
}

struct CommandBlockCase
{
    const char* name;
    QStringList source;
    QStringList command;
};

class CommandBlocks : public InputBlockTest, public testing::WithParamInterface<CommandBlockCase>
{
};

// The number of lines read from the file equals the size of the command, because this block holds
// no inserted lines.
TEST_P(CommandBlocks, ReadsOneLineOrAWholeBlockAndLeavesTheRest)
{
    writeLines(GetParam().source);
    InputBlock block(QStringLiteral("lines.cmd"));

    const QStringList command = block.readCommandBlock();

    EXPECT_EQ(command, GetParam().command);
    EXPECT_EQ(block.currentLineNumber(), command.size());
    EXPECT_EQ(readAll(block), GetParam().source.mid(command.size()));
}

// The rows show the rule. A line whose first word after the '!' starts with lowercase "begin"
// raises the depth, and one starting with "end" lowers it. The block ends when the depth is back
// to zero, or at the end of the source. For "Nested" the depth goes 1, 2, 1, 0. A leading !end
// goes to -1 and closes at the next !begin. Any other first line is a block of one line.
INSTANTIATE_TEST_SUITE_P(
    InputBlock, CommandBlocks,
    testing::Values(
        CommandBlockCase{"PlainLine", {"a", "b"}, {"a"}},
        CommandBlockCase{"BlankLine", {"", "b"}, {""}},
        CommandBlockCase{"Comment", {"# !begin", "b"}, {"# !begin"}},
        CommandBlockCase{"Nested",
                         {"!begin", "p1", "!begin", "p2", "!end", "!end", "p3"},
                         {"!begin", "p1", "!begin", "p2", "!end", "!end"}},
        CommandBlockCase{"CapitalBeginIsOneLine", {"!BEGIN", "p1", "!end"}, {"!BEGIN"}},
        CommandBlockCase{"CharacterBeforeTheMarkIsOneLine", {"x!begin", "p1", "!end"}, {"x!begin"}},
        CommandBlockCase{"BlanksTabsAndLongerWords",
                         {" \t! \tbeginning", "p1", "\t!endless", "p2"},
                         {" \t! \tbeginning", "p1", "\t!endless"}},
        CommandBlockCase{"LeadingEndRunsUntilABeginMore", {"!end", "p1", "!begin", "p2"}, {"!end", "p1", "!begin"}},
        CommandBlockCase{"LeadingEndRunsToTheEnd", {"!end", "p1", "p2"}, {"!end", "p1", "p2"}},
        CommandBlockCase{"UnclosedBlockRunsToTheEnd", {"!begin", "p1", "p2"}, {"!begin", "p1", "p2"}},
        CommandBlockCase{"EmptyBlock", {"!begin", "!end", "p1"}, {"!begin", "!end"}}),
    CaseName());

// An empty file gives an empty command, not a list holding one empty line.
TEST_F(InputBlockTest, CommandBlockOfABlockAtItsEndIsEmpty)
{
    scratch.write(QStringLiteral("empty.cmd"), QByteArray());
    InputBlock block(QStringLiteral("empty.cmd"));

    EXPECT_TRUE(block.readCommandBlock().isEmpty());
}

// Pending lines are taken first and the file follows. Only p2 and !end come from the file, so the
// line number is 2.
TEST_F(InputBlockTest, CommandBlockRunsOnFromPendingLinesIntoTheSource)
{
    writeLines({"p2", "!end", "p3"});
    InputBlock block(QStringLiteral("lines.cmd"));
    block.insertLines({"!begin", "p1"});

    EXPECT_EQ(block.readCommandBlock(), QStringList({"!begin", "p1", "p2", "!end"}));
    EXPECT_EQ(block.currentLineNumber(), 2);
}

struct CreationCase
{
    const char* name;
    QString fileName;
    QStringList events;
    QString currentFileName;
    QString messages;
};

class CreationSignals : public InputBlockTest, public testing::WithParamInterface<CreationCase>
{
};

// announce emits the trimmed name and then line number 0. With verbose on, only a real command
// file adds "Opening file". An unnamed block and "-" for standard input add no message.
TEST_P(CreationSignals, NameTheBlockThenCountZero)
{
    verbose = true;
    writeLines({"x"});
    InputBlock block(GetParam().fileName);
    SignalRecord record(block);

    block.announce();

    EXPECT_EQ(record.events, GetParam().events);
    EXPECT_EQ(block.currentFileName(), GetParam().currentFileName);
    EXPECT_EQ(block.currentLineNumber(), 0);
    EXPECT_EQ(streams.messages(), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    InputBlock, CreationSignals,
    testing::Values(CreationCase{"CommandFileNamedWithBlanksAround", " \tlines.cmd  ",
                                 {"fileName:lines.cmd", "lineNumber:0"}, "lines.cmd",
                                 "Opening file lines.cmd.\n"},
                    CreationCase{"UnnamedBlock", QString(), {"fileName:", "lineNumber:0"}, "", ""},
                    CreationCase{"StandardInputWithBlanksAround", " - ", {"fileName:-", "lineNumber:0"}, "-", ""}),
    CaseName());

using InputBlockDeathTest = InputBlockTest;

// Outside an event loop, failing to open the file ends the process in the constructor with status
// 1. The message is followed by an empty line.
TEST_F(InputBlockDeathTest, FileThatCannotBeOpenedEndsTheRunWithStatusOne)
{
    EXPECT_EXIT(
        {
            useStandardStreams();
            InputBlock block(QStringLiteral("missing.cmd"));
        },
        testing::ExitedWithCode(1), "Cannot open file missing.cmd!\n\n");
}

// Inside a running event loop the end takes effect only when control is back
// in the loop, so the block lives on: it reads as empty and was never named.
void openMissingFileInsideEventLoop()
{
    // Messages go to the real standard error so the death test can match them.
    useStandardStreams();
    QEventLoop loop;
    QStringList events;
    bool readsAsEmpty = false;
    // The block is created from inside loop.exec, so the end requested by the failed open is
    // deferred and the lambda runs to its close.
    QTimer::singleShot(0, &loop, [&] {
        InputBlock block(QStringLiteral("missing.cmd"));
        SignalRecord record(block);
        block.announce();
        events = record.events;
        readsAsEmpty = block.atEnd() && block.readLine().isNull();
    });
    // The loop returns the status 1 requested by the failed open.
    const int status = loop.exec();
    // Only lineNumber:0 was emitted, with no fileName, and the block read as empty. The report
    // goes after the failure message.
    writeMessage(QStringLiteral("signals=[%1] empty=%2\n").arg(events.join(QLatin1Char(',')), QString::number(readsAsEmpty)));
    _exit(status);
}

TEST_F(InputBlockDeathTest, FileThatCannotBeOpenedGivesOnlyTheLineCount)
{
    EXPECT_EXIT(openMissingFileInsideEventLoop(), testing::ExitedWithCode(1),
                "Cannot open file missing.cmd!\n\nsignals=\\[lineNumber:0\\] empty=1\n");
}

} // namespace
