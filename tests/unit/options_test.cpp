// The option words of the command line: letters read one by one, options
// that take the next word, the words that remain, and the errors with their
// statuses.

#include "casename.h"
#include "qtprinters.h"
#include "runsettings.h"
#include "scratchdirectory.h"
#include "standardstreams.h"

#include "session/options.h"
#include "session/usage.h"

#include "common/output.h"
#include "common/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Everything the option words can change, so that a case states only what
// differs from a run without options.
struct Settings
{
    // Defaults of a run with no option words; each SettingsCase lambda changes only what its case
    // expects to differ.
    int debugLevel = 0;
    bool verbose = false;
    bool interactive = false;
    // True until an -e letter clears it.
    bool stopOnError = true;
    bool quitWhenDone = false;
    bool launchServer = false;
    // Unsigned, so -p -1 wraps to 4294967295 and 70000 is kept with no range check.
    quint32 serverPort = 0;
    QString serverHost = QStringLiteral("localhost");
    // 10 with no launch letter; each l, and -L, adds 5000, giving 5010 after one and 10010 after
    // two.
    int timeBudget = 10;
    QString serverProgram;
    // A null and an empty QString compare equal, so this flag is what tells -L "" apart from no -L
    // at all.
    bool serverProgramNamed = false;
    // The words left once the options end, in their order.
    QStringList words;
    bool helpRequested = false;

    // Takes the globals the options set together with the fields readOptions returns in Options,
    // so one comparison covers both.
    static Settings after(const Options& options)
    {
        Settings s;
        s.debugLevel = ::debugLevel;
        s.verbose = ::verbose;
        s.interactive = ::interactive;
        s.stopOnError = ::stopOnError;
        s.quitWhenDone = ::quitWhenDone;
        s.launchServer = ::launchServer;
        s.serverPort = ::serverPort;
        s.serverHost = ::serverHost;
        s.timeBudget = options.timeBudget;
        s.serverProgram = options.serverProgram;
        // isNull rather than isEmpty: an empty name given after -L still counts as named.
        s.serverProgramNamed = !options.serverProgram.isNull();
        s.words = options.words;
        s.helpRequested = options.helpRequested;
        return s;
    }

    // Field by field, so EXPECT_EQ can compare an expected snapshot with the one read.
    bool operator==(const Settings& o) const
    {
        return debugLevel == o.debugLevel && verbose == o.verbose && interactive == o.interactive
            && stopOnError == o.stopOnError && quitWhenDone == o.quitWhenDone && launchServer == o.launchServer
            && serverPort == o.serverPort && serverHost == o.serverHost && timeBudget == o.timeBudget
            && serverProgram == o.serverProgram && serverProgramNamed == o.serverProgramNamed && words == o.words
            && helpRequested == o.helpRequested;
    }
};

// Lets gtest print a Settings on failure; an unnamed program shows as null and a named one in
// quotes, so an empty name stays visible.
void PrintTo(const Settings& s, std::ostream* os)
{
    *os << "{debugLevel=" << s.debugLevel << " verbose=" << s.verbose << " interactive=" << s.interactive
        << " stopOnError=" << s.stopOnError << " quitWhenDone=" << s.quitWhenDone << " launchServer=" << s.launchServer
        << " serverPort=" << s.serverPort << " serverHost=" << s.serverHost.toStdString()
        << " timeBudget=" << s.timeBudget << " serverProgram="
        << (s.serverProgramNamed ? '"' + s.serverProgram.toStdString() + '"' : std::string("null"))
        << " words=[" << s.words.join(QLatin1Char(',')).toStdString() << "] help=" << s.helpRequested << "}";
}

class OptionsTest : public testing::Test
{
protected:
    // Settings::after reads globals that outlive a test, so each test first puts them back to the
    // run's defaults.
    OptionsTest() { resetRunSettings(); }

    Options read(const QStringList& args) { return readOptions(args); }

    // Made the current directory, so relative -o names land in it and scratch.read finds them.
    ScratchDirectory scratch{ScratchDirectory::Use::AsCurrentDirectory};
    // Declared after the directory, so gone before it: the output leaves an
    // -o file there first.
    CapturedStreams streams;
};

struct SettingsCase
{
    const char* name;
    QStringList args;
    // Applied to a default Settings to build the expected one.
    std::function<void(Settings&)> expect;
};

class OptionSettings : public OptionsTest, public testing::WithParamInterface<SettingsCase>
{
};

