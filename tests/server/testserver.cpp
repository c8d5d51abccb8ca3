#include "testserver.h"

#include "connection.h"

#include <QSaveFile>
#include <QTcpSocket>

#include <cstdio>

TestServer::TestServer(const ServerOptions& options) : options(options)
{
    connect(&server, &QTcpServer::newConnection, this, &TestServer::acceptConnections);
}

bool TestServer::openLogs(QString& error)
{
    // The command log is opened before the raw log; the first that fails names its file and stops
    // the loop.
    for (const auto& [transcript, fileName] : {std::pair{&commandLog, options.commandLog}, std::pair{&rawLog, options.rawLog}}) {
        if (!transcript->open(fileName)) {
            error = QStringLiteral("cannot open log file %1").arg(fileName);
            return false;
        }
    }
    return true;
}

bool TestServer::listen(QString& error)
{
    if (!server.listen(QHostAddress::LocalHost, options.port)) {
        error = QStringLiteral("cannot listen on port %1: %2").arg(QString::number(options.port), server.errorString());
        return false;
    }
    // serverPort gives the bound port, which differs from options.port when that is 0.
    const quint16 port = server.serverPort();
    if (!options.portFile.isEmpty() && !writePortFile(port, error))
        return false;
    if (!options.quiet) {
        std::printf("ruzo-test-server: listening on 127.0.0.1 port %u\n", static_cast<unsigned>(port));
        std::fflush(stdout);
    }
    return true;
}

void TestServer::sendToEveryClient(const QByteArray& bytes)
{
    // Connections are direct children of the server, created in acceptConnections; each is written
    // to and drained in turn.
    for (Connection* connection : findChildren<Connection*>(Qt::FindDirectChildrenOnly))
        connection->sendBeforeTheEnd(bytes);
}

void TestServer::acceptConnections()
{
    // Takes every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        if (options.closeAtOnce) {
            socket->close();
            socket->deleteLater();
            continue;
        }
        if (options.resetAtOnce) {
            resetConnection(socket);
            continue;
        }
        auto* connection = new Connection(socket, commandLog, rawLog, this);
        connection->greet(options.greeting, options.greetingDelayMs);
    }
}

// Written whole or not at all, so that a reader never sees half a number.
bool TestServer::writePortFile(quint16 port, QString& error) const
{
    QSaveFile file(options.portFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(port) + '\n') < 0 || !file.commit()) {
        error = QStringLiteral("cannot write port file %1").arg(options.portFile);
        return false;
    }
    return true;
}
