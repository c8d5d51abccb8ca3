// What a line is and how client commands are taken apart and carried out:
// blank lines, comments, server commands, the command word and the argument
// text, and the plain commands (!wait, !exit, !prompt, !new, !set, !unset,
// !delete, !include, !begin, !end, !print).

#include "casename.h"
#include "childprocess.h"
#include "interpreterfixture.h"

#include "common/settings.h"

#include <QEventLoop>
#include <QTimer>

#include <clocale>

namespace {

// Every echoed client command in the expected echoes carries this colour.
const QString clientCommandColour = QStringLiteral("COLOR=#00FF00");

// One row of the line table. It holds the line given to interpret, whether interpret returns true
// for it, whether it is echoed, and the exact text expected from printed() and messages().
struct LineCase
{
    const char* name;
    QString line;
    bool clientSide;
    bool echoed;
    QString output;
    QString messages;
};

class LineHandling : public InterpreterTest, public testing::WithParamInterface<LineCase>
{
};

TEST_P(LineHandling, IsClassifiedEchoedAndCarriedOut)
{
    const LineCase& c = GetParam();
    // At this level each client command that is carried out adds "client command: <line>" to the
    // messages, as the rows expect.
    debugLevel = 2;

    // interpret returns true for lines the client handles (empty, blank, comments and lines whose
    // first non-blank is '!') and false for server commands such as "send x".
    EXPECT_EQ(interpret(c.line), c.clientSide);

    // The command keeps the line exactly as given: "  send x  " still has its blanks.
    EXPECT_EQ(interpreter.command, c.line);
    // Only '!' lines are echoed. Comments and blank lines are handled on the client side but are
    // never echoed.
    const QList<Echo> expectedEchoes = c.echoed ? QList<Echo>{{c.line, clientCommandColour}} : QList<Echo>{};
    EXPECT_EQ(echoes, expectedEchoes);
    EXPECT_EQ(printed(), c.output);
    EXPECT_EQ(messages(), c.messages);
}

// The rows show how a client command is split. Blanks and tabs after the '!' are skipped. The
// command word is matched whole and without regard to case, so "!printx" is unknown but "!PRINT"
// works. After the word, one separator is dropped and trailing blanks are stripped: "  !print
// hello  " prints " hello". A lone "!" is echoed but does nothing.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, LineHandling,
    testing::Values(
        LineCase{"EmptyLine", "", true, false, "", ""},
        LineCase{"BlankLine", " \t ", true, false, "", ""},
        LineCase{"Comment", "   # note", true, false, "", ""},
        LineCase{"CommentedCommand", "#!print x", true, false, "", ""},
        LineCase{"ServerCommand", "send x", false, false, "", ""},
        LineCase{"ServerCommandWithBlanks", "  send x  ", false, false, "", ""},
        LineCase{"LoneMark", "!", true, true, "", ""},
        LineCase{"MarkAndBlanks", "!   ", true, true, "", ""},
        LineCase{"HashAfterMark", "!#x", true, true, "", "client command: !#x\nUnknown client command: !#x\n"},
        LineCase{"DoubleMark", "!!print x", true, true, "",
                 "client command: !!print x\nUnknown client command: !!print x\n"},
        LineCase{"LongerCommandWord", "!printx", true, true, "",
                 "client command: !printx\nUnknown client command: !printx\n"},
        LineCase{"ElseOnItsOwn", "!else", true, true, "", "client command: !else\nUnknown client command: !else\n"},
        LineCase{"CapitalCommandWord", "!PRINT x", true, true, "x\n", "client command: !PRINT x\n"},
        LineCase{"MixedCaseKeepsTheArgument", "!PrInT aBc", true, true, "aBc\n", "client command: !PrInT aBc\n"},
        LineCase{"SecondBlankStartsTheArgument", "  !print  hello  ", true, true, " hello\n",
                 "client command:   !print  hello  \n"},
        LineCase{"InnerBlanksKept", "!print a  b", true, true, "a  b\n", "client command: !print a  b\n"},
        LineCase{"NoArgument", "!print", true, true, "\n", "client command: !print\n"},
        LineCase{"TabSeparator", "!print\thello", true, true, "hello\n", "client command: !print\thello\n"},
        LineCase{"BlanksAndTabsAfterMark", "! \tprint x", true, true, "x\n", "client command: ! \tprint x\n"},
        LineCase{"BeginMarker", "!begin", true, true, "", "client command: !begin\n"},
        LineCase{"CapitalEndMarker", "!END", true, true, "", "client command: !END\n"},
        // U+0085 is no white space: it neither separates words nor is stripped.
        LineCase{"NextLineCharacterJoinsWords", QStringLiteral("!exit\u00853"), true, true, "",
                 QStringLiteral("client command: !exit\u00853\nUnknown client command: !exit\u00853\n")},
        LineCase{"NextLineCharacterIsKeptAtTheEnd", QStringLiteral("!print x\u0085"), true, true,
                 QStringLiteral("x\u0085\n"), QStringLiteral("client command: !print x\u0085\n")},
        LineCase{"UnicodeSpacesSeparateWords", QStringLiteral("!print\u2003a\u00a0b\u2029"), true, true,
                 QStringLiteral("a\u00a0b\n"), QStringLiteral("client command: !print\u2003a\u00a0b\u2029\n")}),
    CaseName());

