// Variables: one substitution pass in key order, settings of the form
// name=value, stacks of instances, and the special variables that are only
// written while a script has created them.

#include "casename.h"
#include "interpreterfixture.h"

#include <random>
#include <utility>
#include <vector>

namespace {

using Assignments = std::vector<std::pair<QString, QString>>;

// One substitution case: bare variable names with their values, which the test stores under braced
// keys, then the text and the result it must give.
struct SubstitutionCase
{
    const char* name;
    Assignments variables;
    QString text;
    QString result;
};

class Substitution : public InterpreterTest, public testing::WithParamInterface<SubstitutionCase>
{
};

// Variables that no text here refers to: with them the store is too large for
// searching key by key, and references are found by scanning the text.
void addUnreferencedVariables(VariableStore& variables)
{
    // Keys {q0} to {q9}: no case text and no random fragment contains a q, so none of them ever
    // matches.
    for (int i = 0; i < 10; ++i)
        variables.setValue(QStringLiteral("{q%1}").arg(i), QStringLiteral("unused"));
}

TEST_P(Substitution, ReplacesEachKnownReferenceInOnePass)
{
    // A name a is stored under the key {a}, which is the form a reference takes in the text.
    for (const auto& [name, value] : GetParam().variables)
        interpreter.variables.setValue(QLatin1Char('{') + name + QLatin1Char('}'), value);

    EXPECT_EQ(interpreter.substitute(GetParam().text), GetParam().result);
    // The EmptyStore case is checked only against the empty store.
    if (interpreter.variables.isEmpty())
        return;
    // The same text must give the same result once the store is large enough for references to be
    // found by scanning, so both ways of searching must agree.
    addUnreferencedVariables(interpreter.variables);
    EXPECT_EQ(interpreter.substitute(GetParam().text), GetParam().result) << "among many variables";
}

// Keys are visited in code-unit order, and each replaces over the text as the earlier keys left
// it. In LongerNameComesFirst, {ab} sorts before {a}, so {ab} becomes {a}, which is then replaced
// by 1. In ValueReferringToEarlierKey, {a} was already passed when {b} inserts it, so it stays. In
// JoinedPieceOfAnEarlierKeyStays, {ac} is visited before {b} makes it, so it stays.
INSTANTIATE_TEST_SUITE_P(
    Variables, Substitution,
    testing::Values(
        SubstitutionCase{"ValueReferringToLaterKey", {{"a", "x{b}y"}, {"b", "2"}}, "{a}", "x2y"},
        SubstitutionCase{"ValueReferringToEarlierKey", {{"b", "{a}"}, {"a", "1"}}, "{b}", "{a}"},
        SubstitutionCase{"LongerNameComesFirst", {{"a", "1"}, {"ab", "{a}"}}, "{ab}", "1"},
        SubstitutionCase{"UnknownReferenceStays", {{"a", "1"}}, "{zz} and {a}", "{zz} and 1"},
        SubstitutionCase{"SelfReferenceInsertedOnce", {{"a", "{a}"}}, "{a}", "{a}"},
        SubstitutionCase{"InsertedValueFormsLaterReference", {{"x", "y"}, {"y", "2"}}, "{{x}}", "2"},
        SubstitutionCase{"InsertedValueFormsEarlierReference", {{"x", "a"}, {"a", "2"}}, "{{x}}", "{a}"},
        SubstitutionCase{"EmptyStore", {}, "{a}", "{a}"},
        SubstitutionCase{"EveryOccurrence", {{"a", "1"}}, "{a}{a} {a}", "11 1"},
        SubstitutionCase{"NamesAreCaseSensitive", {{"X", "1"}}, "{x}{X}", "{x}1"},
        SubstitutionCase{"EmptyValue", {{"a", ""}}, "[{a}]", "[]"},
        SubstitutionCase{"ValueInsertedLiterally", {{"a", "%1\\1$0&"}, {"b", "2"}}, "{a}{b}", "%1\\1$0&2"},
        SubstitutionCase{"OtherBracedTextStays", {{"a", "1"}}, "{ a}{1x}{a", "{ a}{1x}{a"},
        SubstitutionCase{"ValueJoinsTheTextOnBothSides", {{"a", "b"}, {"cbd", "OK"}}, "{c{a}d}", "OK"},
        SubstitutionCase{"EmptyValueJoinsTheTextOnBothSides", {{"a", ""}, {"xy", "OK"}}, "{x{a}y}", "OK"},
        SubstitutionCase{"ClosingBraceInValueEndsAPiece", {{"a", "y}"}, {"xy", "OK"}}, "{x{a}", "OK"},
        SubstitutionCase{"OpeningBraceInValueStartsAPiece", {{"a", "{x"}, {"xy", "OK"}}, "{a}y}", "OK"},
        SubstitutionCase{"JoinedPieceOfAnEarlierKeyStays", {{"b", "a"}, {"ac", "no"}}, "{{b}c}", "{ac}"},
        SubstitutionCase{"ChainOfLaterKeys", {{"a", "{b}"}, {"b", "{c}"}, {"c", "3"}}, "{a}", "3"},
        SubstitutionCase{"KeyPresentAndBroughtInByAValue", {{"a", "{b}"}, {"b", "2"}}, "{b}{a}{b}", "222"}),
    CaseName());

// The plain pass, kept as the reference: every key of the store in order, each
// replaced over the text as the keys before it left it.
QString substituteKeyByKey(const VariableStore& variables, QString text)
{
    // Replaces every occurrence of the key with the top instance's value, first() of the stack;
    // QString::replace does not rescan the inserted value, so a self-reference is inserted once.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        text.replace(it.key(), it.value().first());
    return text;
}

// Names the text and every key with its top value, so that a failing random round can be worked
// through by hand.
std::string describe(const VariableStore& variables, const QString& text)
{
    QString description = QStringLiteral("text '%1' with").arg(text);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        description += QStringLiteral(" %1='%2'").arg(it.key(), it.value().first());
    return description.toStdString();
}

// Random stores and texts made of names, braces and pieces of references,
// so that values often join the text beside them into new references.
TEST_F(InterpreterTest, SubstitutionGivesWhatThePassOverEveryKeyGives)
{
    // The fixed seed makes every run draw the same stores and texts, so a failure comes back each
    // time.
    std::mt19937 random(1103);
    const QStringList names = {"a", "b", "c", "ab", "a_", "aB", "A", "Z", "a1", "x", "xy", "y", "by"};
    const QStringList fragments = {"{", "}", "a", "b", "c", "x", "y", "_", "1",
                                   "B", "{a}", "{b", "ab}", "{x", "y}", " ", "{{"};
    // Joins 0 to maxFragments fragments, each chosen by random() modulo the list size; so with 3,
    // a value may be empty.
    const auto randomText = [&](unsigned maxFragments) {
        QString text;
        for (unsigned n = random() % (maxFragments + 1); n > 0; --n)
            text += fragments.at(random() % fragments.size());
        return text;
    };
    // 4000 rounds of ten texts each give forty thousand comparisons against the reference pass.
    for (int round = 0; round < 4000; ++round) {
        interpreter.variables.clear();
        for (const QString& name : names) {
            // Each name is present in roughly half the rounds, with a value of up to three
            // fragments.
            if (random() % 2)
                interpreter.variables.setValue(QLatin1Char('{') + name + QLatin1Char('}'), randomText(3));
        }
        // Odd rounds add the ten unreferenced keys, so both ways of finding references are
        // compared against the reference pass.
        if (round % 2)
            addUnreferencedVariables(interpreter.variables);
        for (int i = 0; i < 10; ++i) {
            const QString text = randomText(10);
            // ASSERT stops the test at the first mismatch, so a single store and text are
            // reported.
            ASSERT_EQ(interpreter.substitute(text), substituteKeyByKey(interpreter.variables, text))
                << describe(interpreter.variables, text);
        }
    }
}

TEST_F(InterpreterTest, KeysAreVisitedInCodeUnitOrder)
{
    for (const char* name : {"b", "a", "ab", "a_", "aB", "a1", "Z", "A"})
        interpreter.variables.setValue(QStringLiteral("{%1}").arg(QLatin1String(name)), QStringLiteral("v"));

    // The order is by UTF-16 code unit: uppercase comes before lowercase and digits come before
    // letters, and the closing brace, 0x7D, sorts after every letter, digit and underscore, so {a}
    // follows every longer key that starts with a.
    EXPECT_EQ(interpreter.variables.keys(),
              QStringList({"{A}", "{Z}", "{a1}", "{aB}", "{a_}", "{ab}", "{a}", "{b}"}));
}

// One assignVariable case: the spec, whether it is accepted, and, when accepted, the bare name and
// the value expected under its braced key.
struct AssignmentCase
{
    const char* name;
    QString spec;
    bool accepted;
    QString variable;
    QString value;
};

class Assignment : public InterpreterTest, public testing::WithParamInterface<AssignmentCase>
{
};

TEST_P(Assignment, CreatesTheVariableOrChangesNothing)
{
    const AssignmentCase& c = GetParam();

    // With false as the second argument, an existing top instance is set rather than a new one
    // pushed.
    EXPECT_EQ(interpreter.assignVariable(c.spec, false), c.accepted);

    if (c.accepted)
        EXPECT_EQ(interpreter.variables.value(QLatin1Char('{') + c.variable + QLatin1Char('}')), QStringList(c.value));
    else
        EXPECT_TRUE(interpreter.variables.isEmpty());
}

// Names are ASCII letters, digits and underscores and do not start with a digit. The value is
// everything after the first equals sign, trimmed at both ends; U+0085 is kept, but the Unicode
// line, paragraph and ideographic space separators and the no-break space are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Variables, Assignment,
    testing::Values(AssignmentCase{"BlanksAroundNameAndValue", "count = 10", true, "count", "10"},
                    AssignmentCase{"WhiteSpaceAtBothEnds", " \t count\t=  10 \t\n", true, "count", "10"},
                    AssignmentCase{"InnerBlanksStay", "msg=hello   world", true, "msg", "hello   world"},
                    AssignmentCase{"LaterEqualsSignsBelongToTheValue", "a=b=c", true, "a", "b=c"},
                    AssignmentCase{"EmptyValue", "x=", true, "x", ""},
                    AssignmentCase{"DigitsAndUnderscores", "a_1B=v", true, "a_1B", "v"},
                    AssignmentCase{"BracesKeptInTheValue", "x={y}", true, "x", "{y}"},
                    AssignmentCase{"NextLineCharacterStaysInTheValue", QStringLiteral("v=a\u0085"), true, "v",
                                   QStringLiteral("a\u0085")},
                    AssignmentCase{"UnicodeSeparatorsAreStripped", QStringLiteral("\u2028v\u3000=\u00a0a\u2029"),
                                   true, "v", "a"},
                    AssignmentCase{"EmptyName", "=5", false, "", ""},
                    AssignmentCase{"NoEqualsSign", "x", false, "", ""},
                    AssignmentCase{"EmptyText", "", false, "", ""},
                    AssignmentCase{"LeadingDigit", "1x=5", false, "", ""},
                    AssignmentCase{"BlankInName", "my var=5", false, "", ""},
                    AssignmentCase{"HyphenInName", "x-y=5", false, "", ""},
                    AssignmentCase{"LetterOutsideAsciiRange", "\u00e4=1", false, "", ""}),
    CaseName());

