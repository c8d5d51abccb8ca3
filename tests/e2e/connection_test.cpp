// drav's connection to the server: no server, an unknown host, a server that
// hangs up at once or in the middle of a reply, one that resets the
// connection, and the progress messages of -v.

#include "casename.h"
#include "dravrun.h"
#include "occurrences.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"

#include <QThread>

#include <gtest/gtest.h>

#include <string>

using namespace e2e;

namespace {

struct NoServerCase
{
    const char* name;
    QStringList hostOptions;
    std::string hostInMessage;
};

void PrintTo(const NoServerCase& noServer, std::ostream* stream)
{
    *stream << noServer.name;
}

class NoServer : public testing::TestWithParam<NoServerCase>
{
};

TEST_P(NoServer, EndsTheRunWithStatusZeroAndSaysSo)
{
    const QString port = QString::number(unusedPort());
    const RunResult result = runDrav(GetParam().hostOptions + QStringList{"-p", port, "x=1"});

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError,
              "No Ruzo server found on port " + port.toStdString() + " of host " + GetParam().hostInMessage + "!\n");
    EXPECT_EQ(result.standardOutput, "");
}

INSTANTIATE_TEST_SUITE_P(
    Connection, NoServer,
    testing::Values(NoServerCase{"DefaultHost", {}, "localhost"}, NoServerCase{"HostAddress", {"-s", "127.0.0.1"}, "127.0.0.1"}),
    CaseName());

TEST(Connection, UnknownHostEndsTheRunWithStatusOne)
{
    const RunResult result = runDrav(QStringList{"-s", "no-such-host.invalid", "-p", QString::number(unusedPort()), "x=1"});

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "error 1!\n");
    EXPECT_EQ(result.standardOutput, "");
}

TEST(Connection, ServerClosingAtOnceEndsTheRunQuietlyWithStatusZero)
{
    TestServerProcess server({"--close-at-once"});
    const ScratchDirectory directory;
    const RunResult result = runDrav(QStringList{"-p", server.portText(), directory.write("a.cmd", "echo never sent\n")});

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(server.receivedBytes(), "");
}

// A server that crashes or is killed leaves a reset, not an orderly close:
// the run fails as a failed read does, after every line that came before. A
// server that closes in order ends the run with 0 and no message, also when
// drav's commands after the close bring a reset from the server's system,
// and whenever that reset comes.
struct EndOfConnectionCase
{
    const char* name;
    QStringList serverOptions;
    QByteArray commands;
    std::string output;
    int exitStatus;
    std::string standardError;
    // drav's output is a pipe that is read only a second after drav starts,
    // so that drav waits to write while the end of the connection comes in.
    bool outputReadLate = false;
};

void PrintTo(const EndOfConnectionCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class EndOfConnection : public testing::TestWithParam<EndOfConnectionCase>
{
};

TEST_P(EndOfConnection, EndsTheRunAfterTheLinesThatCameBeforeIt)
{
    const EndOfConnectionCase& c = GetParam();
    TestServerProcess server(c.serverOptions);
    const ScratchDirectory directory;
    DravRun run;
    run.arguments = QStringList{"-p", server.portText(), directory.write("a.cmd", c.commands)};
    if (c.outputReadLate)
        run.whileRunning = [](qint64) { QThread::msleep(1000); };
    const RunResult result = runDrav(run);

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.standardError, c.standardError);
    EXPECT_EQ(result.standardOutput, c.output);
}

// More than a pipe holds, so that drav waits to write them.
const int manyLines = 8000;

std::string lines(const char* text, int count)
{
    std::string output;
    for (int i = 1; i <= count; ++i)
        output += text + std::to_string(i) + "\n";
    return output;
}

QByteArray escapedLines(const char* text, int count)
{
    QByteArray escaped;
    for (int i = 1; i <= count; ++i)
        escaped += text + QByteArray::number(i) + "\\r\\n";
    return escaped;
}

