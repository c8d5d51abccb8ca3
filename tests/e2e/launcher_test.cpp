// drav starting the server itself (-l, -L): the server's command line, the
// port file "useport", start failures, and the server going away with the
// run, also when it ignores the terminate signal, when a signal ends drav
// and when drav is killed.

#include "binaries.h"
#include "casename.h"
#include "dravrun.h"
#include "eventually.h"
#include "occurrences.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <string>
#include <vector>

using namespace e2e;

namespace {

std::string replaced(std::string text, const std::string& placeholder, const std::string& value)
{
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

QStringList commandLineOf(const QString& pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\0'));
    words.removeLast();
    return words;
}

// Test servers that some drav launched on this port and that still run.
std::vector<pid_t> launchedServersOn(const QString& port)
{
    const QString serverBinary = QFileInfo(testServerBinary()).canonicalFilePath();
    std::vector<pid_t> servers;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({"[0-9]*"}, QDir::Dirs)) {
        const QStringList words = commandLineOf(pid);
        const bool onPort = words.mid(1, 3) == QStringList{"-q", "-S", port};
        if (onPort && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == serverBinary)
            servers.push_back(pid.toInt());
    }
    return servers;
}

// One launch: a scratch directory that is drav's working directory (where the
// port file lives), a free port, and the files in which the launched test
// server records its command line and the commands it receives. No server
// may outlive a test; one that does is killed and the test fails.
class Launch : public testing::Test
{
protected:
    void TearDown() override
    {
        for (const pid_t server : launchedServersOn(launchedPort)) {
            ADD_FAILURE() << "a launched server (pid " << server << ") outlived the run";
            ::kill(server, SIGKILL);
        }
    }

    DravRun launch(const QStringList& arguments, const QStringList& serverOptions = {}) const
    {
        DravRun run;
        run.arguments = arguments;
        run.workingDirectory = files.path();
        run.environment = {serverOptionsSetting(QStringList{"--args-file", files.filePath("args"), "--log", files.filePath("log")}
                                                + serverOptions)};
        return run;
    }

    QString commandFile(const QByteArray& text) const { return files.write("commands", text); }

    // The launched server's argv, one word a line; argv[0] left out.
    std::string serverArguments() const
    {
        const std::string all = files.read("args");
        const std::size_t firstLineEnd = all.find('\n');
        return firstLineEnd == std::string::npos ? all : all.substr(firstLineEnd + 1);
    }
    std::string serverProgram() const
    {
        const std::string all = files.read("args");
        return all.substr(0, all.find('\n'));
    }

