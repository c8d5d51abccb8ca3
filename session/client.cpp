#include "session/client.h"

#include "common/endofrun.h"
#include "common/settings.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr int maxRetryInterval = 100;
// How far the socket reads ahead of the lines handled. Beyond it the server
// is held back by the connection itself, so that a flood of output cannot
// fill memory faster than the window shows it, and an end of the run has
// only this much left to write.
constexpr qint64 readAheadLimit = 256 * 1024;

} // namespace

Client::Client(const QString& host, int port, int connectTimeBudget)
    : connectTimeLeft(connectTimeBudget)
    , retryInterval(static_cast<unsigned>(connectTimeBudget) <= maxRetryInterval ? connectTimeBudget : maxRetryInterval)
    , port(static_cast<quint32>(port))
    , host(host)
    , socket(new QTcpSocket(this))
{
    socket->setReadBufferSize(readAheadLimit);
    // The outcomes of an attempt come from the event loop, also those that Qt
    // reports inside connectToHost (a numeric address is "found" at once), so
    // that the messages keep one order whatever the host.
    connect(&resumeTimer, &QTimer::timeout, this, &Client::resume);
    // How the connection ended is asked while the kernel still knows it.
    connect(socket, &QAbstractSocket::connected, this, [this] { resetDetector.watch(socket->socketDescriptor()); });
    connect(socket, &QAbstractSocket::errorOccurred, this, &Client::noteHowTheConnectionEnded);
    connect(socket, &QAbstractSocket::errorOccurred, this, &Client::reportSocketError, Qt::QueuedConnection);
    connect(socket, &QAbstractSocket::disconnected, this, &Client::connectionClosed, Qt::QueuedConnection);
    connect(socket, &QIODevice::readyRead, this, &Client::readyRead);
    connect(socket, &QAbstractSocket::hostFound, this, &Client::hostFound, Qt::QueuedConnection);
    connect(socket, &QAbstractSocket::connected, this, &Client::connected, Qt::QueuedConnection);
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
    if (firstAttempt && verbose) {
        const int status = socket->error() == QAbstractSocket::UnknownSocketError ? 0 : socket->error();
        writeMessage(tr("Socket created: status=%1\n").arg(status));
    }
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
    connectionOpen = true;
    if (verbose)
        writeMessage(tr("Connected to %1.\n").arg(socket->peerName()));
}

void Client::noteHowTheConnectionEnded(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        resetByServer = resetDetector.endedInReset();
}

// Qt's socket errors, told in the three codes of the session: before the
// connection opens, an unknown host is 1 and any other failure 0 (another
// attempt may follow); once it is open, a close by the server is the normal
// end that disconnected() reports (a reset too, once its lines are handled),
// and anything else is a read failure.
void Client::reportSocketError(QAbstractSocket::SocketError error)
{
    if (!connectionOpen)
        socket_error(error == QAbstractSocket::HostNotFoundError ? 1 : 0);
    else if (error != QAbstractSocket::RemoteHostClosedError)
        socket_error(2);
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
