// The test server itself: drav's end-to-end tests trust what it sends and
// what it records, so each scripted reply is checked here over a plain socket.

#include "binaries.h"
#include "casename.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace e2e;

namespace {

// One bound for every blocking wait here; when a wait runs out, readMore reports false, so the
// readers return what they have instead of hanging.
constexpr int readTimeoutMs = 10000;

// A blocking client of the line protocol.
class LineClient
{
public:
    // A failed connection is recorded as a non-fatal failure; the object still exists, and later
    // reads on it find nothing.
    explicit LineClient(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(readTimeoutMs))
            ADD_FAILURE() << "cannot connect: " << socket.errorString().toStdString();
    }

    void send(const QByteArray& bytes)
    {
        // Without an event loop the bytes leave the socket's buffer only during a wait, so each
        // send blocks until they are written.
        socket.write(bytes);
        socket.waitForBytesWritten(readTimeoutMs);
    }

    // Reads until what has come ends with the suffix (or the peer closes, or
    // the time is up) and returns all of it.
    std::string readThrough(const QByteArray& suffix)
    {
        // The suffix is tested against everything gathered since the last take, so a suffix split
        // across two reads still matches; if it never comes, the loop ends on close or timeout and
        // the partial text is returned.
        while (!received.endsWith(suffix) && readMore()) { }
        return take();
    }

    // Reads until the server closes the connection.
    std::string readToClose()
    {
        // Ends only when a wait comes back empty, after the server closes or after readTimeoutMs
        // of silence.
        while (readMore()) { }
        return take();
    }

    bool closedByServer() const { return socket.state() == QAbstractSocket::UnconnectedState; }

private:
    // Buffered bytes are used before waiting, because waitForReadyRead waits for new data even
    // when unread bytes are already there; false means nothing more came within the timeout, which
    // is also how a closed connection shows.
    bool readMore()
    {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(readTimeoutMs))
            return false;
        received += socket.readAll();
        return true;
    }

    std::string take()
    {
        // Hands over and clears the buffer so the next read starts empty; bytes that arrived past
        // the suffix in the same chunk go out with this result.
        const std::string bytes = received.toStdString();
        received.clear();
        return bytes;
    }

    QTcpSocket socket;
    QByteArray received;
};

// The reply to one command: a marker command follows it, and the reply is
// whatever came before the marker's own reply.
std::string replyTo(LineClient& client, const QByteArray& command)
{
    // The marker is exactly the echo's reply: its text line and then the OK status line.
    const QByteArray marker = "--end of reply--\r\nOK\r\n";
    client.send(command + "\r\necho --end of reply--\r\n");
    std::string reply = client.readThrough(marker);
    EXPECT_GE(reply.size(), std::size_t(marker.size())) << "no complete reply to " << command.toStdString();
    return reply.substr(0, reply.size() - std::min(reply.size(), std::size_t(marker.size())));
}

// All the characters of a literal, NUL bytes included.
template <std::size_t size>
std::string bytes(const char (&text)[size])
{
    // size counts the literal's terminating NUL, so size - 1 keeps every character before it,
    // embedded NULs included, where the const char* constructor would stop at the first NUL.
    return std::string(text, size - 1);
}

// One table row: the name used for the test, the command line without its line end, and the exact
// bytes expected back, status line included.
struct ReplyCase
{
    const char* name;
    const char* command;
    std::string reply;
};

// Each row is printed as its quoted command, so a failing row shows what was sent.
void PrintTo(const ReplyCase& reply, std::ostream* stream)
{
    *stream << '"' << reply.command << '"';
}

// A fresh server and a client that has read its greeting.
class TestServerAfterGreeting : public testing::Test
{
protected:
    // Taking the greeting first means later reads start with the command's own reply; a fatal
    // failure here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(client.readThrough("\r\n"), "OK\r\n"); }

    TestServerProcess server;
    // server is declared first, so it is built and listening before client reads its port.
    LineClient client{server.port()};
};

class ScriptedReplies : public TestServerAfterGreeting, public testing::WithParamInterface<ReplyCase>
{
};

TEST_P(ScriptedReplies, AnswerTheCommandText)
{
    EXPECT_EQ(replyTo(client, GetParam().command), GetParam().reply);
}

