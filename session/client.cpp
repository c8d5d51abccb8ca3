#include "session/client.h"

#include "common/endofrun.h"
#include "common/settings.h"
#include "session/serversocket.h"

#include <QTimer>

namespace {

constexpr int maxRetryInterval = 100;

} // namespace

Client::Client(const QString& host, int port, int connectTimeBudget)
    : connectTimeLeft(connectTimeBudget)
    , retryInterval(static_cast<unsigned>(connectTimeBudget) <= maxRetryInterval ? connectTimeBudget : maxRetryInterval)
    , port(static_cast<quint32>(port))
    , host(host)
    , socket(new ServerSocket(this))
{
    connect(&resumeTimer, &QTimer::timeout, this, &Client::resume);
    connect(socket, &ServerSocket::attemptFailed, this, [this](bool hostNotFound) { socket_error(hostNotFound ? 1 : 0); });
    connect(socket, &ServerSocket::disconnected, this, &Client::connectionClosed);
    connect(socket, &ServerSocket::readyRead, this, &Client::readyRead);
    connect(socket, &ServerSocket::hostFound, this, &Client::hostFound);
    connect(socket, &ServerSocket::connected, this, &Client::connected);
    QTimer::singleShot(retryInterval, this, &Client::connectToHost);
}

Client::~Client()
{
    delete socket;
}

// Once an end is requested nothing more is sent, so there is nothing to
// connect for.
void Client::connectToHost()
{
    if (endRequested())
        return;
    connectTimeLeft -= retryInterval;
    if (firstAttempt && verbose)
        writeMessage(tr("Connecting to host %1 on port %2.\n").arg(host, QString::number(port)));
    socket->connectToHost(host, static_cast<quint16>(port));
    // No error is pending right after the request: every outcome of the
    // attempt comes from the event loop.
    if (firstAttempt && verbose)
        writeMessage(tr("Socket created: status=%1\n").arg(0));
    firstAttempt = false;
}

void Client::hostFound()
{
    if (hostFoundReported)
        return;
    hostFoundReported = true;
    if (verbose)
        writeMessage(tr("Host %1 found.\n").arg(host));
}

void Client::connected()
{
    if (verbose)
        writeMessage(tr("Connected to %1.\n").arg(host));
}

// Once drav has asked its own server to end, how the connection ends is of
// its own making: a server that goes resets the connections it has not yet
// taken, for one.
void Client::socket_error(int code)
{
    if (exitPending)
        return;
    if (code == 0 && connectTimeLeft > 0) {
        QTimer::singleShot(retryInterval, this, &Client::connectToHost);
        return;
    }
    if (code == 0) {
        writeMessage(tr("No Ruzo server found on port %1 of host %2!\n").arg(QString::number(port), host));
        terminateSession(0);
        return;
    }
    writeMessage(QStringLiteral("error %1!\n").arg(code));
    terminateSession(code);
}

void Client::terminate()
{
    terminateSession(0);
}

void Client::exitDrav()
{
    exitIfPending();
}
