#include "connection.h"

#include "chatter.h"
#include "replyscript.h"
#include "transcript.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

// A flood keeps about this much queued for the client, no more.
constexpr qint64 floodChunkBytes = 64 * 1024;
// How long the end of a connection waits for what was written to reach the
// client's system; a client whose system takes nothing more is not waited for.
constexpr int deliveryWaitMs = 10000;

QByteArray withoutLineEnd(QByteArray line)
{
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

// Until the client's system has acknowledged every byte written, so that a
// reset or a close that follows cannot overtake or discard any of them.
void deliverEverything(QTcpSocket* socket)
{
    const QDeadlineTimer deadline(deliveryWaitMs);
    while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
    }
    const int descriptor = static_cast<int>(socket->socketDescriptor());
    int unacknowledged = 0;
    while (::ioctl(descriptor, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 && !deadline.hasExpired())
        QThread::msleep(1);
}

void resetConnection(QTcpSocket* socket)
{
    deliverEverything(socket);
    const linger resetAtClose{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &resetAtClose, sizeof resetAtClose);
    socket->abort();
    socket->deleteLater();
}

// The end of what the server sends goes out right behind the bytes, ahead of
// anything that the client sends afterwards; then the socket is closed, so
// that what still comes is answered with a reset, as a server that has
// finished answers it.
void closeConnection(QTcpSocket* socket)
{
    deliverEverything(socket);
    ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
    socket->abort();
}

Connection::Connection(QTcpSocket* socket, Transcript& commandLog, Transcript& rawLog, QObject* parent)
    : QObject(parent), socket(socket), commandLog(commandLog), rawLog(rawLog)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &Connection::readCommands);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QTcpSocket::bytesWritten, this, &Connection::floodMore);
}

// As a real server would, it answers nothing before its greeting: commands
// that come earlier are answered after it.
void Connection::greet(const QByteArray& greeting, int delayMs)
{
    if (delayMs == 0) {
        send(greeting);
        return;
    }
    replyDelayed = true;
    QTimer::singleShot(delayMs, this, [this, greeting] { finishDelayedReply(greeting); });
}

void Connection::resetAfter(const QByteArray& bytes)
{
    closing = true;
    floodText.clear();
    send(bytes);
    resetConnection(socket);
    deleteLater();
}

void Connection::readCommands()
{
    const QByteArray bytes = socket->readAll();
    rawLog.append(bytes);
    partialLine += bytes;
    qsizetype lineFeed;
    while ((lineFeed = partialLine.indexOf('\n')) >= 0) {
        const QByteArray command = withoutLineEnd(partialLine.left(lineFeed + 1));
        partialLine.remove(0, lineFeed + 1);
        commandLog.append(command + '\n');
        waitingCommands.append(command);
    }
    answerWaitingCommands();
}

void Connection::answerWaitingCommands()
{
    while (!replyDelayed && !closing && !waitingCommands.isEmpty())
        carryOut(replyTo(waitingCommands.takeFirst()));
}

void Connection::carryOut(const Reply& reply)
{
    if (reply.exitStatus >= 0) {
        QCoreApplication::exit(reply.exitStatus);
        closing = true;
        return;
    }
    if (reply.closeConnection) {
        closing = true;
        send(reply.bytes);
        closeConnection(socket);
        return;
    }
    if (reply.resetConnection) {
        resetAfter(reply.bytes);
        return;
    }
    if (reply.halfClose) {
        closing = true;
        send(reply.bytes);
        ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
        return;
    }
    if (!reply.laterBytes.isEmpty())
        QTimer::singleShot(reply.laterMs, this, [this, bytes = reply.laterBytes] { send(bytes); });
    if (!reply.floodText.isEmpty()) {
        closing = true;
        floodText = reply.floodText;
        floodMore();
        return;
    }
    chatter(reply.chatterBytes);
    if (reply.delayMs > 0) {
        replyDelayed = true;
        QTimer::singleShot(reply.delayMs, this, [this, bytes = reply.bytes] { finishDelayedReply(bytes); });
        return;
    }
    send(reply.bytes);
}

void Connection::finishDelayedReply(const QByteArray& bytes)
{
    replyDelayed = false;
    send(bytes);
    answerWaitingCommands();
}

// Writes the next lines of a flood whenever what is queued runs low.
void Connection::floodMore()
{
    if (floodText.isEmpty() || socket->bytesToWrite() > floodChunkBytes)
        return;
    QByteArray chunk;
    while (chunk.size() < floodChunkBytes)
        chunk += floodText + ' ' + QByteArray::number(++floodLinesSent) + "\r\n";
    socket->write(chunk);
}

void Connection::send(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    socket->write(bytes);
    socket->flush();
}
