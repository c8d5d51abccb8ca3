// Functions: definitions with their header and body, calls that replace the
// parameters by the arguments in a block of their own, and !return.

#include "casename.h"
#include "childprocess.h"
#include "interpreterfixture.h"

#include "common/settings.h"

namespace {

using FunctionCall = ScriptTest;

// Each row gives a script and the output it must print.
TEST_P(FunctionCall, ReplacesParametersByArguments)
{
    runRow();
}

// The rows that differ only in the call of this function.
const QString joinsTwoParameters = QStringLiteral("!function f a b\n!print {a}-{b}\n");

// Parameters are replaced one after another in the body. The first argument "{b}" therefore
// becomes "2" when b is replaced, but "{a}" in the second argument comes too late and stays. A
// missing argument gives an empty value that still hides a variable of the same name. {v} holding
// "1 2" supplies two arguments, because the line is expanded before it is split. A name-only
// !function still takes the next line as its body.
INSTANTIATE_TEST_SUITE_P(
    Functions, FunctionCall,
    testing::Values(
        ScriptCase{"AllArguments", joinsTwoParameters + "!call f 1 2\n", "1-2\n"},
        ScriptCase{"MissingArgument", joinsTwoParameters + "!call f 1\n", "1-\n"},
        ScriptCase{"NoArguments", joinsTwoParameters + "!call f\n", "-\n"},
        ScriptCase{"ExtraArgumentIgnored", joinsTwoParameters + "!call f 1 2 3\n", "1-2\n"},
        ScriptCase{"EveryOccurrence", "!function f a\n!print {a}{a}/{a}\n!call f x\n", "xx/x\n"},
        ScriptCase{"LaterParameterSeesEarlierArgument", "!function f a b\n!print {a}{b}\n!call f {b} 2\n", "22\n"},
        ScriptCase{"EarlierParameterDoesNotSeeLaterArgument", "!function f a b\n!print {a}{b}\n!call f 1 {a}\n",
                   "1{a}\n"},
        ScriptCase{"ParameterHidesVariable",
                   "!set a=v\n!function g a\n!print {a}\n!call g\n!call g 7\n!function h\n!print {a}\n!call h\n",
                   "\n7\nv\n"},
        ScriptCase{"HeaderSplitAtBlanksOnly", "!set a=var\n!function\tt\ta\n!print {a}\n!call t 5\n", "var\n"},
        ScriptCase{"BlankRunsSeparateParameters", "!function f   a    b\n!print {a}{b}\n!call f 1 2\n", "12\n"},
        ScriptCase{"BodyExpandedWhenItRuns", "!set x=1\n!function f\n!print {x}\n!set x=2\n!call f\n", "2\n"},
        ScriptCase{"HeaderExpandedAtDefinition", "!set n=g\n!function {n} a\n!print {a}\n!set n=h\n!call g 3\n", "3\n"},
        ScriptCase{"ArgumentsAreWordsOfTheExpandedLine", "!set v=1 2\n!function f a b\n!print {b}{a}\n!call f {v}\n",
                   "21\n"},
        ScriptCase{"CommandBlockBody", "!function f a\n!begin\n!print 1{a}\n!print 2{a}\n!end\n!call f x\n!print after\n",
                   "1x\n2x\nafter\n"},
        ScriptCase{"RedefinitionReplaces", "!function f\n!print one\n!function f\n!print two\n!call f\n", "two\n"},
        ScriptCase{"NameAloneDropsTheBody", "!function\n!print dropped\n!print next\n", "next\n"},
        ScriptCase{"EmptyBodyOnTheLastLine", "!function f", ""},
        ScriptCase{"ReturnInAFile", "!return\n!print x\n", "x\n"},
        ScriptCase{"ReturnInsideALoopEndsTheCall",
                   "!function f\n!begin\n!for i 1 5\n!begin\n!print {i}\n!if {i} = 2\n!return\n!end\n"
                   "!print never\n!end\n!call f\n!print after\n",
                   "1\n2\nafter\n"},
        ScriptCase{"ReturnGoesBackOneLevel",
                   "!function inner\n!begin\n!print in\n!return\n!print never\n!end\n"
                   "!function outer\n!begin\n!call inner\n!print back\n!end\n!call outer\n",
                   "in\nback\n"}),
    CaseName());

// !return in a file included by a function ends neither the file nor the call, so both "inc" and
// "f" are printed.
TEST_F(InterpreterTest, ReturnInAFileIncludedByAFunctionDoesNothing)
{
    writeFile(QStringLiteral("inc.cmd"), QStringLiteral("!return\n!print inc\n"));

    runScript(QStringLiteral("!function f\n!begin\n!include inc.cmd\n!print f\n!end\n!call f\n!print after\n"));

    EXPECT_EQ(printed(), "inc\nf\nafter\n");
}

// "!call F" does not find f, and "!call" alone looks up an empty name. With verbose on, each gives
// a "not defined" message. The body "!print f" never runs.
TEST_F(InterpreterTest, NamesOfFunctionsAreCaseSensitive)
{
    verbose = true;

    runScript(QStringLiteral("!function f\n!print f\n!call F\n!call\n"));

    EXPECT_EQ(printed(), "");
    EXPECT_EQ(messages(), "Opening file script.cmd.\n"
                          "Function F not defined!\n"
                          "Function  not defined!\n"
                          "Closing file script.cmd.\n");
}

TEST_F(InterpreterTest, UndefinedFunctionIsQuietWithoutVerbose)
{
    runScript(QStringLiteral("!call nothing 1 2\n!print next\n"));

    EXPECT_EQ(printed(), "next\n");
    EXPECT_EQ(messages(), "");
}

// The header keeps the text after "!function" with its blanks. The body line is stored unexpanded
// even though {x} has a value.
TEST_F(InterpreterTest, DefinitionKeepsHeaderAndUnexpandedBody)
{
    interpreter.variables.setValue(QStringLiteral("{x}"), QStringLiteral("1"));

    runScript(QStringLiteral("!function  f a  b\n!print {x}{a}\n"));

    EXPECT_EQ(interpreter.functions.value(QStringLiteral("f")), QStringList({" f a  b", "!print {x}{a}"}));
}

// A definition alone prints nothing.
using DefinitionMessage = ScriptTest;

// The message counts the header line: a one-line body gives 2, a five-line !begin/!end body gives
// 6, and an empty body gives 1. "%2" in the name appears literally. Without a name, no function is
// defined and nothing is reported.
TEST_P(DefinitionMessage, CountsTheHeaderWithTheBody)
{
    debugLevel = 1;

    runRow();
}

INSTANTIATE_TEST_SUITE_P(
    Functions, DefinitionMessage,
    testing::Values(
        ScriptCase{"OneLineBody", "!function f a\n!print x\n", "", "Function f defined (2 lines).\n"},
        ScriptCase{"CommandBlockBody", "!function f\n!begin\n!print a\n!print b\n!print c\n!end\n", "",
                   "Function f defined (6 lines).\n"},
        ScriptCase{"EmptyBody", "!function f", "", "Function f defined (1 lines).\n"},
        ScriptCase{"EachDefinition", "!function f\n!print 1\n!function f\n!print 2\n", "",
                   "Function f defined (2 lines).\nFunction f defined (2 lines).\n"},
        ScriptCase{"PercentInName", "!function %2\n!print 1\n", "", "Function %2 defined (2 lines).\n"},
        ScriptCase{"NoName", "!function\n!print 1\n", "", ""}),
    CaseName());

TEST_F(InterpreterTest, CallAtDebugLevelFourReportsPreparedLinesBeforeTheBlock)
{
    runScript(QStringLiteral("!function f a\n!print {a}\n"));
    debugLevel = 4;
    runScript(QStringLiteral("!call f 5\n"));

    EXPECT_TRUE(messages().contains(QStringLiteral("client command: !call f 5\n"
                                                   "Calling function f.\n"
                                                   "line 1: !print 5\n"
                                                   "Creating block 1.\n"
                                                   "client command: !print 5\n")))
        << messages().toStdString();
}

TEST_F(InterpreterTest, CallRunsInAnUnnamedBlockOnTop)
{
    runScript(QStringLiteral("!function f\n!begin\n!show stack\n!print a\n!end\n!call f\n"));

    EXPECT_EQ(printed(), "Block 0: file= line=0 pending=2\n"
                         "pending: !print a\n"
                         "         !end\n"
                         "Block 1: file=script.cmd line=6 pending=0\n"
                         "a\n");
}

// Each level calls the next from inside a command block, so every caller's
// block is still on the stack when the deepest level runs; the small stack
// shows that neither the calls nor their ends nest C++ calls.
TEST_F(InterpreterDeathTest, RecursionTenThousandLevelsDeepFinishes)
{
    // {d} grows by one x at each level, and the recursion stops when it equals the 10000 x's of
    // {T}. The depth reported is therefore 10000. Once every level has returned, no blocks remain.
    interpreter.variables.setValue(QStringLiteral("{T}"), QString(10000, QLatin1Char('x')));
    interpreter.variables.setValue(QStringLiteral("{d}"), QString());

    EXPECT_EXIT(
        {
            limitStackSize(smallStackBytes);
            runScript(QStringLiteral("!function down\n"
                                     "!begin\n"
                                     "!set d={d}x\n"
                                     "!if {d} != {T}\n"
                                     "!call down\n"
                                     "!else\n"
                                     "!print bottom\n"
                                     "!end\n"
                                     "!call down\n"
                                     "!print done\n"));
            reportAndExit(QStringLiteral("output=[%1] depth=%2 blocks=%3")
                              .arg(printed(), QString::number(valueOf(QStringLiteral("d")).size()),
                                   QString::number(interpreter.blocks.size())),
                          0);
        },
        testing::ExitedWithCode(0), "output=\\[bottom\ndone\n\\] depth=10000 blocks=0");
}

} // namespace
