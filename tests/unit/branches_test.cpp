// Conditions, branches and loops: the condition of !if and !while, the else
// line after a body, !iferror, and the passes of !while, !for and !foreach.

#include "casename.h"
#include "interpreterfixture.h"


namespace {

struct ConditionCase
{
    const char* name;
    QString operands;
    bool holds;
};

class Condition : public InterpreterTest, public testing::WithParamInterface<ConditionCase>
{
};

// The script's last line always runs, so the expected output differs only by the body's line. A
// row holds when the body prints: "1" gives "body\nafter\n", while "0" gives only "after\n".
TEST_P(Condition, DecidesWhetherTheBodyRuns)
{
    runScript(QStringLiteral("!if %1\n!print body\n!print after\n").arg(GetParam().operands));

    EXPECT_EQ(printed(), GetParam().holds ? "body\nafter\n" : "after\n");
}

// A lone operand holds when it reads as a nonzero number, or as yes in any letter case. A leading
// number counts, so 5abc holds. "true", "abc" and "-0" do not hold, but nan holds. A lone 1e-46
// fails, yet "1e-46 <> 0" holds, so the lone test and the comparison judge tiny numbers
// differently, as the row names put it. "==" and "!=" compare case-sensitive text, so "1.0 == 1"
// fails. The other operators compare numbers, and a word counts as zero. A missing right operand
// is empty text or zero. An unknown operator fails, and words after the right operand are ignored.
INSTANTIATE_TEST_SUITE_P(
    Branches, Condition,
    testing::Values(ConditionCase{"NoOperand", "", false},
                    ConditionCase{"One", "1", true},
                    ConditionCase{"Yes", "yes", true},
                    ConditionCase{"YesInCapitals", "YES", true},
                    ConditionCase{"Fraction", "0.5", true},
                    ConditionCase{"LeadingNumber", "5abc", true},
                    ConditionCase{"NotANumberIsNotZero", "nan", true},
                    ConditionCase{"Infinity", "inf", true},
                    ConditionCase{"Zero", "0", false},
                    ConditionCase{"HexadecimalZero", "0x0", false},
                    ConditionCase{"MinusZero", "-0", false},
                    ConditionCase{"No", "no", false},
                    ConditionCase{"True", "true", false},
                    ConditionCase{"Word", "abc", false},
                    ConditionCase{"ZeroInSinglePrecision", "1e-46", false},
                    ConditionCase{"TinyNumberInDoublePrecision", "1e-46 <> 0", true},
                    ConditionCase{"Hexadecimal", "0x10 = 16", true},
                    ConditionCase{"WordsCountAsZero", "abc = xyz", true},
                    ConditionCase{"TextsDiffer", "abc == ABC", false},
                    ConditionCase{"SameText", "abc == abc", true},
                    ConditionCase{"NumbersEqualTextsNot", "1.0 == 1", false},
                    ConditionCase{"NumbersEqual", "1.0 = 1", true},
                    ConditionCase{"DifferentTexts", "abc != ABC", true},
                    ConditionCase{"SameTextNotDifferent", "abc != abc", false},
                    ConditionCase{"EmptyRightOperandText", "a ==", false},
                    ConditionCase{"EmptyRightOperandDiffers", "a !=", true},
                    ConditionCase{"EmptyRightOperandIsZero", "5 >", true},
                    ConditionCase{"ZeroEqualsEmpty", "0 =", true},
                    ConditionCase{"Greater", "2 > 1", true},
                    ConditionCase{"NotGreater", "1 > 1", false},
                    ConditionCase{"Less", "1 < 2", true},
                    ConditionCase{"NotLess", "2 < 2", false},
                    ConditionCase{"GreaterOrEqual", "2 >= 2", true},
                    ConditionCase{"NotGreaterOrEqual", "1 >= 2", false},
                    ConditionCase{"LessOrEqual", "2 <= 2", true},
                    ConditionCase{"NotLessOrEqual", "3 <= 2", false},
                    ConditionCase{"Unequal", "1 <> 2", true},
                    ConditionCase{"NotUnequal", "1 <> 1", false},
                    ConditionCase{"UnknownOperator", "1 eq 1", false},
                    ConditionCase{"ReversedOperator", "1 => 0", false},
                    ConditionCase{"ExtraWordIgnored", "2 > 1 junk", true},
                    ConditionCase{"NotANumberEqualsNothing", "nan = nan", false},
                    ConditionCase{"NotANumberIsUnequal", "nan <> nan", true},
                    ConditionCase{"NotANumberNotLess", "nan < 1", false},
                    ConditionCase{"NotANumberNotGreater", "1 > nan", false},
                    ConditionCase{"NotANumberNotGreaterOrEqual", "nan >= nan", false},
                    ConditionCase{"NotANumberNotLessOrEqual", "1 <= nan", false}),
    CaseName());

// {x} expands to nothing, so the words shift left. "!if {x} == abc" becomes "!if == abc", with
// "==" as left operand and "abc" as an unknown operator, so it fails; the "!=" line fails the same
// way. The undefined {y} comes out the same on both sides, so that comparison holds.
TEST_F(InterpreterTest, OperandThatExpandsToNothingShiftsTheWords)
{
    interpreter.variables.setValue(QStringLiteral("{x}"), QString());

    runScript(QStringLiteral("!if {x} == abc\n!print equal\n"
                             "!if {x} != abc\n!print different\n"
                             "!if {y} == {y}\n!print undefined\n"));

    EXPECT_EQ(printed(), "undefined\n");
}

using ElseLine = ScriptTest;

// In each row, the last two strings are the expected printed output and the expected messages.
TEST_P(ElseLine, ChoosesTheElsePartOnlyRightAfterTheBody)
{
    runRow();
}

// !else is taken only on the line straight after the body. After a blank line, "!else" runs as an
// ordinary command, which gives the unknown-command message, and the line after it then runs as
// well. The mark may have blanks and tabs around "!", and may run on into a longer word
// ("!elsewhere"). It must be lower case, and any text after it on the line is dropped. An "!else"
// that is itself the body is not an else mark. A body or else part may be a !begin…!end block. An
// inner !if claims the else line that follows its own body. An !if on the last line, with no body,
// prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Branches, ElseLine,
    testing::Values(
        ScriptCase{"BodyWhenConditionHolds", "!if 1\n!print body\n!else\n!print else\n!print after\n", "body\nafter\n", ""},
        ScriptCase{"ElsePartWhenConditionFails", "!if 0\n!print body\n!else\n!print else\n!print after\n",
                   "else\nafter\n", ""},
        ScriptCase{"NoElsePart", "!if 0\n!print body\n!print after\n", "after\n", ""},
        ScriptCase{"BlankLineBeforeElse", "!if 0\n!print body\n\n!else\n!print else\n!print after\n", "else\nafter\n",
                   "Unknown client command: !else\n"},
        ScriptCase{"BlankLineBeforeElseWithBody", "!if 1\n!print body\n\n!else\n!print else\n",
                   "body\nelse\n", "Unknown client command: !else\n"},
        ScriptCase{"TextAfterElseIgnored", "!if 0\n!print body\n!else !print x\n!print else\n!print after\n",
                   "else\nafter\n", ""},
        ScriptCase{"LongerWord", "!if 0\n!print body\n!elsewhere\n!print else\n", "else\n", ""},
        ScriptCase{"BlanksAndTabsAroundMark", "!if 0\n!print body\n \t! \telse\n!print else\n", "else\n", ""},
        ScriptCase{"CapitalElse", "!if 0\n!print body\n!ELSE\n!print else\n", "else\n",
                   "Unknown client command: !ELSE\n"},
        ScriptCase{"ElseAsBody", "!if 1\n!else\n!print x\n", "x\n", "Unknown client command: !else\n"},
        ScriptCase{"ElseAsSkippedBody", "!if 0\n!else\n!print x\n", "x\n", ""},
        ScriptCase{"ElseAfterWhile", "!while 0\n!print body\n!else\n!print else\n", "else\n",
                   "Unknown client command: !else\n"},
        ScriptCase{"CommandBlocks",
                   "!if 0\n!begin\n!print a\n!print b\n!end\n!else\n!begin\n!print c\n!print d\n!end\n!print after\n",
                   "c\nd\nafter\n", ""},
        ScriptCase{"NestedCondition", "!if 1\n!if 0\n!print inner\n!else\n!print inner else\n!print after\n",
                   "inner else\nafter\n", ""},
        ScriptCase{"ConditionOnTheLastLine", "!print a\n!if 1", "a\n", ""}),
    CaseName());