TEST_P(OptionSettings, AreSetLetterByLetter)
{
    Settings expected;
    GetParam().expect(expected);

    const Options options = read(GetParam().args);

    // On failure the reader's message is shown alongside the status.
    EXPECT_EQ(options.errorStatus, 0) << options.errorMessage.toStdString();
    EXPECT_EQ(Settings::after(options), expected);
}

// -dd -d counts three d letters. -pv takes 8000 from the next word yet still reads v from its own
// word, and a word after -s is the host even if it looks like an option. A lone hyphen is skipped.
// The first word that is not an option, a setting like x=1 included, ends the options, and it and
// all after it stay as words. -h stops the reading, so the d after it and the invalid -x are never
// seen.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, OptionSettings,
    testing::Values(
        SettingsCase{"NoWords", {}, [](Settings&) {}},
        SettingsCase{"LettersInOneWord", {"-vq"}, [](Settings& s) { s.verbose = s.quitWhenDone = true; }},
        SettingsCase{"DebugLevelPerLetter", {"-dd", "-d"}, [](Settings& s) { s.debugLevel = 3; }},
        SettingsCase{"ContinueAfterErrors", {"-e"}, [](Settings& s) { s.stopOnError = false; }},
        SettingsCase{"Interactive", {"-i"}, [](Settings& s) { s.interactive = true; }},
        SettingsCase{"Launch", {"-l"}, [](Settings& s) { s.launchServer = true; s.timeBudget = 5010; }},
        SettingsCase{"BudgetPerLaunchLetter", {"-ll"}, [](Settings& s) { s.launchServer = true; s.timeBudget = 10010; }},
        SettingsCase{"ProgramName", {"-L", "prog"},
                     [](Settings& s) {
                         s.launchServer = s.serverProgramNamed = true;
                         s.serverProgram = QStringLiteral("prog");
                         s.timeBudget = 5010;
                     }},
        SettingsCase{"EmptyProgramNameKept", {"-L", ""},
                     [](Settings& s) {
                         // -L "" leaves an empty but non-null name, which QLatin1String("")
                         // matches.
                         s.launchServer = s.serverProgramNamed = true;
                         s.serverProgram = QLatin1String("");
                         s.timeBudget = 5010;
                     }},
        SettingsCase{"ArgumentFromTheNextWordLettersGoOn", {"-pv", "8000", "a.cmd"},
                     [](Settings& s) {
                         s.serverPort = 8000;
                         s.verbose = true;
                         s.words = QStringList({"a.cmd"});
                     }},
        SettingsCase{"ArgumentLooksLikeAnOption", {"-s", "-p"}, [](Settings& s) { s.serverHost = QStringLiteral("-p"); }},
        SettingsCase{"LastHostWins", {"-s", "a", "-s", "b"}, [](Settings& s) { s.serverHost = QStringLiteral("b"); }},
        SettingsCase{"PortZero", {"-p", "0"}, [](Settings&) {}},
        SettingsCase{"PortWithoutRangeCheck", {"-p", "70000"}, [](Settings& s) { s.serverPort = 70000; }},
        SettingsCase{"NegativePort", {"-p", "-1"}, [](Settings& s) { s.serverPort = 4294967295u; }},
        SettingsCase{"LoneHyphenSkipped", {"-", "a.cmd"}, [](Settings& s) { s.words = QStringList({"a.cmd"}); }},
        SettingsCase{"FirstOtherWordEndsTheOptions", {"a.cmd", "-v", "-"},
                     [](Settings& s) { s.words = QStringList({"a.cmd", "-v", "-"}); }},
        SettingsCase{"SettingWordEndsTheOptions", {"-v", "x=1"},
                     [](Settings& s) {
                         s.verbose = true;
                         s.words = QStringList({"x=1"});
                     }},
        SettingsCase{"HelpStopsTheReading", {"-v", "-hd", "-x"},
                     [](Settings& s) { s.verbose = s.helpRequested = true; }}),
    CaseName());

// usageFollows: the expected message is followed by the usage text, as happens for an invalid
// letter.
struct ErrorCase
{
    const char* name;
    QStringList args;
    int status;
    QString message;
    bool usageFollows;
};

class OptionErrors : public OptionsTest, public testing::WithParamInterface<ErrorCase>
{
};

TEST_P(OptionErrors, EndTheReadingWithTheirStatus)
{
    const ErrorCase& c = GetParam();

    const Options options = read(c.args);

    // Each kind of error has its own status: 1 host, 2 port, 3 program, 4 output file missing, 5
    // bad output file, 6 bad port, 9 bad letter.
    EXPECT_EQ(options.errorStatus, c.status);
    EXPECT_EQ(options.errorMessage, c.usageFollows ? c.message + usageText() : c.message);
    // Even where -h comes after the error, as in InvalidBeforeHelp, the reading has already
    // stopped.
    EXPECT_FALSE(options.helpRequested);
}

