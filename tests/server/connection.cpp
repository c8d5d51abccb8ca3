/*
 * Serves one client socket: each read is logged raw, cut into lines at LF, logged as commands and
 * queued, then answered in order through replyTo. Two flags gate the queue: replyDelayed holds it
 * while a greeting or sleep timer runs, and closing stops it once a close, reset, half-close, exit
 * or flood has begun. A flood is fed from bytesWritten, which tops the write buffer up in 64 KiB
 * steps.
 */
#include "connection.h"

#include "chatter.h"
#include "replyscript.h"
#include "transcript.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

// A flood keeps about this much queued for the client, no more.
constexpr qint64 floodChunkBytes = 64 * 1024;

QByteArray withoutLineEnd(QByteArray line)
{
    // The line still ends with its LF here; a CR before it is dropped too, so "ls\r\n" and "ls\n"
    // give the same command.
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

void resetConnection(QTcpSocket* socket)
{
    socket->flush();
    // Linger on with a zero timeout makes the close done by abort send RST instead of FIN; the
    // flush before it hands queued bytes to the system first.
    const linger resetAtClose{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &resetAtClose, sizeof resetAtClose);
    socket->abort();
    socket->deleteLater();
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
    // Queued commands stay unanswered until the timer fires; the timer is bound to this, so a
    // connection deleted meanwhile never gets the call.
    QTimer::singleShot(delayMs, this, [this, greeting] { finishDelayedReply(greeting); });
}

void Connection::sendBeforeTheEnd(const QByteArray& bytes)
{
    constexpr int patienceMs = 5000;
    socket->write(bytes);
    while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(patienceMs)) {
    }
}

void Connection::readCommands()
{
    const QByteArray bytes = socket->readAll();
    rawLog.append(bytes);
    partialLine += bytes;
    qsizetype lineFeed;
    // Example: a read of "a\nb" yields the command "a" and keeps "b" until its LF comes in a later
    // read.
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
        // exit only asks the event loop to stop once control returns to it; setting closing keeps
        // the rest of this queue from running meanwhile.
        QCoreApplication::exit(reply.exitStatus);
        closing = true;
        return;
    }
    if (reply.closeConnection) {
        closing = true;
        socket->disconnectFromHost();
        return;
    }
    if (reply.resetConnection) {
        closing = true;
        send(reply.bytes);
        resetConnection(socket);
        deleteLater();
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
    // Returns while more than a chunk is still queued, so memory stays bounded; otherwise whole
    // numbered lines are added until at least 64 KiB are gathered.
    if (floodText.isEmpty() || socket->bytesToWrite() > floodChunkBytes)
        return;
    QByteArray chunk;
    while (chunk.size() < floodChunkBytes)
        chunk += floodText + ' ' + QByteArray::number(++floodLinesSent) + "\r\n";
    socket->write(chunk);
}

void Connection::send(const QByteArray& bytes)
{
    // An empty reply, as "raw" with no text gives, writes nothing.
    if (bytes.isEmpty())
        return;
    socket->write(bytes);
    socket->flush();
}
