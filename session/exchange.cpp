#include "session/client.h"

#include "common/settings.h"
#include "common/whitespace.h"
#include "interpreter/inputblock.h"

#include <QTcpSocket>

namespace {

const QString serverCommandColour = QStringLiteral("COLOR=#0000FF");
const QString outputKey = QStringLiteral("{OUTPUT}");
const QString noEchoKey = QStringLiteral("{NOECHO}");

} // namespace

bool Client::sendCommand()
{
    if (!hasCommand())
        return false;
    if (stopOnError && lastReplyNegative) {
        halted = true;
        return false;
    }
    if (!variables.isEmpty() && command.contains(QLatin1Char('{')))
        command = substitute(command);
    if (debugLevel >= 2)
        writeMessage(tr("server command: %1\n").arg(command));
    sendText(stripWhiteSpace(command) + QStringLiteral("\r\n"));
    if (echoCommands)
        emit sentText(command, serverCommandColour);
    command = QString();
    return true;
}

// Latin-1, one byte per character; what Latin-1 lacks goes out as "?". A
// text handed over before the first attempt has opened the socket is dropped.
void Client::sendText(const QString& text)
{
    if (text.isEmpty() || !socket->isOpen())
        return;
    socket->write(text.toLatin1());
}

void Client::resume()
{
    waiting = false;
    if (hasCommand())
        sendCommand();
    else if (quitWhenDone && command.isEmpty() && !waiting)
        terminate();
}

// A status line that finds nothing more to send ends a batch run only when it
// is the last line of this read.
void Client::readyRead()
{
    if (!socket->canReadLine())
        return;
    bool lastLineSentNothing = false;
    while (socket->canReadLine()) {
        const QString received = QString::fromLatin1(socket->readLine());
        emit receivedText(received);
        handleReplyLine(received.size() < 2 ? received : received.chopped(2), lastLineSentNothing);
    }
    if (lastLineSentNothing && quitWhenDone && command.isEmpty() && !waiting)
        terminate();
}

void Client::handleReplyLine(const QString& line, bool& lastLineSentNothing)
{
    if (debugLevel >= 3)
        writeMessage(tr("server reply:   %1\n").arg(line));
    const bool negative = line == negativeReply;
    if (negative && debugLevel != 0)
        noteNegativeReply();
    if (negative || line == positiveReply) {
        lastReplyNegative = negative;
        lastLineSentNothing = !sendCommand();
        return;
    }
    lastLineSentNothing = false;
    if (variables.contains(outputKey))
        variables.setValue(outputKey, line);
    if (!variables.contains(noEchoKey))
        writeOutput(line + QLatin1Char('\n'), true);
}

// With no block left (a negative greeting before any input, or an extra
// status line after it), the note names line 0 of no file.
void Client::noteNegativeReply()
{
    const int line = blocks.isEmpty() ? 0 : blocks.first()->currentLineNumber();
    const QString file = blocks.isEmpty() ? QString() : blocks.first()->currentFileName();
    writeMessage(tr("Negative server response at line %1 of file %2!\n").arg(QString::number(line), file));
}