// The flag is stored into the interpreter before the script runs.
struct IfErrorCase
{
    const char* name;
    bool lastReplyNegative;
    QString script;
    QString output;
};

class IfError : public InterpreterTest, public testing::WithParamInterface<IfErrorCase>
{
};

// !iferror holds only while the flag is set, and it clears the flag. In the first row, the second
// !iferror therefore fails and only "e1" prints. The flag ends false in every row, even when
// !iferror has no body line.
TEST_P(IfError, HoldsOnceAfterANegativeReply)
{
    interpreter.lastReplyNegative = GetParam().lastReplyNegative;

    runScript(GetParam().script);

    EXPECT_EQ(printed(), GetParam().output);
    EXPECT_FALSE(interpreter.lastReplyNegative);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, IfError,
    testing::Values(IfErrorCase{"AfterNegativeReply", true, "!iferror\n!print e1\n!iferror\n!print e2\n", "e1\n"},
                    IfErrorCase{"AfterPositiveReply", false, "!iferror\n!print e1\n!print after\n", "after\n"},
                    IfErrorCase{"ElsePartAfterPositiveReply", false, "!iferror\n!print e\n!else\n!print ok\n", "ok\n"},
                    IfErrorCase{"ElsePartSkipped", true, "!iferror yes\n!print e\n!else\n!print ok\n", "e\n"},
                    IfErrorCase{"FlagClearedWithoutBody", true, "!iferror", ""}),
    CaseName());