TEST_F(InterpreterTest, NewInstanceIsPushedAndSetChangesOnlyTheTop)
{
    // x=1 makes the stack [1]; x=2 with true pushes, giving [2, 1]; x=3 without it overwrites the
    // top, giving [3, 1], listed top first.
    interpreter.assignVariable(QStringLiteral("x=1"), false);
    interpreter.assignVariable(QStringLiteral("x=2"), true);
    interpreter.assignVariable(QStringLiteral("x=3"), false);

    EXPECT_EQ(interpreter.variables.value(QStringLiteral("{x}")), QStringList({"3", "1"}));
}

TEST_F(InterpreterTest, InstancesComeBackOneDeleteAtATime)
{
    // set and new give [2, 1] and the second set gives [3, 1], so the script prints 3. The first
    // delete leaves [1], which prints 1. The second removes the variable, so {x} stays as text.
    // The third finds nothing and changes nothing.
    runScript(QStringLiteral("!set x=1\n"
                             "!new x=2\n"
                             "!set x=3\n"
                             "!print {x}\n"
                             "!delete x\n"
                             "!print {x}\n"
                             "!delete x\n"
                             "!print {x}\n"
                             "!delete x\n"
                             "!print {x}\n"));

    EXPECT_EQ(printed(), "3\n1\n{x}\n{x}\n");
    EXPECT_TRUE(interpreter.variables.isEmpty());
}

