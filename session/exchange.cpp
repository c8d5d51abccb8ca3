#include "session/client.h"

#include "common/endofrun.h"
#include "common/output.h"
#include "common/settings.h"
#include "common/whitespace.h"
#include "interpreter/inputblock.h"
#include "session/serversocket.h"

#include <QMetaMethod>

#include <cstring>

namespace {

const QString serverCommandColour = QStringLiteral("COLOR=#0000FF");
const QString outputKey = QStringLiteral("{OUTPUT}");
const QString noEchoKey = QStringLiteral("{NOECHO}");
constexpr qsizetype largeReplyBuffer = 1024 * 1024;
// How far reading runs ahead of the lines handled. Beyond it the server is
// held back by the connection itself, so that a flood of output cannot fill
// memory faster than the window shows it, and an end of the run has little
// left to write.
constexpr qint64 readAheadLimit = 256 * 1024;

} // namespace

bool Client::sendCommand()
{
    if (!hasCommand())
        return false;
    // The greeting's status line sends the first command: one sent before it
    // would take the greeting for its reply. Once an end of the run has been
    // requested, nothing more goes out: a script's own !exit guards what
    // follows it.
    if (!greeted || endRequested())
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

// Latin-1, one byte per character; what Latin-1 lacks goes out as "?". The
// bytes go out at once, not at the next turn of the event loop: the server
// is waiting for them.
void Client::sendText(const QString& text)
{
    if (text.isEmpty())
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

// A read handles the lines that had come when it began. In interactive mode
// the window handles events while it shows a line, and more lines come in
// meanwhile; they wait for a read of their own, so that a flood of output
// cannot keep control from the event loop. Once an end of the run has been
// requested, the lines are no longer shown, only written: the end then has
// little left to do.
//
// A status line that finds nothing more to send ends a batch run only when it
// is the last line of the read.
void Client::readyRead()
{
    if (readingReplies)
        return;
    takeArrivedBytes();
    const qsizetype end = completeLinesEnd;
    if (repliesHandled == end)
        return;
    readingReplies = true;
    const bool shownAsReceived = isSignalConnected(QMetaMethod::fromSignal(&Client::receivedText));
    bool lastLineSentNothing = false;
    do
        handleNextLine(shownAsReceived && !endRequested(), lastLineSentNothing);
    while (repliesHandled < end);
    readingReplies = false;
    if (lastLineSentNothing && quitWhenDone && command.isEmpty() && !waiting)
        terminate();
    afterRead();
}

void Client::handleReceivedLines()
{
    socket->readWaiting(replies);
    findLineEnds();
    bool lastLineSentNothing = false;
    while (repliesHandled < completeLinesEnd)
        handleNextLine(false, lastLineSentNothing);
}

void Client::handleNextLine(bool shownAsReceived, bool& lastLineSentNothing)
{
    const QLatin1StringView received(replies.constData() + repliesHandled, nextLineLength());
    repliesHandled += received.size();
    handleReplyLine(received, shownAsReceived, lastLineSentNothing);
}

// What has come moves into one buffer, where the lines are split, unless
// the lines waiting there already reach the read-ahead limit. A line that has
// not ended yet never stops the reading.
void Client::takeArrivedBytes()
{
    if (completeLinesEnd - repliesHandled >= readAheadLimit)
        return;
    socket->read(replies, readAheadLimit);
    findLineEnds();
}

// Only the new bytes are searched for a line end, so a long line is not
// searched again with each piece of it that comes.
void Client::findLineEnds()
{
    const char* begin = replies.constData() + searchedForLineEnds;
    const void* lastLineEnd = memrchr(begin, '\n', static_cast<size_t>(replies.size() - searchedForLineEnds));
    if (lastLineEnd)
        completeLinesEnd = static_cast<const char*>(lastLineEnd) - replies.constData() + 1;
    searchedForLineEnds = replies.size();
}

// The length of the next line, its line end included; there is one.
qsizetype Client::nextLineLength() const
{
    const char* begin = replies.constData() + repliesHandled;
    const void* lineEnd = memchr(begin, '\n', static_cast<size_t>(completeLinesEnd - repliesHandled));
    return static_cast<const char*>(lineEnd) - begin + 1;
}

// The line stays in bytes unless someone wants it as text: the window, the
// variable OUTPUT or the reply trace.
void Client::handleReplyLine(QLatin1StringView received, bool shownAsReceived, bool& lastLineSentNothing)
{
    if (shownAsReceived)
        emit receivedText(QString(received));
    const QLatin1StringView line = received.size() < 2 ? received : received.chopped(2);
    if (debugLevel >= 3)
        writeMessage(tr("server reply:   %1\n").arg(line));
    const bool negative = line == negativeReply;
    if (negative && debugLevel != 0)
        noteNegativeReply();
    if (negative || line == positiveReply) {
        greeted = true;
        lastReplyNegative = negative;
        lastLineSentNothing = !sendCommand();
        return;
    }
    lastLineSentNothing = false;
    if (variables.contains(outputKey))
        variables.setValue(outputKey, QString(line));
    if (!variables.contains(noEchoKey))
        writeOutputLine(line);
}

// With no block left (a negative greeting before any input, or an extra
// status line after it), the note names line 0 of no file.
void Client::noteNegativeReply()
{
    const int line = blocks.isEmpty() ? 0 : blocks.first()->currentLineNumber();
    const QString file = blocks.isEmpty() ? QString() : blocks.first()->currentFileName();
    writeMessage(tr("Negative server response at line %1 of file %2!\n").arg(QString::number(line), file));
}

// Lines left over are handled on a later turn of the event loop, and so are
// bytes that came in while the read ran. Once every line is handled, a close
// by the server ends the run; a reset is a failed read.
void Client::afterRead()
{
    dropHandledReplies();
    if (repliesHandled < completeLinesEnd)
        QMetaObject::invokeMethod(this, &Client::readyRead, Qt::QueuedConnection);
    else if (closedByServer && socket->endedInFailure())
        socket_error(2);
    else if (closedByServer)
        terminate();
    else
        socket->awaitBytes();
}

// Handled bytes are dropped once they make up half the buffer, so that the
// lines that remain are moved a bounded number of times. A long line does not
// keep its memory for the rest of the run.
void Client::dropHandledReplies()
{
    if (repliesHandled == 0 || repliesHandled < replies.size() - repliesHandled)
        return;
    if (repliesHandled == replies.size() && replies.capacity() > largeReplyBuffer)
        replies = QByteArray();
    else
        replies.remove(0, repliesHandled);
    completeLinesEnd -= repliesHandled;
    searchedForLineEnds -= repliesHandled;
    repliesHandled = 0;
}

// The server's last lines come before its close, but a read that the window
// interrupted may not have handled them yet.
void Client::connectionClosed()
{
    closedByServer = true;
    if (!readingReplies)
        afterRead();
}
