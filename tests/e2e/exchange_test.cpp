// The exchange with the server: which status line releases which command,
// what holds a command back after a failure, how reply lines become output,
// the variables OUTPUT and NOECHO, and the bytes of the commands sent.

#include "casename.h"
#include "dravrun.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace e2e;
using namespace std::string_literals;

namespace {

// A run that goes wrong here tends to hang rather than crash: report it soon.
constexpr int runTimeoutMs = 20000;

// A server that hears no command closes the connection by ending itself, a
// while after drav has connected to it.
const QStringList closingLater{"--exit-after", "2500"};

// The server greets with this many status lines, all in one read.
QString greetingOf(int statusLines)
{
    QString greeting;
    for (int i = 0; i < statusLines; ++i)
        greeting += QStringLiteral("OK\\r\\n");
    return greeting;
}

struct ExchangeCase
{
    const char* name;
    QStringList serverOptions;
    QStringList words;                      // drav's words before the command file
    QByteArray commandFile;
    std::vector<std::string> commandsReceived;
    std::string output;
};

void PrintTo(const ExchangeCase& exchange, std::ostream* stream)
{
    *stream << exchange.name;
}

class Exchange : public testing::TestWithParam<ExchangeCase>
{
};

TEST_P(Exchange, SendsTheExpectedCommandsAndWritesTheirOutput)
{
    const ExchangeCase& exchange = GetParam();
    TestServerProcess server(exchange.serverOptions);
    const ScratchDirectory directory;
    DravRun run;
    run.arguments = QStringList{"-p", server.portText()} + exchange.words
                    + QStringList{directory.write("commands", exchange.commandFile)};
    run.timeoutMs = runTimeoutMs;
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, exchange.output);
    EXPECT_EQ(result.standardError, "");
    // A command sent just before the run ended may still be on its way.
    server.waitForCommands(exchange.commandsReceived.size());
    EXPECT_EQ(server.receivedCommands(), exchange.commandsReceived);
}