    const ScratchDirectory files;
    const QString portText = QString::number(unusedPort());
    // The port the launched server gets, when it is not portText.
    QString launchedPort = portText;
};

TEST_F(Launch, ServerGetsQuietAndThePortAndTheRunEndsNormally)
{
    const QString server = testServerBinary();
    const RunResult result = runDrav(launch({"-L", server, "-p", portText, commandFile("echo hello\nlines 2\n")}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "hello\nline 1\nline 2\n");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(serverProgram(), server.toStdString());
    EXPECT_EQ(serverArguments(), "-q\n-S\n" + portText.toStdString() + "\n");
    EXPECT_EQ(files.read("log"), "echo hello\nlines 2\n");
}

// The pause ends while the server is not yet listening: the first command
// waits for the greeting instead of being lost.
TEST_F(Launch, PauseWhileTheServerStartsLosesNoCommand)
{
    const RunResult result = runDrav(launch({"-L", testServerBinary(), "-p", portText,
                                             commandFile("!wait 0.3\necho a\necho b\n")},
                                            {"--listen-delay", "800"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "a\nb\n");
    EXPECT_EQ(files.read("log"), "echo a\necho b\n");
}

TEST_F(Launch, ChattyServerNeitherBlocksNorShowsItsOutput)
{
    const RunResult result = runDrav(launch({"-L", testServerBinary(), "-p", portText, commandFile("chatter 1000000\necho hello\n")},
                                            {"--chatter", "1000000"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "hello\n");
    EXPECT_EQ(result.standardError, "");
}

// ---------------------------------------------------------------- port file

struct PortFileCase
{
    const char* name;
    QStringList options;         // besides -v and the command file
    std::string fileBefore;      // "{P}" stands for the test's free port
    std::string serverPort;      // what the server is given
    std::string fileAfter;
    bool announced;              // "Using port ..." is written
};

void PrintTo(const PortFileCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class PortFile : public Launch, public testing::WithParamInterface<PortFileCase>
{
protected:
    std::string expanded(const std::string& text) const
    {
        const std::string next = std::to_string(portText.toInt() + 1);
        return replaced(replaced(text, "{P+1}", next), "{P}", portText.toStdString());
    }

    QStringList expanded(QStringList words) const
    {
        words.replaceInStrings(QStringLiteral("{P}"), portText);
        return words;
    }
};

TEST_P(PortFile, DecidesThePortOfTheLaunchedServer)
{
    const PortFileCase& c = GetParam();
    const std::string port = expanded(c.serverPort);
    launchedPort = QString::fromStdString(port);
    files.write("useport", QByteArray::fromStdString(expanded(c.fileBefore)));
    const QString server = testServerBinary();

    const RunResult result
        = runDrav(launch(QStringList{"-v", "-L", server} + expanded(c.options) + QStringList{commandFile("echo hello\n")}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(serverArguments(), "-q\n-S\n" + port + "\n");
    EXPECT_EQ(files.read("useport"), expanded(c.fileAfter));
    EXPECT_EQ(occurrences(result.standardError, "Using port " + port + ".\n"), c.announced ? 1u : 0u) << result.standardError;
    EXPECT_EQ(occurrences(result.standardError, "Using port"), c.announced ? 1u : 0u) << result.standardError;
    EXPECT_EQ(occurrences(result.standardError, "Programm " + server.toStdString() + " launched.\n"), 1u) << result.standardError;
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, PortFile,
    testing::Values(PortFileCase{"PortTakenAndAdvanced", {}, "{P}\n", "{P}", "{P+1}\n", true},
                    PortFileCase{"PortZeroConsultsTheFile", {"-p", "0"}, "{P}\n", "{P}", "{P+1}\n", true},
                    PortFileCase{"GivenPortLeavesTheFileAlone", {"-p", "{P}"}, "{P+1}\n", "{P}", "{P+1}\n", false},
                    PortFileCase{"NegativePortIsUnsigned", {}, "-5\n", "4294967291", "-5\n", true}),
    CaseName());

TEST_F(Launch, ServerFoundBelowRuzoPathRunsOnThePortFromTheFile)
{
    QDir(files.path()).mkpath("install/bin");
    const QString program = files.filePath("install/bin/ruzo");
    ASSERT_TRUE(QFile::link(testServerBinary(), program));
    files.write("useport", portText.toUtf8() + "\n");
    DravRun run = launch({"-v", "-l", commandFile("echo hello\n")});
    run.environment << "RUZOPATH=" + files.filePath("install");
    run.removedEnvironment << "KOLTA";

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "hello\n");
    EXPECT_EQ(serverProgram(), program.toStdString());
    EXPECT_EQ(serverArguments(), "-q\n-S\n" + portText.toStdString() + "\n");
    EXPECT_EQ(files.read("useport"), std::to_string(portText.toInt() + 1) + "\n");
    EXPECT_EQ(occurrences(result.standardError, "Programm " + program.toStdString() + " launched.\n"), 1u) << result.standardError;
}

TEST_F(Launch, BareNameIsLookedUpAlongThePath)
{
    QDir(files.path()).mkpath("path");
    ASSERT_TRUE(QFile::link(testServerBinary(), files.filePath("path/ruzo")));
    DravRun run = launch({"-l", "-p", portText, commandFile("echo hello\n")});
    run.environment << "PATH=" + files.filePath("path");
    run.removedEnvironment << "RUZOPATH" << "KOLTA";

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "hello\n");
    EXPECT_EQ(serverProgram(), "ruzo");
}

// ------------------------------------------------------------ start failure

struct StartFailureCase
{
    const char* name;
    QStringList launchOptions;   // "{D}" stands for the scratch directory
    QStringList environment;     // the same
    std::string programInMessage;
};

void PrintTo(const StartFailureCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class StartFailure : public Launch, public testing::WithParamInterface<StartFailureCase>
{
protected:
    QStringList expanded(QStringList words) const
    {
        words.replaceInStrings(QStringLiteral("{D}"), files.path());
        return words;
    }
};

// The run must end before it connects anywhere or opens a command file: a
// listening socket notices any connection, and the file would print.
TEST_P(StartFailure, EndsTheRunWithStatusSevenAtOnce)
{
    const StartFailureCase& c = GetParam();
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    files.write("plain", "not a program\n");
    DravRun run = launch(QStringList{"-v", "-s", "127.0.0.1", "-p", QString::number(listener.serverPort())}
                         + expanded(c.launchOptions) + QStringList{commandFile("!print opened\necho hello\n")});
    run.environment << expanded(c.environment);
    run.removedEnvironment << "RUZOPATH" << "KOLTA";

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 7);
    EXPECT_EQ(result.standardError, "Cannot launch Ruzo using " + replaced(c.programInMessage, "{D}", files.path().toStdString()) + "!\n");
    EXPECT_EQ(result.standardOutput, "");
    listener.waitForNewConnection(0);
    EXPECT_FALSE(listener.hasPendingConnections()) << "drav connected although the server did not start";
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, StartFailure,
    testing::Values(StartFailureCase{"EmptyName", {"-L", ""}, {}, ""},
                    StartFailureCase{"MissingProgram", {"-L", "{D}/missing"}, {}, "{D}/missing"},
                    StartFailureCase{"NotExecutable", {"-L", "{D}/plain"}, {}, "{D}/plain"},
                    StartFailureCase{"BareNameNotOnPath", {"-l"}, {"PATH={D}"}, "ruzo"}),
    CaseName());

// ------------------------------------------------------------- end of a run

TEST_F(Launch, ExitBeforeAnyCommandEndsWithItsStatusOnceTheServerHasGone)
{
    const RunResult result
        = runDrav(launch({"-v", "-L", testServerBinary(), "-p", portText, commandFile("!exit 3\necho never\n")}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(occurrences(result.standardError, "Terminate Ruzo session.\n"), 1u) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
}

// Once drav has asked its server to end, the server's going is no failure.
// This server ignores the request until it is killed five seconds later and
// resets every connection: one made after the end request would fail. The
// command file is a pipe, written once the server listens.
TEST_F(Launch, ExitBeforeAnyCommandReportsNothingOfTheServersEnd)
{
    const QString commands = files.filePath("commands");
    ASSERT_EQ(::mkfifo(commands.toLocal8Bit().constData(), 0600), 0);
    DravRun run = launch({"-L", testServerBinary(), "-p", portText, commands},
                         {"--ignore-term", "--reset-at-once", "--port-file", files.filePath("port")});
    run.whileRunning = [this, commands](qint64) {
        ASSERT_TRUE(eventually([this] { return files.exists("port"); })) << "the server never listened";
        QFile pipe(commands);
        ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
        pipe.write("!exit 3\n");
    };

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardError, "");
}

TEST_F(Launch, OutputThatCannotBeWrittenEndsTheRunAndTheServer)
{
    DravRun run = launch({"-v", "-L", testServerBinary(), "-p", portText, "-o", "/dev/full", commandFile("flood\n")});
    run.environment << "LC_ALL=C";
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 8);
    EXPECT_EQ(occurrences(result.standardError, "Cannot write to /dev/full: No space left on device!\n"), 1u)
        << result.standardError;
    EXPECT_EQ(occurrences(result.standardError, "Terminate Ruzo session.\n"), 1u) << result.standardError;
}

// Takes about five seconds: the kill comes that long after the end request.
TEST_F(Launch, ServerIgnoringTerminateIsKilledAndTheRunKeepsItsStatus)
{
    const RunResult result = runDrav(
        launch({"-v", "-L", testServerBinary(), "-p", portText, commandFile("echo hello\n!exit 4\n")}, {"--ignore-term"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardOutput, "hello\n");
    EXPECT_EQ(occurrences(result.standardError, "Terminate Ruzo session.\n"), 1u) << result.standardError;
}

// The server takes five seconds to go. Lines that come meanwhile are written,
// and the script's next server command never goes out, though the server
// would still take it.
TEST_F(Launch, WhileTheServerStopsLinesAreWrittenAndNothingIsSent)
{
    const RunResult result = runDrav(launch(
        {"-L", testServerBinary(), "-p", portText, commandFile("later 300 late 1\\r\\nlate 2\\r\\n\n!exit 4\ndeploy\n")},
        {"--ignore-term"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardOutput, "late 1\nlate 2\n");
    EXPECT_EQ(files.read("log"), "later 300 late 1\\r\\nlate 2\\r\\n\n");
}

// The server says goodbye as it stops and resets the connection at once: its
// last line reaches the output, and the reset is no failure.
TEST_F(Launch, LastLineOfAServerAskedToEndIsWritten)
{
    const RunResult result = runDrav(launch({"-L", testServerBinary(), "-p", portText, commandFile("echo hi\n!exit 3\n")},
                                            {"--last-words", "bye\\r\\n"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardOutput, "hi\nbye\n");
    EXPECT_EQ(result.standardError, "");
}

// A kill -9 reaches no handler of drav's: the kernel itself ends the server
// that drav launched, which would otherwise hold its port for good.
TEST_F(Launch, KilledDravLeavesNoServerBehind)
{
    DravRun run = launch({"-L", testServerBinary(), "-p", portText, commandFile("echo hello\n!wait 60\n")});
    run.whileRunning = [this](qint64 drav) {
        ASSERT_TRUE(eventually([this] { return files.read("log") == "echo hello\n"; })) << "the server got no command";
        ASSERT_FALSE(launchedServersOn(launchedPort).empty());
        ::kill(static_cast<pid_t>(drav), SIGKILL);
    };

    const RunResult result = runDrav(run);

    EXPECT_TRUE(result.crashed) << result.summary();
    EXPECT_TRUE(eventually([this] { return launchedServersOn(launchedPort).empty(); })) << "the server outlived drav";
}

// ------------------------------------------------------------------ signals

// A signal for drav, sent once the -o file "out" holds the text and the
// signal before it has reached drav's handler.
struct SignalStep
{
    std::string outputBefore;
    int signalNumber;
};

class SignalDuringARun : public Launch
{
protected:
    DravRun runSignalled(const QByteArray& script, const std::vector<SignalStep>& steps, const QStringList& serverOptions = {})
    {
        DravRun run = launch({"-v", "-L", testServerBinary(), "-p", portText, "-o", files.filePath("out"), commandFile(script)},
                             serverOptions);
        run.whileRunning = [this, steps](qint64 drav) {
            for (const SignalStep& step : steps) {
                ASSERT_TRUE(eventually([&] { return files.read("out") == step.outputBefore && !hasSignalsPending(drav); }))
                    << files.read("out");
                ::kill(static_cast<pid_t>(drav), step.signalNumber);
            }
        };
        return run;
    }

    bool serverGone() const
    {
        return eventually([this] { return launchedServersOn(launchedPort).empty(); });
    }
};

struct SignalCase
{
    const char* name;
    int signalNumber;
};

void PrintTo(const SignalCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class TerminationSignal : public SignalDuringARun, public testing::WithParamInterface<SignalCase>
{
};

TEST_P(TerminationSignal, EndsTheRunTheNormalWayWithItsOwnStatus)
{
    const int signalNumber = GetParam().signalNumber;

    const RunResult result = runDrav(runSignalled("echo hello\n!wait 60\necho never\n", {{"hello\n", signalNumber}}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 128 + signalNumber);
    EXPECT_EQ(occurrences(result.standardError, "Terminate Ruzo session.\n"), 1u) << result.standardError;
    EXPECT_EQ(files.read("out"), "hello\n");
    EXPECT_EQ(files.read("log"), "echo hello\n");
    EXPECT_TRUE(serverGone());
}

// The signal ends the prompt's wait, and the end then waits five seconds for
// the server, which would still take commands: the script reads on to its
// next server command, which never goes out.
TEST_F(SignalDuringARun, NothingIsSentAfterTheSignal)
{
    const RunResult result = runDrav(
        runSignalled("echo hello\n!prompt Name?\necho after the prompt\n", {{"hello\nName?", SIGTERM}}, {"--ignore-term"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    EXPECT_EQ(files.read("log"), "echo hello\n");
    EXPECT_TRUE(serverGone());
}

INSTANTIATE_TEST_SUITE_P(Launcher, TerminationSignal,
                         testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}),
                         CaseName());

// The terminate signal ends the prompt's wait and starts the end, which the
// server would hold up for five seconds; no line of the script runs after
// it. The second signal ends the run at once, with its own status, and takes
// the server with it.
TEST_F(SignalDuringARun, SecondSignalWhileEndingEndsAtOnce)
{
    const QByteArray script = "echo hello\n!prompt Name?\n!print after the prompt\necho never\n";

    const RunResult result
        = runDrav(runSignalled(script, {{"hello\nName?", SIGTERM}, {"hello\nName?", SIGINT}}, {"--ignore-term"}));

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 128 + SIGINT);
    EXPECT_EQ(files.read("out"), "hello\nName?");
    EXPECT_EQ(files.read("log"), "echo hello\n");
    EXPECT_TRUE(serverGone());
}

struct UnreadOutputCase
{
    const char* name;
    DravRun::StandardOutput standardOutput;
    DravRun::StandardError standardError;
    QStringList options;         // besides the launch and the command file
    QByteArray script;
    std::string commandsSent;    // as the server's log holds them
    QStringList serverOptions;
    // The signal comes once drav waits to write to a pipe; or, when set,
    // once all the commands have come to the server and drav idles.
    bool signalWhileIdle;
};

void PrintTo(const UnreadOutputCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class SignalWhileOutputWaits : public SignalDuringARun, public testing::WithParamInterface<UnreadOutputCase>
{
};

// Standard output or error is a pipe that nobody reads: once it is full,
// drav waits in a write, and the first terminate signal must end that wait.
// Or the pipe has room when the signal comes, but the line that the server
// sends as it stops is larger than the pipe: the write must not wait either.
TEST_P(SignalWhileOutputWaits, TerminateEndsTheRunAndStopsTheServer)
{
    const UnreadOutputCase& c = GetParam();
    DravRun run = launch(QStringList{"-L", testServerBinary(), "-p", portText} + c.options + QStringList{commandFile(c.script)},
                         c.serverOptions);
    run.standardOutput = c.standardOutput;
    run.standardError = c.standardError;
    run.whileRunning = [this, &c](qint64 drav) {
        const auto ready = [&] { return c.signalWhileIdle ? files.read("log") == c.commandsSent : waitsToWriteToAPipe(drav); };
        ASSERT_TRUE(eventually(ready)) << "drav never got ready for the signal";
        ::kill(static_cast<pid_t>(drav), SIGTERM);
        EXPECT_TRUE(eventually([drav] { return hasEnded(drav); })) << "the terminate signal did not end the run";
    };

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(files.read("log"), GetParam().commandsSent);
    EXPECT_TRUE(serverGone());
}

constexpr auto unreadOutput = DravRun::StandardOutput::PipeNeverRead;
constexpr auto unreadError = DravRun::StandardError::PipeNeverRead;

constexpr auto capturedError = DravRun::StandardError::Captured;

// With -ddd every reply line is traced on standard error, and the output goes
// to a device that never holds a write up.
INSTANTIATE_TEST_SUITE_P(
    Launcher, SignalWhileOutputWaits,
    testing::Values(UnreadOutputCase{"BeforeTheEventLoop", unreadOutput, capturedError, {},
                                     "!for i 1 100000\n!print some text to fill the pipe\necho never\n", "", {}, false},
                    UnreadOutputCase{"InsideTheEventLoop", unreadOutput, capturedError, {}, "flood\necho never\n",
                                     "flood\n", {}, false},
                    UnreadOutputCase{"StandardErrorInsideTheEventLoop", DravRun::StandardOutput::Captured, unreadError,
                                     {"-ddd", "-o", "/dev/null"}, "flood\necho never\n", "flood\n", {}, false},
                    UnreadOutputCase{"ServersLastLineLargerThanThePipe", unreadOutput, capturedError, {},
                                     "echo hello\n!wait 60\n", "echo hello\n", {"--last-line", "100000"}, true}),
    CaseName());

std::string lastLineOf(const std::string& text)
{
    const std::size_t lastLineStart = text.rfind('\n', text.size() < 2 ? 0 : text.size() - 2);
    return lastLineStart == std::string::npos ? text : text.substr(lastLineStart + 1);
}

// A regular file always has room, so a signal during a long reply to an -o
// file loses no line of it: neither those that drav had read when the signal
// came nor those that come while the server takes five seconds to go. The
// signal comes once a tenth of the reply is written, when drav is busy
// writing the lines it has read.
TEST_F(SignalDuringARun, SignalDuringALongReplyToAFileLosesNoLine)
{
    constexpr int lineCount = 200'000;
    std::string reply;
    for (int i = 1; i <= lineCount; ++i)
        reply += "line " + std::to_string(i) + "\n";
    DravRun run = launch({"-L", testServerBinary(), "-p", portText, "-o", "out",
                          commandFile("lines " + QByteArray::number(lineCount) + "\n")},
                         {"--ignore-term"});
    run.whileRunning = [this, tenth = reply.size() / 10](qint64 drav) {
        ASSERT_TRUE(eventually([this, tenth] { return files.read("out").size() >= tenth; })) << "no reply came";
        ::kill(static_cast<pid_t>(drav), SIGTERM);
    };

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    const std::string output = files.read("out");
    EXPECT_TRUE(output == reply) << "the -o file holds " << output.size() << " bytes of " << reply.size()
                                 << ", its last line " << lastLineOf(output);
    EXPECT_TRUE(serverGone());
}

// A file-size limit is a write failure like any other: reported, status 8,
// and the launched server stopped.
TEST_F(Launch, FileSizeLimitEndsTheRunAsAWriteFailure)
{
    DravRun run = launch({"-L", testServerBinary(), "-p", portText, "-o", "out", commandFile("flood\n")});
    run.environment.append(QStringLiteral("LC_ALL=C"));
    run.fileSizeLimit = 4096;

    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 8);
    EXPECT_EQ(result.standardError, "Cannot write to out: File too large!\n");
    EXPECT_EQ(files.read("out").size(), 4096u);
    EXPECT_TRUE(eventually([this] { return launchedServersOn(launchedPort).empty(); }));
}

} // namespace