INSTANTIATE_TEST_SUITE_P(
    Connection, EndOfConnection,
    testing::Values(
        EndOfConnectionCase{"ResetBeforeTheGreeting", {"--reset-at-once"}, "echo never\n", "", 2, "error 2!\n"},
        EndOfConnectionCase{"ResetInTheMiddleOfAReply", {}, "reset part 1\\r\\npart 2\\r\\npart\necho never\n",
                            "part 1\npart 2\n", 2, "error 2!\n"},
        EndOfConnectionCase{"ResetAfterOutput", {}, "echo a\nlines 2\nreset\necho never\n", "a\nline 1\nline 2\n", 2,
                            "error 2!\n"},
        EndOfConnectionCase{"HalfCloseInTheMiddleOfAReply", {}, "halfclose part 1\\r\\npart 2\\r\\n\necho never\n",
                            "part 1\npart 2\n", 0, ""},
        EndOfConnectionCase{"CloseWithCommandsLeft", {}, "close bye\\r\\nOK\\r\\n\nnext\nthird\n", "bye\n", 0, ""},
        // The reset that "next" brings comes while drav still writes the lines
        // after the status line, long before it reads the close.
        EndOfConnectionCase{"CloseWithCommandsLeftAndOutputReadLate", {},
                            "close OK\\r\\n" + escapedLines("late ", manyLines) + "\nnext\nthird\n",
                            lines("late ", manyLines), 0, "", true},
        // The loop holds drav while the rest of the reply and the reset reach
        // its system: "next" then goes into the reset connection, and the
        // lines after the status line are read all the same.
        EndOfConnectionCase{"ResetBeforeACommandGoesOut", {},
                            "reset OK\\r\\n" + escapedLines("last ", manyLines) + "\n!for i 1 300000\n!set x={i}\nnext\nthird\n",
                            lines("last ", manyLines), 2, "error 2!\n"}),
    CaseName());

// A server that takes the connection and resets it at once may do so before
// drav has seen the connection open: every run ends as a failed read does.
TEST(Connection, ResetAtOnceEndsEveryRunWithStatusTwo)
{
    TestServerProcess server({"--reset-at-once"});
    const ScratchDirectory directory;
    const QString script = directory.write("a.cmd", "echo never\n");
    for (int run = 0; run < 20; ++run) {
        DravRun reset;
        reset.arguments = QStringList{"-p", server.portText(), script};
        reset.timeoutMs = 10000;
        const RunResult result = runDrav(reset);
        ASSERT_TRUE(result.finished()) << "run " << run << ": " << result.summary();
        ASSERT_EQ(result.exitStatus, 2) << "run " << run << ": " << result.summary();
        ASSERT_EQ(result.standardError, "error 2!\n") << "run " << run;
    }
    EXPECT_EQ(server.receivedBytes(), "");
}

// The socket's outcomes come from the event loop for an address as for a
// name: the messages keep one order.
class VerboseConnection : public testing::TestWithParam<const char*>
{
};

TEST_P(VerboseConnection, ReportsTheWayToTheServerInOrder)
{
    const std::string host = GetParam();
    TestServerProcess server;
    const RunResult result = runDrav(QStringList{"-v", "-s", GetParam(), "-p", server.portText(), "x=1"});

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "Connecting to host " + host + " on port " + server.portText().toStdString() + ".\n"
                                    "Socket created: status=0\n"
                                    "Host " + host + " found.\n"
                                    "Connected to " + host + ".\n");
    EXPECT_EQ(result.standardOutput, "");
}

TEST_P(VerboseConnection, ReportsNoServerAfterTheHost)
{
    const std::string host = GetParam();
    const QString port = QString::number(unusedPort());
    const RunResult result = runDrav(QStringList{"-v", "-s", GetParam(), "-p", port, "x=1"});

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "Connecting to host " + host + " on port " + port.toStdString() + ".\n"
                                    "Socket created: status=0\n"
                                    "Host " + host + " found.\n"
                                    "No Ruzo server found on port " + port.toStdString() + " of host " + host + "!\n");
}

INSTANTIATE_TEST_SUITE_P(Connection, VerboseConnection, testing::Values("localhost", "127.0.0.1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "HostName" : "HostAddress");
                         });

TEST(Verbose, ReportsEachStepOnceWhateverTheRunDoesAfterwards)
{
    TestServerProcess server;
    const ScratchDirectory directory;
    const QString commands = directory.write("a.cmd", "echo one\nlines 2\nfail\necho two\n");
    const RunResult result = runDrav(QStringList{"-v", "-e", "-p", server.portText(), commands});

    ASSERT_TRUE(result.finished()) << result.summary();
    EXPECT_EQ(result.exitStatus, 0);
    std::size_t previous = 0;
    for (const char* line : {"Connecting to host localhost on port ", "Socket created: status=0\n",
                             "Host localhost found.\n", "Connected to localhost.\n"}) {
        EXPECT_EQ(occurrences(result.standardError, line), 1u) << line << " in:\n" << result.standardError;
        const std::size_t at = result.standardError.find(line);
        EXPECT_GE(at, previous) << line << " out of order in:\n" << result.standardError;
        previous = at;
    }
}

} // namespace