// The raw text "{CMD}" does not start with '!', so it counts as a server command. Its value
// "!print hi" is never run, and nothing is printed.
TEST_F(InterpreterTest, LineIsClassifiedBeforeItIsExpanded)
{
    interpreter.variables.setValue(QStringLiteral("{CMD}"), QStringLiteral("!print hi"));

    EXPECT_FALSE(interpret(QStringLiteral("{CMD}")));
    EXPECT_EQ(printed(), "");
}

// Variables are expanded after the line is classified but before it is split. "!{OP} X=1" runs as
// "!set X=1", and "!{C}" runs as "!print two  words" with its double blank kept. The echoes still
// show the unexpanded lines.
TEST_F(InterpreterTest, ExpandedValuesSupplyCommandWordAndArguments)
{
    interpreter.variables.setValue(QStringLiteral("{OP}"), QStringLiteral("set"));
    interpreter.variables.setValue(QStringLiteral("{C}"), QStringLiteral("print two  words"));

    interpret(QStringLiteral("!{OP} X=1"));
    interpret(QStringLiteral("!{C}"));

    EXPECT_EQ(valueOf(QStringLiteral("X")), "1");
    EXPECT_EQ(printed(), "two  words\n");
    EXPECT_EQ(echoes, QList<Echo>({{"!{OP} X=1", clientCommandColour}, {"!{C}", clientCommandColour}}));
}

// interval is the resume timer's expected interval in milliseconds.
struct WaitCase
{
    const char* name;
    QString line;
    int interval;
};

class Pause : public InterpreterTest, public testing::WithParamInterface<WaitCase>
{
};

// !wait stops reading at once. The following server line is left unread, so serve() still yields
// it after the pause.
TEST_P(Pause, StopsReadingAndStartsTheResumeTimer)
{
    load(GetParam().line + QStringLiteral("\nsend after\n"));

    EXPECT_TRUE(interpreter.waiting);
    EXPECT_TRUE(interpreter.command.isNull());
    EXPECT_TRUE(interpreter.resumeTimer.isActive());
    EXPECT_TRUE(interpreter.resumeTimer.isSingleShot());
    EXPECT_EQ(interpreter.resumeTimer.interval(), GetParam().interval);
    EXPECT_EQ(serve(), QStringList({"send after"}));
}

// A missing argument means one second. Only a leading number counts, so "2s" gives 2000. The rows
// expect the seconds to be held in single precision and the milliseconds cut down: 0.7 gives 699,
// while the exactly representable 0.5 gives 500. A missing number, zero, a negative number, a
// number that is too large, inf and nan all give a zero interval.
INSTANTIATE_TEST_SUITE_P(Dispatch, Pause,
                         testing::Values(WaitCase{"NoArgument", "!wait", 1000},
                                         WaitCase{"Seconds", "!wait 2", 2000},
                                         WaitCase{"SinglePrecisionBelow", "!wait 0.7", 699},
                                         WaitCase{"SinglePrecisionBelowToo", "!wait 2.3", 2299},
                                         WaitCase{"ExactHalf", "!wait 0.5", 500},
                                         WaitCase{"LeadingNumber", "!wait 2s", 2000},
                                         WaitCase{"CapitalCommandWord", "!WAIT 1", 1000},
                                         WaitCase{"NoNumber", "!wait abc", 0},
                                         WaitCase{"Zero", "!wait 0", 0},
                                         WaitCase{"Negative", "!wait -3", 0},
                                         WaitCase{"BeyondRange", "!wait 3000000", 0},
                                         WaitCase{"Infinity", "!wait inf", 0},
                                         WaitCase{"NotANumber", "!wait nan", 0}),
                         CaseName());