// Unknown, empty and upper-case command words get a bare OK, while a known word with an unusable
// argument gets a message line and KO.
INSTANTIATE_TEST_SUITE_P(
    TestServer, ScriptedReplies,
    testing::Values(
        ReplyCase{"LinesWithText", "lines 3 abc", "abc 1\r\nabc 2\r\nabc 3\r\nOK\r\n"},
        ReplyCase{"LinesWithDefaultText", "lines 1", "line 1\r\nOK\r\n"},
        ReplyCase{"NoLines", "lines 0", "OK\r\n"},
        ReplyCase{"EchoKeepsBlanks", "echo  two  blanks ", " two  blanks \r\nOK\r\n"},
        ReplyCase{"EchoNothing", "echo", "\r\nOK\r\n"},
        ReplyCase{"FailWithText", "fail oops", "oops\r\nKO\r\n"},
        ReplyCase{"FailAlone", "fail", "KO\r\n"},
        ReplyCase{"RawStatusLines", "raw OK\\r\\nOK\\r\\n", "OK\r\nOK\r\n"},
        ReplyCase{"RawEscapes", "raw OK\\nx\\ty\\\\\\x00\\xfF\\q\\x4", bytes("OK\nx\ty\\\0\xff\\q\\x4")},
        ReplyCase{"LongLine", "long 12", "012345678901\r\nOK\r\n"},
        ReplyCase{"UnknownCommand", "anything else", "OK\r\n"},
        ReplyCase{"EmptyCommand", "", "OK\r\n"},
        ReplyCase{"CommandWordsAreCaseSensitive", "LINES 2", "OK\r\n"},
        ReplyCase{"BadCount", "lines two", "test server: bad argument in: lines two\r\nKO\r\n"},
        ReplyCase{"NegativeDelay", "sleep -5", "test server: bad argument in: sleep -5\r\nKO\r\n"}),
    CaseName());

TEST(TestServer, GreetsWithTheChosenStatusLine)
{
    // Each pair holds the server options and the exact greeting; reading through the greeting
    // itself stops the read once it is complete.
    const std::vector<std::pair<QStringList, std::string>> cases = {
        {{}, "OK\r\n"},
        {{"--greeting", "KO"}, "KO\r\n"},
        {{"--greeting-raw", "OK\\r\\nhello\\r\\n"}, "OK\r\nhello\r\n"},
    };
    for (const auto& [options, greeting] : cases) {
        // A new server per case, killed at the end of its pass.
        TestServerProcess server(options);
        LineClient client(server.port());
        EXPECT_EQ(client.readThrough(QByteArray::fromStdString(greeting)), greeting);
    }
}

TEST_F(TestServerAfterGreeting, RecordsEachCommandLineAndEveryByte)
{
    // A bare LF also ends a command, a lone CR inside a line is kept in it, and an empty line
    // counts as a command: five commands in all, while the raw log must hold every byte as sent.
    const QByteArray sent = "first\r\nbare\nwith\rinner CR\r\n\r\nlast\r\n";
    client.send(sent);
    // The server writes its log independently of the client, so the test polls for all five lines
    // before reading it.
    ASSERT_TRUE(server.waitForCommands(5));
    EXPECT_EQ(server.receivedCommands(), (std::vector<std::string>{"first", "bare", "with\rinner CR", "", "last"}));
    EXPECT_EQ(server.receivedBytes(), sent.toStdString());
}

TEST_F(TestServerAfterGreeting, AnswersInOrderOfArrivalAfterADelay)
{
    client.send("sleep 200\r\necho after\r\n");
    // The sleep's OK comes first, after the delay, and the echo's reply follows it.
    EXPECT_EQ(client.readThrough("after\r\nOK\r\n"), "OK\r\nafter\r\nOK\r\n");
}

TEST_F(TestServerAfterGreeting, ADelayedReplyHoldsUpNoOtherConnection)
{
    LineClient other(server.port());
    other.readThrough("OK\r\n");
    // This delay is far longer than the read timeout, so if it held up the whole server, other's
    // read below would time out and fail.
    client.send("sleep 600000\r\n");
    other.send("echo awake\r\n");
    EXPECT_EQ(other.readThrough("awake\r\nOK\r\n"), "awake\r\nOK\r\n");
}