// In -p8000 the letter p takes the next word, so a.cmd is the port and the error comes before 8 is
// read as a letter. -- fails on its second hyphen read as a letter. 80x fails whole rather than
// giving 80, and an empty -o name shares status 5 with a missing directory.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, OptionErrors,
    testing::Values(ErrorCase{"HostMissing", {"-s"}, 1, "Missing argument: host name!", false},
                    ErrorCase{"PortMissing", {"-p"}, 2, "Missing argument: TCP port!", false},
                    ErrorCase{"ProgramMissing", {"-v", "-L"}, 3, "Missing argument: program name!", false},
                    ErrorCase{"OutputFileMissing", {"-o"}, 4, "Missing argument: output file name!", false},
                    ErrorCase{"OutputIntoMissingDirectory", {"-o", "missing/out.txt"}, 5, "Invalid output file name!",
                              false},
                    ErrorCase{"EmptyOutputFileName", {"-o", ""}, 5, "Invalid output file name!", false},
                    ErrorCase{"PortTakesTheNextWord", {"-p8000", "a.cmd"}, 6, "Invalid TCP port a.cmd!", false},
                    ErrorCase{"PortWithTrailingLetters", {"-p", "80x"}, 6, "Invalid TCP port 80x!", false},
                    ErrorCase{"PlaceholderInPort", {"-p", "%1"}, 6, "Invalid TCP port %1!", false},
                    ErrorCase{"DoubleHyphen", {"--"}, 9, "Invalid option -!\n\n", true},
                    ErrorCase{"InvalidBeforeHelp", {"-x", "-h"}, 9, "Invalid option x!\n\n", true},
                    ErrorCase{"FirstErrorWins", {"-vx", "-s"}, 9, "Invalid option x!\n\n", true},
                    ErrorCase{"LettersAreCaseSensitive", {"-V"}, 9, "Invalid option V!\n\n", true}),
    CaseName());

TEST_F(OptionsTest, NothingAfterTheFirstErrorIsRead)
{
    read({"-x", "-v", "a.cmd"});

    // The reading stops at -x, so the later -v never sets verbose.
    EXPECT_FALSE(verbose);
}

TEST_F(OptionsTest, OutputFileCanBeNamedLikeAnOption)
{
    // After -o the next word is the file name even when it starts with a hyphen.
    const Options options = read({"-o", "-v"});

    EXPECT_EQ(options.errorStatus, 0);
    EXPECT_FALSE(verbose);
    writeOutput(QStringLiteral("text"), true);
    EXPECT_EQ(scratch.read(QStringLiteral("-v")), "text");
}

TEST_F(OptionsTest, HelpAfterOutputFileWritesIntoIt)
{
    // The file is already open when -h stops the reading, so later output goes into it.
    const Options options = read({"-o", "out.txt", "-h"});

    EXPECT_TRUE(options.helpRequested);
    writeOutput(QStringLiteral("text"), true);
    EXPECT_EQ(scratch.read(QStringLiteral("out.txt")), "text");
}

TEST_F(OptionsTest, HelpBeforeOutputFileLeavesTheFileAlone)
{
    scratch.write(QStringLiteral("out.txt"), "kept");

    // -h stops the reading before -o, so the file is neither opened nor emptied and the output
    // stays on the captured stream.
    const Options options = read({"-h", "-o", "out.txt"});

    EXPECT_TRUE(options.helpRequested);
    writeOutput(QStringLiteral("text"), true);
    EXPECT_EQ(streams.output(), "text");
    EXPECT_EQ(scratch.read(QStringLiteral("out.txt")), "kept");
}

TEST_F(OptionsTest, LastOutputFileGetsTheOutputAndTheFirstIsEmptied)
{
    scratch.write(QStringLiteral("first.txt"), "old");

    // Each -o opens its file and empties it, and the last one opened takes the output.
    read({"-o", "first.txt", "-o", "second.txt"});
    writeOutput(QStringLiteral("text"), true);

    EXPECT_EQ(scratch.read(QStringLiteral("first.txt")), "");
    EXPECT_EQ(scratch.read(QStringLiteral("second.txt")), "text");
}

TEST_F(OptionsTest, OutputFileThatCannotBeOpenedLeavesTheOutputWhereItWas)
{
    // A failed open (status 5) leaves the earlier output in place, here the captured standard
    // output.
    read({"-o", "missing/out.txt"});

    writeOutput(QStringLiteral("text"), true);
    EXPECT_EQ(streams.output(), "text");
}

} // namespace
