// How the connection to the server ends, seen from drav's side: an orderly
// close stays one whatever follows it, a reset is a failure, and every byte
// that reached drav's system before the end is read, also after a write into
// the dead connection failed. The server's end is a plain socket in the test,
// so that each byte, close and reset goes out exactly when the test says.

#include "session/serversocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int hungMs = 5000;
// Long enough on loopback for a segment sent to have been taken in.
constexpr int settleMs = 50;

QByteArray numberedLines(int count)
{
    QByteArray lines;
    for (int i = 1; i <= count; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    return lines;
}

// The server's end: a listening socket, then the one connection it accepts.
class Peer
{
public:
    Peer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        listeningPort = ntohs(address.sin_port);
    }
    ~Peer()
    {
        if (connection >= 0)
            ::close(connection);
        ::close(listener);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    quint16 port() const { return listeningPort; }
    // The system completes the handshake by itself: this only takes the
    // connection that is waiting.
    void accept() { connection = ::accept(listener, nullptr, nullptr); }
    void send(const QByteArray& bytes) const { ::send(connection, bytes.constData(), bytes.size(), MSG_NOSIGNAL); }
    void closeInOrder()
    {
        ::close(connection);
        connection = -1;
    }
    void stopSending() const { ::shutdown(connection, SHUT_WR); }
    void reset()
    {
        const linger resetAtClose{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &resetAtClose, sizeof resetAtClose);
        closeInOrder();
    }

private:
    int listener = -1;
    int connection = -1;
    quint16 listeningPort = 0;
};

// drav's end, read the way the session reads it: whenever bytes are said to
// wait, until the end has been read.
class ClientEnd
{
public:
    ClientEnd()
    {
        QObject::connect(&socket, &ServerSocket::connected, [this] { connected = true; });
        QObject::connect(&socket, &ServerSocket::readyRead, [this] { socket.read(received, 4096); });
        QObject::connect(&socket, &ServerSocket::disconnected, [this] { ended = true; });
    }

    void runEventsUntil(const bool& condition)
    {
        const QDeadlineTimer deadline(hungMs);
        while (!condition && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    ServerSocket socket;
    QByteArray received;
    bool connected = false;
    bool ended = false;
};

struct EndCase
{
    const char* name;
    // What the server does once the connection is open, and what drav does
    // before it reads anything.
    std::function<void(Peer&)> serverEnds;
    bool dravWritesFirst;
    bool failed;
};

void PrintTo(const EndCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class ConnectionEnd : public testing::TestWithParam<EndCase>
{
};

// Fifty kilobytes: more than one read takes, less than the system holds
// for a connection that is not read.
const QByteArray lastBytes = numberedLines(5000);

TEST_P(ConnectionEnd, ReadsEveryByteThenEndsAsTheServerEndedIt)
{
    const EndCase& c = GetParam();
    Peer peer;
    ClientEnd client;
    client.socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
    client.runEventsUntil(client.connected);
    ASSERT_TRUE(client.connected);
    peer.accept();

    peer.send(lastBytes);
    c.serverEnds(peer);
    QThread::msleep(settleMs);
    if (c.dravWritesFirst) {
        client.socket.write("next\r\n");
        QThread::msleep(settleMs);
        client.socket.write("third\r\n");
    }
    client.runEventsUntil(client.ended);

    ASSERT_TRUE(client.ended);
    EXPECT_EQ(client.received.size(), lastBytes.size());
    EXPECT_TRUE(client.received == lastBytes);
    EXPECT_EQ(client.socket.endedInFailure(), c.failed);
}

INSTANTIATE_TEST_SUITE_P(
    ServerSocket, ConnectionEnd,
    testing::Values(EndCase{"CloseInOrder", [](Peer& peer) { peer.closeInOrder(); }, false, false},
                    // The server's system answers the writes into its closed
                    // socket with a reset: drav's doing, no failure.
                    EndCase{"CloseInOrderThenWrites", [](Peer& peer) { peer.closeInOrder(); }, true, false},
                    EndCase{"CloseInOrderThenALaterReset",
                            [](Peer& peer) {
                                peer.stopSending();
                                QThread::msleep(settleMs);
                                peer.reset();
                            },
                            false, false},
                    EndCase{"Reset", [](Peer& peer) { peer.reset(); }, false, true},
                    // The write fails; the bytes before the reset are still
                    // there to be read.
                    EndCase{"ResetThenWrites", [](Peer& peer) { peer.reset(); }, true, true}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The server takes the connection and resets it before drav has seen it
// open: the attempt still succeeds, and the connection ends in a failure
// after the bytes that came first. Not an attempt without end.
TEST(ConnectionReset, BeforeDravSawItOpenEndsItAsAFailureAfterItsBytes)
{
    for (const QByteArray& greeting : {QByteArray(), QByteArray("OK\r\n")}) {
        Peer peer;
        ClientEnd client;
        bool attemptFailed = false;
        QObject::connect(&client.socket, &ServerSocket::attemptFailed, [&] { attemptFailed = true; });
        client.socket.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
        // Only far enough for the attempt to have started.
        QCoreApplication::processEvents();
        peer.accept();
        peer.send(greeting);
        peer.reset();
        QThread::msleep(settleMs);
        client.runEventsUntil(client.ended);

        EXPECT_TRUE(client.connected) << greeting.size();
        EXPECT_FALSE(attemptFailed) << greeting.size();
        ASSERT_TRUE(client.ended) << greeting.size();
        EXPECT_TRUE(client.received == greeting) << greeting.size();
        EXPECT_TRUE(client.socket.endedInFailure()) << greeting.size();
    }
}

} // namespace