TEST_F(TestServerAfterGreeting, FloodsUntilTheClientLeavesAndAnswersNothingMore)
{
    client.send("flood x\r\necho never\r\n");
    std::string flood;
    // Reads line by line until 4 MiB have come; the first 15 bytes are three 5-byte lines, and no
    // OK anywhere shows the echo after the flood is never answered.
    while (flood.size() < 4 * 1024 * 1024)
        flood += client.readThrough("\r\n");
    EXPECT_EQ(flood.substr(0, 15), "x 1\r\nx 2\r\nx 3\r\n");
    EXPECT_EQ(flood.find("OK"), std::string::npos);
    // The flood must not bring the server down.
    EXPECT_TRUE(server.isRunning());
}

TEST_F(TestServerAfterGreeting, ClosesOnRequestAfterItsBytes)
{
    // The argument is sent as backslash escapes and the server turns them into bytes; the echo
    // after it gets no reply because the connection closes first.
    client.send("close bye\\r\\n\r\necho never\r\n");
    EXPECT_EQ(client.readToClose(), "bye\r\n");
    EXPECT_TRUE(client.closedByServer());
    EXPECT_TRUE(server.isRunning());
}

TEST_F(TestServerAfterGreeting, SendsLaterBytesAfterTheirDelayWithoutHoldingUpLaterCommands)
{
    client.send("later 300 late\\r\\n\r\necho now\r\n");
    // The command's OK and the echo come at once, and the delayed bytes arrive only after them.
    EXPECT_EQ(client.readThrough("late\r\n"), "OK\r\nnow\r\nOK\r\nlate\r\n");
}

// After a half-close the server still reads and records what comes, but
// answers nothing more.
TEST_F(TestServerAfterGreeting, HalfClosesOnRequestAndGoesOnReading)
{
    client.send("halfclose bye\\r\\n\r\necho after\r\n");
    EXPECT_EQ(client.readToClose(), "bye\r\n");
    // Two recorded commands show that the echo sent after the half-close was still read, though no
    // reply to it came.
    ASSERT_TRUE(server.waitForCommands(2));
    EXPECT_EQ(server.receivedCommands(), (std::vector<std::string>{"halfclose bye\\r\\n", "echo after"}));
}

TEST(TestServer, AnswersCommandsThatComeBeforeALateGreetingAfterIt)
{
    // The greeting waits 300 ms; the early echo is answered only after it.
    TestServerProcess server({"--greeting-delay", "300"});
    LineClient client(server.port());
    client.send("echo early\r\n");
    EXPECT_EQ(client.readThrough("early\r\nOK\r\n"), "OK\r\nearly\r\nOK\r\n");
}

TEST(TestServer, ClosesAtOnceWithoutAGreeting)
{
    TestServerProcess server({"--close-at-once"});
    LineClient client(server.port());
    EXPECT_EQ(client.readToClose(), "");
    EXPECT_TRUE(client.closedByServer());
}

// The text is the one that tests/server/main.cpp starts with, without its
// comment marks. The options after --help are not read, and the server ends
// before it listens.
TEST(TestServer, HelpWritesTheUsageAndEnds)
{
    const ScratchDirectory files;
    QProcess process;
    // -S 0 and a port file are given so that a listen would leave the file behind; its absence at
    // the end shows the server ended first.
    process.start(testServerBinary(), {"-S", "0", "--port-file", files.filePath("port"), "--help", "--no-such-option"});
    ASSERT_TRUE(process.waitForFinished(readTimeoutMs));

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardError().toStdString(), "");
    const std::string usage = process.readAllStandardOutput().toStdString();
    // Distinct pieces of the usage are checked rather than the whole text.
    for (const char* entry : {"ruzo-test-server: a stand-in for the Ruzo server", "\nCommand line: ruzo-test-server [option ...]\n",
                              "\n  --help ", "\n  -S <port> ", "\n  --chatter <bytes> ", "RUZO_TEST_SERVER_OPTIONS",
                              "\n  lines <n> [text] ", "\n  flood [text] ", "then KO.\n"})
        EXPECT_NE(usage.find(entry), std::string::npos) << entry << " is not in\n" << usage;
    EXPECT_EQ(usage.find("//"), std::string::npos) << usage;
    EXPECT_FALSE(files.exists("port")) << "the server listened";
}