INSTANTIATE_TEST_SUITE_P(
    StatusLines, Exchange,
    testing::Values(
        ExchangeCase{"NothingIsSentBeforeTheGreeting",
                     QStringList{"--greeting-raw", ""} + closingLater, {}, "echo a\n", {}, ""},
        ExchangeCase{"NextCommandWaitsForTheStatusLine", {}, {}, "close\necho b\n", {"close"}, ""},
        // The pause ends before the connection is open: the command waits
        // for the greeting.
        ExchangeCase{"CommandAfterAPauseAtTheStartWaitsForTheGreeting", {}, {}, "!wait 0\necho a\necho b\n",
                     {"echo a", "echo b"}, "a\nb\n"},
        // Here the connection is open when the pause ends, but the greeting
        // has not come: the command waits for it all the same, so that it
        // does not take the greeting for its reply.
        ExchangeCase{"CommandAfterAPauseWaitsForALateGreeting", {"--greeting-delay", "1000"}, {},
                     "!wait 0.2\necho a\necho b\n", {"echo a", "echo b"}, "a\nb\n"},
        ExchangeCase{"ClientCommandsOnlyEndTheRunAtTheGreeting",
                     {"--greeting-raw", "hello\\r\\nOK\\r\\n"}, {}, "!print printed\n", {}, "printed\nhello\n"},
        // Both "fail" and "close" leave on the two status lines of one read:
        // a "close" sent after the failure would be held back.
        ExchangeCase{"TwoStatusLinesInOneReadSendTwoCommands", {}, {}, "raw OK\\r\\nOK\\r\\n\nfail\nclose\n",
                     {"raw OK\\r\\nOK\\r\\n", "fail", "close"}, ""},
        // The greeting sends all three commands. The first reply is a status
        // line that finds nothing left to send, then an output line and an
        // unfinished one, which the delayed "OK" of "sleep" completes; the
        // last reply then ends the run.
        ExchangeCase{"OutputAfterTheLastStatusLineOfAReadKeepsTheRunGoing",
                     {"--greeting-raw", greetingOf(3)}, {},
                     "raw OK\\r\\nextra\\r\\npart\nsleep 300\nraw late\\r\\nOK\\r\\n\n",
                     {"raw OK\\r\\nextra\\r\\npart", "sleep 300", "raw late\\r\\nOK\\r\\n"}, "extra\npartOK\nlate\n"}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Failures, Exchange,
    testing::Values(
        // The greeting sends the first four commands; the failure of the first
        // holds "echo held" back, while the replies to the others still come
        // in and are written, until the server closes the connection.
        ExchangeCase{"NegativeReplyHoldsTheNextCommandBackUntilTheServerCloses",
                     {"--greeting-raw", greetingOf(4)}, {}, "fail\nsleep 300\nraw late\\r\\n\nclose\necho held\n",
                     {"fail", "sleep 300", "raw late\\r\\n", "close"}, "late\n"},
        ExchangeCase{"GoOnAfterErrorsSendsTheNextCommand", {}, {"-e"}, "fail oops\necho b\n", {"fail oops", "echo b"},
                     "oops\nb\n"},
        ExchangeCase{"IferrorReleasesTheNextCommand", {}, {}, "fail oops\n!iferror\n!print caught\necho b\n",
                     {"fail oops", "echo b"}, "oops\ncaught\nb\n"},
        ExchangeCase{"NegativeReplyToTheLastCommandEndsTheRun", {}, {}, "echo a\nfail\n", {"echo a", "fail"}, "a\n"},
        ExchangeCase{"NegativeGreetingHoldsTheFirstCommandBack",
                     QStringList{"--greeting", "KO"} + closingLater, {}, "echo a\n", {}, ""},
        ExchangeCase{"NegativeGreetingWithGoOnAfterErrors", {"--greeting", "KO"}, {"-e"}, "echo a\n", {"echo a"},
                     "a\n"}),
    CaseName());

ExchangeCase replyCase(const char* name, const char* escapedReply, const std::string& output)
{
    const std::string command = "raw "s + escapedReply;
    return ExchangeCase{name, {}, {}, QByteArray::fromStdString(command + "\n"), {command}, output};
}

INSTANTIATE_TEST_SUITE_P(
    ReplyLines, Exchange,
    testing::Values(replyCase("StatusWordInSmallLettersIsOutput", "ok\\r\\nOK\\r\\n", "ok\n"),
                    replyCase("StatusWithABlankIsOutput", "OK \\r\\n KO\\r\\nOK\\r\\n", "OK \n KO\n"),
                    replyCase("EmptyLineIsOutput", "\\r\\nOK\\r\\n", "\n"),
                    replyCase("BareLineFeedIsWrittenAsTwoLineEnds", "\\nOK\\r\\n", "\n\n"),
                    replyCase("BareLineFeedEndLosesTheLastCharacter", "abc\\nOK\\r\\n", "ab\n"),
                    replyCase("StatusWordWithABareLineFeedIsTheOutputO", "OK\\nOK\\r\\n", "O\n"),
                    replyCase("OneCharacterWithABareLineFeedIsAnEmptyLine", "x\\nOK\\r\\n", "\n"),
                    replyCase("CarriageReturnInsideALineStays", "a\\rb\\r\\nOK\\r\\n", "a\rb\n")),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Variables, Exchange,
    testing::Values(
        ExchangeCase{"OutputHoldsTheLastOutputLineOfTheLastCommandThatHadOne", {}, {},
                     "!new OUTPUT=none\n!print {OUTPUT}\necho first\n!print {OUTPUT}\nlines 3 x\n!print {OUTPUT}\n"
                     "noop\n!print {OUTPUT}\necho {OUTPUT}\n",
                     {"echo first", "lines 3 x", "noop", "echo x 3"},
                     "none\nfirst\nfirst\nx 1\nx 2\nx 3\nx 3\nx 3\nx 3\n"},
        // The command is read before the connection opens and expanded when
        // the greeting's status line sends it, after its output line.
        ExchangeCase{"CommandIsExpandedWhenSent", {"--greeting-raw", "hello\\r\\nOK\\r\\n"}, {},
                     "!new OUTPUT=before\necho {OUTPUT}\n", {"echo hello"}, "hello\nhello\n"},
        ExchangeCase{"UnknownReferencesAndBracesGoOutUnchanged", {}, {"x=1"}, "echo {x} {y} {\n",
                     {"echo 1 {y} {"}, "1 {y} {\n"},
        ExchangeCase{"BracesGoOutUnchangedWhileNoVariableExists", {}, {}, "echo {x} {\n", {"echo {x} {"},
                     "{x} {\n"},
        ExchangeCase{"NoechoSuppressesOutputLinesButNotOutput", {}, {},
                     "!new OUTPUT=\n!set NOECHO=\necho hidden\n!print got {OUTPUT}\n!delete NOECHO\necho shown\n",
                     {"echo hidden", "echo shown"}, "got hidden\nshown\n"},
        ExchangeCase{"NoechoFromTheCommandLineActsFromTheStart", {}, {"NOECHO=0"}, "echo hidden\n!print printed\n",
                     {"echo hidden"}, "printed\n"}),
    CaseName());

// ------------------------------------------------------------- destinations

struct Destination
{
    const char* name;
    bool outputFile;
};

void PrintTo(const Destination& destination, std::ostream* stream)
{
    *stream << destination.name;
}

class OutputDestination : public testing::TestWithParam<Destination>
{
protected:
    DravRun runWith(const QByteArray& commands) const
    {
        DravRun run;
        run.arguments = QStringList{"-p", server.portText()};
        if (GetParam().outputFile)
            run.arguments += QStringList{"-o", "out.txt"};
        run.arguments += directory.write("commands", commands);
        run.workingDirectory = directory.path();
        return run;
    }

    // What went to the chosen destination; the other one must stay empty.
    std::string destinationText(const RunResult& result) const
    {
        if (!GetParam().outputFile)
            return result.standardOutput;
        EXPECT_EQ(result.standardOutput, "");
        return directory.read("out.txt");
    }

    TestServerProcess server;
    const ScratchDirectory directory;
};

TEST_P(OutputDestination, GetsEachOutputLineExactly)
{
    const RunResult result = runDrav(runWith("echo  first  \nlines 2\n!print printed\necho\n"));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(destinationText(result), " first\nline 1\nline 2\nprinted\n\n");
    EXPECT_EQ(result.standardError, "");
}

// The run is killed in its long pause: only what was flushed line by line
// has reached the destination.
TEST_P(OutputDestination, HasEachLineBeforeTheRunEnds)
{
    DravRun run = runWith("echo first\n!print printed\nlines 2\n!wait 600\n");
    run.timeoutMs = 4000;
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.timedOut) << result.summary();
    EXPECT_EQ(destinationText(result), "first\nprinted\nline 1\nline 2\n");
}

