#pragma once

// The TCP connection to the server, on a descriptor of drav's own. Qt's
// socket cannot be used for it: it reports a reset like an orderly close,
// throws away what it has read when a write fails, and loops for good when a
// connection is reset before it has noticed that it is open. Here every
// outcome of an attempt, and the end of the connection, is known exactly and
// comes from the event loop; the bytes that came before a reset are all
// read.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

class QHostInfo;

class ServerSocket : public QObject
{
    Q_OBJECT

public:
    explicit ServerSocket(QObject* parent = nullptr);
    ~ServerSocket() override;
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;

    // One attempt: looks the host name up (an address is taken as it is) and
    // tries its addresses in turn. Nothing is reported from inside the call:
    // hostFound and then connected or attemptFailed come from the event loop.
    void connectToHost(const QString& host, quint16 port);

    // Appends what has come, at most maxBytes, to the buffer; waits for
    // nothing. Reading the end of the connection ends it.
    void read(QByteArray& buffer, qint64 maxBytes);
    // Appends every byte that the system holds for the connection now, and
    // only those, however fast more come.
    void readWaiting(QByteArray& buffer);
    // Asks for readyRead once bytes, or the end, wait again: a readyRead that
    // came while the reader was busy and read nothing is not repeated.
    void awaitBytes();

    // Sends the bytes as soon as the connection takes them, in order. Bytes
    // written while the connection is not open, or once sending has failed,
    // are dropped without a word: reading goes on to the end either way.
    void write(const QByteArray& bytes);

    // The connection has ended because it failed: it was reset (a crashed or
    // killed server), or reading failed. An orderly close by the server is
    // no failure, whatever follows it: a reset provoked by drav's writes
    // into the closed connection, or one that comes later.
    bool endedInFailure() const;

signals:
    void hostFound();
    void connected();
    // The host name could not be resolved, or no address took the connection.
    void attemptFailed(bool hostNotFound);
    // Bytes, or the end of the connection, wait to be read. Emitted once,
    // and again only after a read.
    void readyRead();
    // The end of the connection has been read; nothing follows it.
    void disconnected();

private:
    enum class State { Idle, Connecting, Open, Ended };

    void lookedUp(const QHostInfo& info);
    void startConnecting(const QList<QHostAddress>& addresses);
    void tryNextAddress();
    bool startAttempt(const QHostAddress& address);
    void finishAttempt();
    void open();
    void waitingToBeRead();
    void sendUnsent();
    void noteFailedSend(int error);
    void end(bool failed);
    void closeDescriptor();

    State state = State::Idle;
    int descriptor = -1;
    quint16 port = 0;
    QList<QHostAddress> untriedAddresses;
    QSocketNotifier readable;
    QSocketNotifier writable;
    QByteArray unsent;
    bool sendingFailed = false;
    // Seen before the end was read: by the attempt, or by a send.
    bool resetSeen = false;
    bool failed = false;
};
