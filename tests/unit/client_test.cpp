// Replies read while each line shown lets the event loop run, as the window
// does: lines that come meanwhile are handled after the read, in order and
// never inside it; once an end is requested the lines are written but no
// longer shown; a close by the server waits for the lines that came before it. Every session ends the run, so
// each runs in a child process.

#include "childprocess.h"
#include "runsettings.h"
#include "standardstreams.h"

#include "common/endofrun.h"
#include "session/client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Long enough on loopback for bytes and a close to be noticed.
constexpr int showingMs = 50;
constexpr int hungMs = 5000;

void runEventsFor(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The server's end of the connection, in the test process, so that the test
// decides when each byte goes out.
class ServerEnd
{
public:
    ServerEnd() { listener.listen(QHostAddress::LocalHost, 0); }

    quint16 port() const { return listener.serverPort(); }

    // Runs the event loop until the client has connected.
    void acceptClient()
    {
        const QDeadlineTimer deadline(hungMs);
        while (!listener.hasPendingConnections() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        peer = listener.nextPendingConnection();
        if (!peer)
            reportAndExit(QStringLiteral("no connection"), 99);
    }

    void send(const QByteArray& bytes)
    {
        peer->write(bytes);
        peer->flush();
    }

    void close() { peer->disconnectFromHost(); }

private:
    QTcpServer listener;
    QTcpSocket* peer = nullptr;
};

// One session: the server sends its first bytes; each line received is shown
// by letting the event loop run, and when the line `stepAt` is shown the test
// takes its step. Once the event loop has ended, `atTheEnd` runs. Reports the
// lines shown, the output and how deep reads were nested, and exits with the
// status that the run ended with.
[[noreturn]] void runSession(const QByteArray& firstBytes, const QString& stepAt,
                             const std::function<void(ServerEnd&)>& step,
                             const std::function<void(ServerEnd&, Client&)>& atTheEnd = {})
{
    resetRunSettings();
    CapturedStreams streams;
    ServerEnd server;
    Client client(QStringLiteral("127.0.0.1"), server.port(), 10);
    QStringList shown;
    int depth = 0;
    int deepest = 0;
    QObject::connect(&client, &Client::receivedText, [&](const QString& received) {
        deepest = std::max(deepest, ++depth);
        const QString line = received.chopped(2);
        shown << line;
        if (line == stepAt)
            step(server);
        runEventsFor(showingMs);
        --depth;
    });
    server.acceptClient();
    server.send(firstBytes);
    QTimer::singleShot(hungMs, [] { reportAndExit(QStringLiteral("hung"), 99); });
    QEventLoop loop;
    const int status = loop.exec();
    if (atTheEnd)
        atTheEnd(server, client);
    const QStringList written = streams.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    reportAndExit(QStringLiteral("shown: %1; output: %2; deepest: %3")
                      .arg(shown.join(QStringLiteral(", ")), written.join(QStringLiteral(", ")), QString::number(deepest)),
                  status);
}

using ClientDeathTest = testing::Test;

TEST_F(ClientDeathTest, LinesThatComeWhileALineIsShownFollowItInOrderBeforeTheClose)
{
    EXPECT_EXIT(runSession("OK\r\na 1\r\na 2\r\n", QStringLiteral("a 1"),
                           [](ServerEnd& server) {
                               server.send("a 3\r\na 4\r\n");
                               server.close();
                           }),
                testing::ExitedWithCode(0),
                "^shown: OK, a 1, a 2, a 3, a 4; output: a 1, a 2, a 3, a 4; deepest: 1$");
}

TEST_F(ClientDeathTest, RequestedEndStopsShowingTheLinesButWritesThem)
{
    EXPECT_EXIT(runSession("OK\r\na 1\r\na 2\r\na 3\r\n", QStringLiteral("a 1"), [](ServerEnd&) { terminateSession(3); }),
                testing::ExitedWithCode(3), "^shown: OK, a 1; output: a 1, a 2, a 3; deepest: 1$");
}

// The end comes while a line is shown: the lines that came meanwhile wait in
// the socket, and more come once the event loop has ended. Every one of them
// has been received when the end handles what is left, and is written.
TEST_F(ClientDeathTest, EndWritesEveryLineAlreadyReceived)
{
    EXPECT_EXIT(runSession(
                    "OK\r\na 1\r\n", QStringLiteral("a 1"),
                    [](ServerEnd& server) {
                        server.send("a 2\r\n");
                        terminateSession(3);
                    },
                    [](ServerEnd& server, Client& client) {
                        server.send("a 3\r\npart");
                        client.handleReceivedLines();
                    }),
                testing::ExitedWithCode(3), "^shown: OK, a 1; output: a 1, a 2, a 3; deepest: 1$");
}

} // namespace