// Both destinations get the bytes of the locale's encoding: in the C locale
// every byte of a server line passes unchanged.
TEST_P(OutputDestination, GetsTheLocaleBytes)
{
    struct LocaleCase
    {
        const char* locale;
        QByteArray commandFile;
        std::string output;
    };
    for (const LocaleCase& c : {LocaleCase{"C", "raw caf\\xE9\\r\\nOK\\r\\n\n!print \xE9t\xE9\n", "caf\xE9\n\xE9t\xE9\n"},
                                LocaleCase{"C.UTF-8", "raw caf\\xE9\\r\\nOK\\r\\n\n!print \xC3\xA9t\xC3\xA9\n",
                                           "caf\xC3\xA9\n\xC3\xA9t\xC3\xA9\n"}}) {
        DravRun run = runWith(c.commandFile);
        run.environment = QStringList{QStringLiteral("LC_ALL=") + c.locale};
        const RunResult result = runDrav(run);

        ASSERT_TRUE(result.finished()) << result.summary();
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(destinationText(result), c.output) << c.locale;
    }
}

INSTANTIATE_TEST_SUITE_P(Output, OutputDestination,
                         testing::Values(Destination{"StandardOutput", false}, Destination{"OutputFile", true}),
                         CaseName());

// -------------------------------------------------------------------- bytes

struct BytesCase
{
    const char* name;
    const char* locale;
    std::string commandFile;
    std::string bytesReceived;
    std::string output;
};

void PrintTo(const BytesCase& bytes, std::ostream* stream)
{
    *stream << bytes.name;
}

// Equality of texts that may be megabytes long: a mismatch names the sizes
// and the first differing position instead of printing both.
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const auto around = [at](const std::string& text) { return testing::PrintToString(text.substr(at, 40)); };
    return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << "; first difference at " << at << ": " << around(actual) << " instead of "
                                       << around(expected);
}

std::string digits(std::size_t length)
{
    std::string text(length, '0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('0' + i % 10);
    return text;
}

// Letters that vary along the line, so that a lost or repeated piece shows.
std::string letters(std::size_t length)
{
    std::string text(length, 'a');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + (i / 7 + i) % 26);
    return text;
}