TEST_F(InterpreterTest, DeleteVariableStripsTheNameButTakesItLiterally)
{
    interpreter.variables.newInstance(QStringLiteral("{x}"), QStringLiteral("old"));
    interpreter.variables.newInstance(QStringLiteral("{x}"), QStringLiteral("new"));

    // Given with its braces, the name is not found; blanks around the bare name are trimmed, and a
    // successful call pops only the top instance, leaving old.
    EXPECT_FALSE(interpreter.deleteVariable(QStringLiteral("{x}")));
    EXPECT_TRUE(interpreter.deleteVariable(QStringLiteral(" \tx ")));
    EXPECT_EQ(interpreter.variables.value(QStringLiteral("{x}")), QStringList({"old"}));
    // A name that no variable has gives false.
    EXPECT_FALSE(interpreter.deleteVariable(QStringLiteral("y")));
}

TEST_F(InterpreterTest, SpecialVariablesAreNotCreated)
{
    // Neither running the script nor calling a function creates FILENAME or LINENUMBER, so
    // references to them stay as text.
    runScript(QStringLiteral("!print {LINENUMBER}{FILENAME}\n!function f\n!print in f\n!call f\n"));

    EXPECT_EQ(printed(), "{LINENUMBER}{FILENAME}\nin f\n");
    EXPECT_TRUE(interpreter.variables.isEmpty());
}