// The condition line is expanded again on each pass. The body sets n to 0, so "{n} > 0" fails on
// the second check, and only "pass 3" prints before "after".
TEST_F(InterpreterTest, WhileLineIsReadAgainAndExpandedAnew)
{
    runScript(QStringLiteral("!set n=3\n"
                             "!while {n} > 0\n"
                             "!begin\n"
                             "!print pass {n}\n"
                             "!set n=0\n"
                             "!end\n"
                             "!print after\n"));

    EXPECT_EQ(printed(), "pass 3\nafter\n");
}

// !show stack runs during the first pass. Still pending are the rest of the body (two lines), then
// the raw !while line with {n} unexpanded, then the four body lines again: seven lines in all.
// line=6 is the script's last line, so the whole body had been read before the first pass ran.
TEST_F(InterpreterTest, WhilePutsBackBodyRawLineAndBodyAgain)
{
    runScript(QStringLiteral("!set n=1\n"
                             "!while {n}\n"
                             "!begin\n"
                             "!show stack\n"
                             "!set n=0\n"
                             "!end\n"));

    EXPECT_EQ(printed(), "Block 0: file=script.cmd line=6 pending=7\n"
                         "pending: !set n=0\n"
                         "         !end\n"
                         "         !while {n}\n"
                         "         !begin\n"
                         "         !show stack\n"
                         "         !set n=0\n"
                         "         !end\n");
}

// With no line left to be its body, !while 1 neither loops nor reports anything.
TEST_F(InterpreterTest, WhileWithoutBodyDoesNothing)
{
    runScript(QStringLiteral("!print a\n!while 1"));

    EXPECT_EQ(printed(), "a\n");
}

struct LoopCase
{
    const char* name;
    QString loopLine;
    // The printed value of {i} on each pass, in order; an empty list means the body never runs.
    QStringList values;
};

class LoopValues : public InterpreterTest, public testing::WithParamInterface<LoopCase>
{
};

TEST_P(LoopValues, RunTheBodyOncePerValue)
{
    // {list} holds two words, so the foreach row that uses it has two passes.
    interpreter.variables.setValue(QStringLiteral("{list}"), QStringLiteral("x y"));

    runScript(GetParam().loopLine + QStringLiteral("\n!print {i}\n!print after\n"));

    QString expected;
    for (const QString& value : GetParam().values)
        expected += value + QLatin1Char('\n');
    EXPECT_EQ(printed(), expected + QStringLiteral("after\n"));
    EXPECT_EQ(messages(), "");
}