// Each !new stacks a value on A, so A holds 3, 2 and 1. "!unset A B" looks for a single variable
// named "A B" and changes nothing, so the first print shows "3 b". "!delete {LIST}" expands to
// "!delete A B", which pops A down to 2 and removes B. "!delete A A" pops the last two values of
// A. "!unset   LIST" removes LIST despite the blanks, and "!delete nothing" stays quiet.
TEST_F(InterpreterTest, DeleteTakesWordsWhileUnsetTakesOneName)
{
    runScript(QStringLiteral("!new A=1\n"
                             "!new A=2\n"
                             "!new A=3\n"
                             "!set B=b\n"
                             "!set LIST=A B\n"
                             "!unset A B\n"
                             "!print {A} {B}\n"
                             "!delete {LIST}\n"
                             "!print {A} {B}\n"
                             "!delete A A\n"
                             "!print {A}\n"
                             "!unset   LIST\n"
                             "!delete nothing\n"));

    EXPECT_EQ(printed(), "3 b\n2 {B}\n{A}\n");
    EXPECT_TRUE(interpreter.variables.isEmpty());
    EXPECT_EQ(messages(), "");
}

// The settings are rejected because they lack '=', have a name starting with a digit, are empty,
// have an empty name, or have '-' in the name. Even with verbose on, only the file messages
// appear.
TEST_F(InterpreterTest, NewAndSetWithoutAValidSettingDoNothing)
{
    verbose = true;

    runScript(QStringLiteral("!new X\n!new 1X=2\n!set\n!new\n!set =3\n!set a-b=1\n"));

    EXPECT_TRUE(interpreter.variables.isEmpty());
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(messages(), "Opening file script.cmd.\nClosing file script.cmd.\n");
}

// Blanks around the name and the value are trimmed and inner blanks are kept. The value runs from
// the first '=', so Y becomes "c=d".
TEST_F(InterpreterTest, SetAndNewTakeTheWholeArgumentText)
{
    runScript(QStringLiteral("!set  X = a  b \n!new Y=c=d\n"));

    EXPECT_EQ(valueOf(QStringLiteral("X")), "a  b");
    EXPECT_EQ(valueOf(QStringLiteral("Y")), "c=d");
}

TEST_F(InterpreterTest, IncludeWithoutNameReadsNothing)
{
    runScript(QStringLiteral("!include\n!print next\n"));

    EXPECT_EQ(printed(), "next\n");
    EXPECT_EQ(messages(), "");
}

// When !begin and !end are read as single commands, they are no-ops, in any case.
TEST_F(InterpreterTest, BlockMarkersMetOnTheirOwnDoNothing)
{
    runScript(QStringLiteral("!begin\n!print a\n!end\n!BEGIN\n!print b\n!END\n"));

    EXPECT_EQ(printed(), "a\nb\n");
    EXPECT_EQ(messages(), "");
}

struct ExitCase
{
    const char* name;
    QString line;
    int status;
};

class ExitStatus : public InterpreterDeathTest, public testing::WithParamInterface<ExitCase>
{
};

// !exit ends the process while the script is still loading, before any event loop runs, so "send
// never" is never reached. The rows show how the status is taken. "-1" becomes 255 because the
// exit status keeps only its low eight bits. A trailing letter, or a number beyond 32 bits, gives
// 0 rather than a wrapped value.
TEST_P(ExitStatus, EndsTheRunAtOnceBeforeTheEventLoop)
{
    EXPECT_EXIT(load(GetParam().line + QStringLiteral("\nsend never\n")), testing::ExitedWithCode(GetParam().status),
                "");
}

INSTANTIATE_TEST_SUITE_P(Dispatch, ExitStatus,
                         testing::Values(ExitCase{"NoStatus", "!exit", 0},
                                         ExitCase{"Status", "!exit 3", 3},
                                         ExitCase{"LaterWordsIgnored", "!exit 3 4", 3},
                                         ExitCase{"PlusSign", "!exit +3", 3},
                                         ExitCase{"MinusOne", "!exit -1", 255},
                                         ExitCase{"CapitalCommandWord", "!EXIT 4", 4},
                                         ExitCase{"NotAWholeNumber", "!exit 3x", 0},
                                         ExitCase{"BeyondThirtyTwoBits", "!exit 4294967299", 0}),
                         CaseName());