TEST_F(InterpreterTest, SpecialVariablesFollowTheBlocksOnceTheyExist)
{
    writeFile(QStringLiteral("script.cmd"), QStringLiteral("!print {FILENAME} {LINENUMBER}\n"
                                                           "!function f\n"
                                                           "!print [{FILENAME}] {LINENUMBER}\n"
                                                           "!call f\n"
                                                           "!print [{FILENAME}] {LINENUMBER}\n"));

    // FILENAME= and LINENUMBER= create both special variables empty before the script runs.
    // LineNumber=x differs in case, so it is an ordinary variable, and the run leaves its value as
    // x.
    run({"FILENAME=", "LINENUMBER=", "LineNumber=x", "script.cmd"});

    // A call's block is unnamed and resets the count; leaving it changes
    // neither variable until the file reads its next line.
    EXPECT_EQ(printed(), "script.cmd 1\n[] 0\n[] 5\n");
    EXPECT_EQ(valueOf(QStringLiteral("LineNumber")), "x");
}

TEST_F(InterpreterTest, LineNumberCountsTheLineReadAheadForElse)
{
    // Creating LINENUMBER, even empty, is what makes the interpreter write it.
    interpreter.variables.setValue(QStringLiteral("{LINENUMBER}"), QString());

    runScript(QStringLiteral("!if 1\n!print {LINENUMBER}\n!print next\n"));

    EXPECT_EQ(printed(), "3\nnext\n");
}

TEST_F(InterpreterTest, OnlyTheTopInstanceOfASpecialVariableIsWritten)
{
    // Two instances: the lower one holds saved and the top one is empty.
    interpreter.variables.newInstance(QStringLiteral("{LINENUMBER}"), QStringLiteral("saved"));
    interpreter.variables.newInstance(QStringLiteral("{LINENUMBER}"), QString());

    runScript(QStringLiteral("!print a\n!print b\n"));

    // After the two lines the top holds 2 and the lower instance is left as saved.
    EXPECT_EQ(interpreter.variables.value(QStringLiteral("{LINENUMBER}")), QStringList({"2", "saved"}));
}

} // namespace