// The first value prints as written ("01", "0x10"). Later values are computed and printed with six
// significant digits, so 1500000 shows as "1.5e+06" and 0.000015 as "1.5e-05". A zero step, or NaN
// in any number, gives no pass. Each next value travels as its six-digit text, so tenths do not
// drift. Ties round to even. Worked example: 0 + 1234565 prints as "1.23456e+06", which reads back
// as 1234560. Adding 1234565 gives 2469125, which prints as "2.46912e+06". The next sum passes
// 2500000, so the loop stops. A limit word "3%1" counts as 3. Foreach words keep "%" as written.
INSTANTIATE_TEST_SUITE_P(
    Branches, LoopValues,
    testing::Values(LoopCase{"CountUp", "!for i 1 3", {"1", "2", "3"}},
                    LoopCase{"CountDown", "!for i 3 1 -1", {"3", "2", "1"}},
                    LoopCase{"OnePass", "!for i 1 1", {"1"}},
                    LoopCase{"FirstBeyondLimit", "!for i 5 1", {}},
                    LoopCase{"ZeroStep", "!for i 1 3 0", {}},
                    LoopCase{"NotANumberStep", "!for i 1 3 nan", {}},
                    LoopCase{"NotANumberFirst", "!for i nan 3", {}},
                    LoopCase{"NotANumberLimit", "!for i 1 nan", {}},
                    LoopCase{"FirstWordKeptAsWritten", "!for i 01 3", {"01", "2", "3"}},
                    LoopCase{"FirstWordWithExponent", "!for i 1e0 3", {"1e0", "2", "3"}},
                    LoopCase{"Hexadecimal", "!for i 0x10 0x12", {"0x10", "17", "18"}},
                    LoopCase{"FractionalStep", "!for i 1 2 0.3", {"1", "1.3", "1.6", "1.9"}},
                    LoopCase{"TenthsDoNotDrift", "!for i 0 1 0.1",
                             {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
                    LoopCase{"SixSignificantDigits", "!for i 500000 1500000 500000", {"500000", "1e+06", "1.5e+06"}},
                    LoopCase{"SmallValues", "!for i 0.00001 0.00002 0.000005", {"0.00001", "1.5e-05", "2e-05"}},
                    LoopCase{"ExactTieRoundsToEven", "!for i 123455.5 123457", {"123455.5", "123456", "123457"}},
                    LoopCase{"ExactTieInExponentRoundsToEven", "!for i 0 2500000 1234565",
                             {"0", "1.23456e+06", "2.46912e+06"}},
                    LoopCase{"WordsAfterStepIgnored", "!for i 1 3 1 junk", {"1", "2", "3"}},
                    LoopCase{"PercentInLimitWord", "!for i 1 3%1", {"1", "2", "3"}},
                    LoopCase{"EachWord", "!foreach i a b c", {"a", "b", "c"}},
                    LoopCase{"OneWord", "!foreach i a", {"a"}},
                    LoopCase{"WordsFromAVariable", "!foreach i {list}", {"x", "y"}},
                    LoopCase{"PercentInWords", "!foreach i %1 b%2", {"%1", "b%2"}}),
    CaseName());

struct ContinuationCase
{
    const char* name;
    QString loopLine;
    // The line expected first among the pending lines, ahead of the second copy of the body.
    QString continuation;
};

class ContinuationLine : public InterpreterTest, public testing::WithParamInterface<ContinuationCase>
{
};

// While the first copy of the body runs, two lines are pending: the loop line rewritten for the
// next pass, then the body again. Without a step word, the rewritten !for line still ends in a
// blank.
TEST_P(ContinuationLine, StandsBetweenTheTwoCopiesOfTheBody)
{
    runScript(GetParam().loopLine + QStringLiteral("\n!show stack\n"));

    EXPECT_TRUE(printed().startsWith(QStringLiteral("Block 0: file=script.cmd line=2 pending=2\n"
                                                    "pending: %1\n"
                                                    "         !show stack\n")
                                         .arg(GetParam().continuation)))
        << printed().toStdString();
}

// 1e308 + 1e308 overflows to inf, and inf + -inf gives nan. These values are written into the next
// line as "inf" and "nan". !foreach drops its first word on each pass.
INSTANTIATE_TEST_SUITE_P(Branches, ContinuationLine,
                         testing::Values(ContinuationCase{"ForWithoutStep", "!for i 1 3", "!for i 2 3 "},
                                         ContinuationCase{"ForWithStep", "!for i 1 3 1", "!for i 2 3 1"},
                                         ContinuationCase{"ForReachingInfinity", "!for i 1e308 inf 1e308",
                                                          "!for i inf inf 1e308"},
                                         ContinuationCase{"ForReachingMinusInfinity", "!for i -1e308 -inf -1e308",
                                                          "!for i -inf -inf -1e308"},
                                         ContinuationCase{"ForReachingNotANumber", "!for i inf -inf -inf",
                                                          "!for i nan -inf -inf"},
                                         ContinuationCase{"ForeachWords", "!foreach f a b c", "!foreach f b c"},
                                         ContinuationCase{"ForeachLastButOne", "!foreach f b c", "!foreach f c"}),
                         CaseName());

// {m} is expanded once, in the first !for line, and the limit 3 is carried as text from then on.
// Setting m to 1 inside the body therefore does not shorten the loop.
TEST_F(InterpreterTest, LimitTravelsAsTextOfTheFirstLine)
{
    runScript(QStringLiteral("!set m=3\n"
                             "!for i 1 {m}\n"
                             "!begin\n"
                             "!print {i}\n"
                             "!set m=1\n"
                             "!end\n"));

    EXPECT_EQ(printed(), "1\n2\n3\n");
}

// i keeps 3, the last value a pass gave it, not a value past the limit. j stays 7 because "!for j
// 5 1" has no pass and never assigns j. k ends as the last word, b.
TEST_F(InterpreterTest, LoopVariableKeepsTheLastValueItWasGiven)
{
    runScript(QStringLiteral("!for i 1 3\n"
                             "!print {i}\n"
                             "!set j=7\n"
                             "!for j 5 1\n"
                             "!print never\n"
                             "!foreach k a b\n"
                             "!print {k}\n"));

    EXPECT_EQ(valueOf(QStringLiteral("i")), "3");
    EXPECT_EQ(valueOf(QStringLiteral("j")), "7");
    EXPECT_EQ(valueOf(QStringLiteral("k")), "b");
}

// The inner !foreach sits inside the outer !begin block, so each outer pass starts it again from
// its first word.
TEST_F(InterpreterTest, InnerLoopRunsToItsEndOnEveryOuterPass)
{
    runScript(QStringLiteral("!for i 1 2\n"
                             "!begin\n"
                             "!foreach f a b\n"
                             "!print {i}{f}\n"
                             "!end\n"));

    EXPECT_EQ(printed(), "1a\n1b\n2a\n2b\n");
}

// When six digits cannot tell the next value from this one, the loop must not
// count on with the same value for ever.
using StuckLoop = ScriptTest;

TEST_P(StuckLoop, EndsAndSaysSo)
{
    runRow();
}

INSTANTIATE_TEST_SUITE_P(
    Branches, StuckLoop,
    testing::Values(ScriptCase{"BeyondSixDigits", "!for i 999999 1000005\n!print {i}\n!print after\n",
                               "999999\n1e+06\nafter\n",
                               "Loop variable i cannot count on from 1e+06: !for i 1e+06 1000005 \n"},
                    ScriptCase{"TieRoundedBackToTheSameValue", "!for i 123456 123458 0.5\n!print {i}\n!print after\n",
                               "123456\nafter\n",
                               "Loop variable i cannot count on from 123456: !for i 123456 123458 0.5\n"}),
    CaseName());

TEST_F(InterpreterTest, LoopOnTheLastLineSetsNothing)
{
    // The two runs check a loop on the last line with and without a trailing newline. Neither
    // assigns its variable, so the variable store stays empty.
    runScript(QStringLiteral("!print a\n!for i 1 3\n"));
    runScript(QStringLiteral("!foreach f a b"));

    EXPECT_EQ(printed(), "a\n");
    EXPECT_TRUE(interpreter.variables.isEmpty());
}

// messages is the exact expected message text; an empty string means no message at all.
struct BadLoopCase
{
    const char* name;
    QString loopLine;
    QString messages;
};

class BadLoop : public InterpreterTest, public testing::WithParamInterface<BadLoopCase>
{
};

// A rejected loop line does not take the next line as its body, so "!print once" runs as ordinary
// input and no loop variable is set.
TEST_P(BadLoop, LeavesTheNextLineAsOrdinaryInput)
{
    runScript(GetParam().loopLine + QStringLiteral("\n!print once\n!print after\n"));

    EXPECT_EQ(printed(), "once\nafter\n");
    EXPECT_EQ(messages(), GetParam().messages);
    EXPECT_TRUE(interpreter.variables.isEmpty());
}

// A loop variable that starts with a digit, or contains "-", is named in the message, which also
// quotes the raw line with its leading blanks and double spaces. A line with too few words is
// dropped without any message.
INSTANTIATE_TEST_SUITE_P(
    Branches, BadLoop,
    testing::Values(BadLoopCase{"ForVariableStartsWithDigit", "!for 1i 1 3",
                                "Invalid loop variable 1i: !for 1i 1 3\n"},
                    BadLoopCase{"ForeachVariableStartsWithDigit", "!foreach 2x a b",
                                "Invalid loop variable 2x: !foreach 2x a b\n"},
                    BadLoopCase{"RawLineQuoted", "  !for  i-j 1 3", "Invalid loop variable i-j:   !for  i-j 1 3\n"},
                    BadLoopCase{"ForWithTooFewWords", "!for i 1", ""},
                    BadLoopCase{"ForeachWithoutValue", "!foreach f", ""}),
    CaseName());

} // namespace