// Inside a running event loop, the first !exit sets the loop's status to 2 and reading goes on.
// "!print after" runs, the later "!exit 5" does not change the status, and reading stops at "send
// x", which is left in command.
TEST_F(InterpreterDeathTest, ExitInsideTheEventLoopLetsReadingGoOn)
{
    EXPECT_EXIT(
        {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [this] { load(QStringLiteral("!exit 2\n!print after\n!exit 5\nsend x\n")); });
            const int status = loop.exec();
            reportAndExit(QStringLiteral("output=[%1] command=[%2]").arg(printed(), interpreter.command), status);
        },
        testing::ExitedWithCode(2), "output=\\[after\n\\] command=\\[send x\\]");
}

// The code units of a text in hexadecimal, so that any character can be
// matched in a report.
QString codeUnits(const QString& text)
{
    // For example, "Bob" gives "42 6f 62".
    QStringList units;
    for (QChar c : text)
        units.append(QString::number(c.unicode(), 16));
    return units.join(QLatin1Char(' '));
}

// Each row gives the bytes fed to standard input and the expected answer as hex code units. The
// locale defaults to "C".
struct PromptCase
{
    const char* name;
    QByteArray input;
    QString answerCodes;
    const char* locale = "C";
};

class PromptAnswer : public InterpreterDeathTest, public testing::WithParamInterface<PromptCase>
{
};

// ANSWER is created empty first, so the answer is stored in it. The prompt text is printed without
// a line end. The rows show that carriage returns are dropped anywhere, only the first line
// counts, and end of input ends the line. In a UTF-8 locale the bytes c3 a9 decode to one unit,
// e9. In the C locale each byte becomes its own unit.
TEST_P(PromptAnswer, IsOneLineOfBytesWithoutCarriageReturns)
{
    const QString expected = QStringLiteral("output=\\[Name:\\] answer=\\[%1\\]").arg(GetParam().answerCodes);

    EXPECT_EXIT(
        {
            std::setlocale(LC_CTYPE, GetParam().locale);
            feedStandardInput(GetParam().input);
            load(QStringLiteral("!new ANSWER=\n!prompt Name:\n"));
            reportAndExit(QStringLiteral("output=[%1] answer=[%2]")
                              .arg(printed(), codeUnits(valueOf(QStringLiteral("ANSWER")))),
                          0);
        },
        testing::ExitedWithCode(0), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Dispatch, PromptAnswer,
                         testing::Values(PromptCase{"CarriageReturnLineFeed", "Bob\r\n", "42 6f 62"},
                                         PromptCase{"OnlyTheFirstLine", "Bob\nAlice\n", "42 6f 62"},
                                         PromptCase{"EndOfInputWithoutLineEnd", "Bob", "42 6f 62"},
                                         PromptCase{"NoInput", "", ""},
                                         PromptCase{"EmptyLine", "\nBob\n", ""},
                                         PromptCase{"CarriageReturnsAnywhere", "B\ro\r\rb\r\n", "42 6f 62"},
                                         PromptCase{"BlanksKept", " a \n", "20 61 20"},
                                         PromptCase{"BytesDecodedInAUtf8Locale", "\xc3\xa9\n", "e9", "C.UTF-8"},
                                         PromptCase{"BytesKeptInTheCLocale", "\xc3\xa9\n", "c3 a9", "C"}),
                         CaseName());

// With no ANSWER variable, the answer is only reported at debug level 1 as "ANSWER=(Bob)" and no
// variable is created. The double blank in the prompt text is printed as it stands.
TEST_F(InterpreterDeathTest, PromptAnswerWithoutAnswerVariableIsOnlyReported)
{
    debugLevel = 1;

    EXPECT_EXIT(
        {
            feedStandardInput("Bob\r\n");
            load(QStringLiteral("!prompt Your  name:\n"));
            reportAndExit(QStringLiteral("output=[%1] messages=[%2] variables=%3")
                              .arg(printed(), messages(), QString::number(interpreter.variables.size())),
                          0);
        },
        testing::ExitedWithCode(0), "output=\\[Your  name:\\] messages=\\[ANSWER=\\(Bob\\)\n\\] variables=0");
}

} // namespace
