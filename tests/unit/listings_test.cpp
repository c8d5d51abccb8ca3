// Listings of variables, input blocks and functions, and the replacement of
// a variable's top instance by a regular expression.

#include "casename.h"
#include "interpreterfixture.h"

namespace {

using Listing = ScriptTest;

// Each ScriptCase row pairs a script with the exact text it must print. Variables are listed as
// name=value followed by a blank. When a variable has more instances, its top value is followed by
// five spaces and the count, as X=2 after two !new lines. Longer names come first, so X1 and XY
// precede X, and %-placeholders in a value print unchanged.
TEST_P(Listing, WritesTheStateToTheOutput)
{
    runRow();
}

// The listing word is matched on its first three letters: status lists the stack as stack does and
// funct lists functions, while va, VAR and x print nothing. In a stack listing, line is the last
// line read and pending counts lines read ahead but not yet run. After !if 1 and !begin the block
// through !end is read (line=5) and two lines wait, the second indented by the nine characters of
// "pending: ". Functions are listed in code-point order (F, f, g), each as its header with
// parameters, its body and a blank line.
INSTANTIATE_TEST_SUITE_P(
    Listings, Listing,
    testing::Values(
        ScriptCase{"SingleInstanceEndsWithABlank", "!set X=1\n!show var\n", "X=1 \n"},
        ScriptCase{"InstanceCount", "!new X=1\n!new X=2\n!show var\n", "X=2     [2 instances!]\n"},
        ScriptCase{"LongerNamesFirst", "!set X=x\n!set XY=xy\n!set X1=x1\n!show var\n", "X1=x1 \nXY=xy \nX=x \n"},
        ScriptCase{"EmptyValue", "!set E=\n!show var\n", "E= \n"},
        ScriptCase{"PlaceholdersInValueStay", "!set P=a%3b%1\n!new Q=%2\n!new Q=%1\n!show variables\n",
                   "P=a%3b%1 \nQ=%1     [2 instances!]\n"},
        ScriptCase{"ListingWordsNeedThreeLetters", "!set X=1\n!show va\n!show VAR\n!show\n!show x\n", ""},
        ScriptCase{"FileBlock", "!print 1\n!print 2\n!show stack\n",
                   "1\n2\nBlock 0: file=script.cmd line=3 pending=0\n"},
        ScriptCase{"AnyWordStartingWithSta", "!show status\n", "Block 0: file=script.cmd line=1 pending=0\n"},
        ScriptCase{"PendingLinesAlignedAfterNineCharacters", "!if 1\n!begin\n!show stack\n!print {x}\n!end\n",
                   "Block 0: file=script.cmd line=5 pending=2\n"
                   "pending: !print {x}\n"
                   "         !end\n"
                   "{x}\n"},
        ScriptCase{"Functions",
                   "!function g\n!begin\n!print g\n!end\n!function f a b\n!print {a}\n!function F\n!print F\n!show funct\n",
                   "function F\n!print F\n\n"
                   "function f a b\n!print {a}\n\n"
                   "function g\n!begin\n!print g\n!end\n\n"},
        ScriptCase{"FunctionsWithFullWord", "!function f\n!print x\n!show functions\n", "function f\n!print x\n\n"}),
    CaseName());

// The included file is the top block and is numbered 0. The including script follows as block 1,
// its line=2 being the !include line. The % in the file name prints as it stands, and b prints
// only once the included file has run.
TEST_F(InterpreterTest, StackListingGoesFromTheTopBlockDown)
{
    writeFile(QStringLiteral("in%3.cmd"), QStringLiteral("!show stack\n"));

    runScript(QStringLiteral("!print a\n!include in%3.cmd\n!print b\n"));

    EXPECT_EQ(printed(), "a\n"
                         "Block 0: file=in%3.cmd line=1 pending=0\n"
                         "Block 1: file=script.cmd line=2 pending=0\n"
                         "b\n");
}

// One !replace case: the script line to run, the value X's top instance must have afterwards, and
// the exact messages printed.
struct ReplaceCase
{
    const char* name;
    QString line;
    QString value;
    QString messages;
};

// Runs each ReplaceCase on the interpreter fixture, checking a variable's value and the messages
// rather than printed text.
class Replacement : public InterpreterTest, public testing::WithParamInterface<ReplaceCase>
{
};

TEST_P(Replacement, RewritesTheTopInstance)
{
    // Variables are stored under their name in braces, while valueOf and !replace take the bare
    // name; every case starts from X = banana.
    interpreter.variables.setValue(QStringLiteral("{X}"), QStringLiteral("banana"));

    runScript(GetParam().line);

    EXPECT_EQ(valueOf(QStringLiteral("X")), GetParam().value);
    EXPECT_EQ(messages(), GetParam().messages);
}

// Worked on banana: with no replacement word each match becomes a blank (b n n ). \1 inserts a
// group, and a reference to an absent group stays literal (<\2>). Only one digit is read, so \10
// is group 1 then 0: the ten groups match all of banana, giving b0. \\1 gives a backslash and the
// group, and \0 is copied as is. Matches do not overlap and inserted text is not searched again,
// while an empty match hits each of the seven positions. A bad expression is reported between
// slashes, %1 included.
INSTANTIATE_TEST_SUITE_P(
    Listings, Replacement,
    testing::Values(ReplaceCase{"BlankWithoutReplacementWord", "!replace X a", "b n n ", ""},
                    ReplaceCase{"GroupReference", "!replace X (an) [\\1]", "b[an][an]a", ""},
                    ReplaceCase{"CaretMatchesOnceAtTheStart", "!replace X ^b B", "Banana", ""},
                    ReplaceCase{"CaretDoesNotMatchLater", "!replace X ^a B", "banana", ""},
                    ReplaceCase{"GreedyQuantifier", "!replace X a.*a o", "bo", ""},
                    ReplaceCase{"EscapeClass", "!replace X [^\\s]n -", "b--a", ""},
                    ReplaceCase{"ReferenceBeyondTheGroupsStays", "!replace X (n) <\\2>", "ba<\\2>a<\\2>a", ""},
                    ReplaceCase{"TwoDigitsAreOneGroupAndADigit", "!replace X (b)(a)(n)(a)(n)(a)(x*)(x*)(x*)(x*) \\10",
                                "b0", ""},
                    ReplaceCase{"BackslashBeforeAReferenceIsCopied", "!replace X (b) \\\\1", "\\banana", ""},
                    ReplaceCase{"BackslashZeroIsCopied", "!replace X (b) \\0", "\\0anana", ""},
                    ReplaceCase{"MatchesDoNotOverlap", "!replace X ana -", "b-na", ""},
                    ReplaceCase{"InsertedTextIsNotSearchedAgain", "!replace X a(n) \\1a", "bnanaa", ""},
                    ReplaceCase{"EmptyMatchesEverywhere", "!replace X x* -", "-b-a-n-a-n-a-", ""},
                    ReplaceCase{"EmptyMatchesWithAGroup", "!replace X (x*) <\\1>", "<>b<>a<>n<>a<>n<>a<>", ""},
                    ReplaceCase{"CaretWithAGroup", "!replace X ^(.) [\\1]", "[b]anana", ""},
                    ReplaceCase{"WordsAfterReplacementIgnored", "!replace X a o junk", "bonono", ""},
                    ReplaceCase{"CaseSensitive", "!replace X A o", "banana", ""},
                    ReplaceCase{"TooFewWords", "!replace X", "banana", ""},
                    ReplaceCase{"InvalidExpression", "!replace X (", "banana", "Invalid regular expression /(/!\n"},
                    ReplaceCase{"PlaceholderInInvalidExpression", "!replace X %1(", "banana",
                                "Invalid regular expression /%1(/!\n"}),
    CaseName());

// No variable is created and the invalid expression ( is not reported, so an absent variable ends
// the command before the expression is checked.
TEST_F(InterpreterTest, ReplaceOnAnAbsentVariableDoesNothingAtAll)
{
    runScript(QStringLiteral("!replace Y a b\n!replace Y (\n"));

    EXPECT_TRUE(interpreter.variables.isEmpty());
    EXPECT_EQ(messages(), "");
}

TEST_F(InterpreterTest, ReplaceChangesOnlyTheTopInstance)
{
    runScript(QStringLiteral("!new X=banana\n!new X=banana\n!replace X a o\n"));

    // value gives the instances top first, so only the later banana becomes bonono.
    EXPECT_EQ(interpreter.variables.value(QStringLiteral("{X}")), QStringList({"bonono", "banana"}));
}

} // namespace
