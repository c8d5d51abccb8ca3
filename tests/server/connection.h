#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QTcpSocket;
class Transcript;
struct Reply;

// Ends the connection with a reset (TCP RST) rather than a close, as the
// system of a crashed or killed server does; what was written before it has
// gone out. Deletes the socket later.
void resetConnection(QTcpSocket* socket);

// One client connection: greets, splits what arrives into command lines,
// records them and answers them one after another, in order of arrival.
class Connection : public QObject
{
    Q_OBJECT

public:
    Connection(QTcpSocket* socket, Transcript& commandLog, Transcript& rawLog, QObject* parent);

    // Greets after the delay, in milliseconds.
    void greet(const QByteArray& greeting, int delayMs);
    // Sends the bytes and waits until the system has taken them all, so that
    // they still go out when the server ends right after.
    void sendBeforeTheEnd(const QByteArray& bytes);

private:
    void readCommands();
    void answerWaitingCommands();
    // A delayed reply, a close or an exit holds back the later commands.
    void carryOut(const Reply& reply);
    void finishDelayedReply(const QByteArray& bytes);
    void send(const QByteArray& bytes);
    void floodMore();

    QTcpSocket* socket;
    Transcript& commandLog;
    Transcript& rawLog;
    QByteArray partialLine;
    QList<QByteArray> waitingCommands;
    bool replyDelayed = false;
    bool closing = false;
    QByteArray floodText;
    qint64 floodLinesSent = 0;
};