class ServerProcess : public testing::Test
{
protected:
    // Starts the server directly, with options from the command line and from
    // the environment, and waits until it listens.
    void start(const QStringList& arguments, const QStringList& environmentOptions = {})
    {
        // A copy of this process's environment, so the server keeps the rest of it besides the
        // options variable.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The port file and --die-with-parent are always added, so each test here has a file to
        // wait on.
        const QString setting =
            serverOptionsSetting(environmentOptions + QStringList{"--port-file", files.filePath("port"), "--die-with-parent"});
        // The setting is split at its first '='; section('=', 1) keeps everything after it, so any
        // '=' inside an option survives.
        environment.insert(setting.section('=', 0, 0), setting.section('=', 1));
        process.setProcessEnvironment(environment);
        process.start(testServerBinary(), arguments);
        ASSERT_TRUE(process.waitForStarted());
        // waitForFinished serves as a 10 ms sleep that returns early if the server ends; an ended
        // server stops the loop, and the assert then shows its standard error.
        while (!files.exists("port") && process.state() == QProcess::Running)
            process.waitForFinished(10);
        ASSERT_TRUE(files.exists("port")) << process.readAllStandardError().toStdString();
    }

    // The server may already have ended while start() waited.
    bool waitForExit()
    {
        // waitForFinished on a process that is no longer running returns false, so the state is
        // checked first.
        return process.state() == QProcess::NotRunning || process.waitForFinished(readTimeoutMs);
    }

    void TearDown() override
    {
        process.kill();
        // Kills whether or not the test already ended the server, then waits without limit so no
        // child outlives the test.
        process.waitForFinished(-1);
    }

    ScratchDirectory files;
    QProcess process;
};

TEST_F(ServerProcess, TakesOptionsFromTheEnvironmentAndRecordsItsArguments)
{
    start({"-q", "-S", "0"}, {"--args-file", files.filePath("args")});
    // The args file holds the program path and then each command-line argument on its own line;
    // the options that came from the environment are not listed.
    EXPECT_EQ(files.read("args"), testServerBinary().toStdString() + "\n-q\n-S\n0\n");
}

TEST_F(ServerProcess, EndsWithStatusZeroOnTerminate)
{
    start({"-q", "-S", "0"});
    process.terminate();
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(ServerProcess, CanBeToldToIgnoreTerminate)
{
    start({"-q", "-S", "0", "--ignore-term"});
    process.terminate();
    // Still running after half a second counts as ignoring the signal.
    EXPECT_FALSE(process.waitForFinished(500));
}

// As a server that says goodbye when it is stopped: the line comes, whole,
// before the connection closes.
TEST_F(ServerProcess, SendsEachClientItsLastLineOnTerminate)
{
    start({"-q", "-S", "0", "--last-line", "100000"});
    // The port is known only from the file the server wrote.
    LineClient client(QString::fromStdString(files.read("port")).trimmed().toUShort());
    client.readThrough("OK\r\n");
    process.terminate();

    const std::string lastLine = client.readToClose();

    // 100000 bytes of digits counting 0 to 9 over and over, then CR LF: 100002 bytes, and the last
    // 12 start at offset 99990.
    EXPECT_EQ(lastLine.size(), 100002u);
    EXPECT_EQ(lastLine.substr(0, 12), "012345678901");
    EXPECT_EQ(lastLine.substr(99990), "0123456789\r\n");
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(ServerProcess, EndsOnTheExitCommand)
{
    start({"-q", "-S", "0"});
    LineClient client(QString::fromStdString(files.read("port")).trimmed().toUShort());
    client.readThrough("OK\r\n");
    client.send("exit 3\r\n");
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(process.exitCode(), 3);
}

TEST_F(ServerProcess, SaysItsLastWordsToEachClientOnTerminate)
{
    start({"-q", "-S", "0", "--last-words", "bye\\r\\n"});
    LineClient client(QString::fromStdString(files.read("port")).trimmed().toUShort());
    client.readThrough("OK\r\n");
    process.terminate();
    EXPECT_EQ(client.readToClose(), "bye\r\n");
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(ServerProcess, SaysOnStandardOutputWhereItListensUnlessQuiet)
{
    // Without -q the server prints where it listens; --exit-after 0 lets it end by itself so its
    // output can be read whole.
    start({"-S", "0", "--exit-after", "0"});
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(process.readAllStandardOutput().toStdString(),
              "ruzo-test-server: listening on 127.0.0.1 port " + QString::fromStdString(files.read("port")).trimmed().toStdString() + "\n");
}

} // namespace
