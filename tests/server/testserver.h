#pragma once

#include "serveroptions.h"
#include "transcript.h"

#include <QObject>
#include <QTcpServer>

// Listens on the loopback address and hands each accepted connection to its
// own Connection, so that several clients can be served at once.
class TestServer : public QObject
{
    Q_OBJECT

public:
    explicit TestServer(const ServerOptions& options);

    // Opens the logs; false (with the reason in `error`) when one cannot be.
    bool openLogs(QString& error);
    // Listens and announces the port; false (with the reason) when it cannot.
    bool listen(QString& error);
    // Sends the bytes to every client still connected, before the server ends.
    void sendToEveryClient(const QByteArray& bytes);

private:
    void acceptConnections();
    bool writePortFile(quint16 port, QString& error) const;

    const ServerOptions options;
    QTcpServer server;
    Transcript commandLog;
    Transcript rawLog;
};