std::vector<BytesCase> bytesCases()
{
    const std::string longArgument = letters(3000000);
    return {
        BytesCase{"CommandsAreStrippedAndSentAsLatin1", "C.UTF-8",
                  "  echo  padded \t\necho café ñ €\n{none}\n!set e=\n{e}  {e}\n",
                  "echo  padded\r\necho caf\xE9 \xF1 ?\r\n{none}\r\n\r\n", " padded\ncafé ñ ?\n"},
        BytesCase{"NulAndBinaryBytesPassUnchanged", "C",
                  "echo a\0b\x01\x7F\x80\xFF c\nraw x\\x00y\\xFE\\r\\nOK\\r\\n\n"s,
                  "echo a\0b\x01\x7F\x80\xFF c\r\nraw x\\x00y\\xFE\\r\\nOK\\r\\n\r\n"s,
                  "a\0b\x01\x7F\x80\xFF c\nx\0y\xFE\n"s},
        // 0x85 (NEL in Latin-1) is no white space: nothing strips it.
        BytesCase{"NextLineCharacterIsNotWhiteSpace", "C", "echo A\x85\n!set v=a\x85\necho {v}\n!print x\x85\n",
                  "echo A\x85\r\necho a\x85\r\n", "A\x85\na\x85\nx\x85\n"},
        BytesCase{"LongCommandLineArrivesWhole", "C", "echo " + longArgument + "\n", "echo " + longArgument + "\r\n",
                  longArgument + "\n"},
        BytesCase{"LongReplyLineArrivesWhole", "C", "long 5000000\n", "long 5000000\r\n", digits(5000000) + "\n"},
    };
}

class CommandBytes : public testing::TestWithParam<BytesCase>
{
};

TEST_P(CommandBytes, ReachTheServerAndComeBackUnchanged)
{
    const BytesCase& bytes = GetParam();
    TestServerProcess server;
    const ScratchDirectory directory;
    DravRun run;
    const QString commandFile = directory.write("commands", QByteArray::fromStdString(bytes.commandFile));
    run.arguments = QStringList{"-p", server.portText(), commandFile};
    run.environment = QStringList{QStringLiteral("LC_ALL=") + bytes.locale};
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(sameBytes(server.receivedBytes(), bytes.bytesReceived));
    EXPECT_TRUE(sameBytes(result.standardOutput, bytes.output));
}

INSTANTIATE_TEST_SUITE_P(Exchange, CommandBytes, testing::ValuesIn(bytesCases()),
                         CaseName());

// ---------------------------------------------------------- negative replies

struct NegativeReplyCase
{
    const char* name;
    QStringList words;                          // after "-d -e -p <port>"
    std::vector<std::pair<QString, QByteArray>> files;
    QByteArray standardInput;
    std::string messages;
};

void PrintTo(const NegativeReplyCase& negative, std::ostream* stream)
{
    *stream << negative.name;
}

class NegativeReplyNote : public testing::TestWithParam<NegativeReplyCase>
{
};

TEST_P(NegativeReplyNote, NamesTheLineAndFileOnTopOfTheInput)
{
    const NegativeReplyCase& negative = GetParam();
    TestServerProcess server;
    const ScratchDirectory directory;
    for (const auto& [name, text] : negative.files)
        directory.write(name, text);
    DravRun run;
    run.arguments = QStringList{"-d", "-e", "-p", server.portText()} + negative.words;
    run.standardInput = negative.standardInput;
    run.workingDirectory = directory.path();
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, negative.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, NegativeReplyNote,
    testing::Values(
        NegativeReplyCase{"LastLineOfAFile", {"main.cmd"}, {{"main.cmd", "echo a\n\n# note\nfail\n"}}, {},
                          "Negative server response at line 4 of file main.cmd!\n"},
        NegativeReplyCase{"IncludedFile", {"main.cmd"},
                          {{"main.cmd", "!include inc.cmd\necho after\n"}, {"inc.cmd", "echo a\nfail\n"}}, {},
                          "Negative server response at line 2 of file inc.cmd!\n"},
        // A lone "-" among the options is skipped: the setting before it ends them.
        NegativeReplyCase{"StandardInput", {"x=1", "-"}, {}, "echo a\nfail\necho b\n",
                          "Negative server response at line 2 of file -!\n"},
        NegativeReplyCase{"FunctionCall", {"main.cmd"}, {{"main.cmd", "!function f\nfail\n!call f\n"}}, {},
                          "Function f defined (2 lines).\nNegative server response at line 0 of file !\n"}),
    CaseName());

} // namespace
