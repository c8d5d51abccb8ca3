#pragma once

// The session object: one per run. It connects to the Ruzo server within a
// time budget, sends each server command that the interpreter leaves ready
// when a status line releases it, and hands the replies on.

#include "interpreter/interpreter.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

class ServerSocket;

class Client : public Interpreter
{
    Q_OBJECT

public:
    Client(const QString& host, int port, int connectTimeBudget);
    ~Client() override;

    // At the end of the run: handles every reply line already received,
    // without showing it, so that each reaches the output. Waits for nothing.
    void handleReceivedLines();

public slots:
    void sendText(const QString& text);
    // Reads on after a pause or a typed line and sends the next command.
    void resume();
    void exitDrav();

signals:
    // Every line from the server, as received, line end included.
    void receivedText(const QString& line);

private slots:
    // Handles the complete lines that have come; never runs inside itself.
    void readyRead();
    void connected();
    // code 0: an attempt failed; 1: the host name cannot be resolved;
    // 2: reading from the connection failed.
    void socket_error(int code);
    void hostFound();
    bool sendCommand();
    void connectToHost();
    void terminate();
    void connectionClosed();

private:
    // Reading replies.
    void takeArrivedBytes();
    void findLineEnds();
    void handleNextLine(bool shownAsReceived, bool& lastLineSentNothing);
    qsizetype nextLineLength() const;
    void handleReplyLine(QLatin1StringView received, bool shownAsReceived, bool& lastLineSentNothing);
    void noteNegativeReply();
    void afterRead();
    void dropHandledReplies();

    int connectTimeLeft;
    int retryInterval;
    quint32 port;
    QString host;
    ServerSocket* socket;
    bool firstAttempt = true;
    bool hostFoundReported = false;
    // Commands wait for the server's greeting, its first status line.
    bool greeted = false;
    bool closedByServer = false;

    // Bytes from the server not yet handled: complete lines, then the start
    // of one whose line end has not come yet.
    QByteArray replies;
    qsizetype repliesHandled = 0;
    // Just after the last line end in `replies`, and how far it was searched.
    qsizetype completeLinesEnd = 0;
    qsizetype searchedForLineEnds = 0;
    bool readingReplies = false;
};
