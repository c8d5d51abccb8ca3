#pragma once

#include <QByteArray>

// What the server does about one command line.
struct Reply
{
    QByteArray bytes;              // sent with a single write, as they stand
    int delayMs = 0;               // the reply waits this long; later commands wait behind it
    qint64 chatterBytes = 0;       // written to stdout and to stderr before the reply
    bool closeConnection = false;  // after the bytes, close the connection
    bool resetConnection = false;  // after the bytes, reset the connection (TCP RST)
    bool halfClose = false;        // after the bytes, stop sending but go on reading
    QByteArray laterBytes = {};    // sent laterMs after the reply; later commands do not wait
    int laterMs = 0;
    int exitStatus = -1;           // 0 or more: the server ends with it, without a reply
    QByteArray floodText = {};     // not empty: output lines of this text for ever, no status line
};

// An output line of that many characters "0123456789012...", line end
// included: what "long <length>" sends before its status line.
QByteArray digitLine(qint64 length);

// The reply that the command text asks for (the command words are listed at
// the top of main.cpp). The command comes without its line end.
Reply replyTo(const QByteArray& command);
