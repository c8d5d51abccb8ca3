#pragma once

// Run-wide settings, streams, reply words and patterns: the ground floor that
// every part of drav may read. Only the command line and the end of the run
// change them.

#include "common/patterns.h"

#include <QString>
#include <QTextStream>

class SpawnedProcess;

extern int debugLevel;
extern bool verbose;
extern bool interactive;
extern bool echoCommands;
extern bool stopOnError;
extern bool quitWhenDone;
extern bool launchServer;
extern quint32 serverPort;
extern SpawnedProcess* serverProcess;

extern QString serverHost;
extern const QString positiveReply;
extern const QString negativeReply;
extern QTextStream messageStream;
extern QString programVersion;
extern QString programDate;
extern const IdentifierPattern identifierPattern;
extern const MarkerPattern beginPattern;
extern const MarkerPattern endPattern;
extern const MarkerPattern elsePattern;

// Message texts are translatable in the context "Client"; no translation is
// installed, so they come out as written.
QString clientTr(const char* text);

// Diagnostics appear at once, in the order they are given.
void writeMessage(const QString& text);

// From now until the process ends, Qt's own warnings go through the message
// stream too, as Qt would write them, so that they share its order and its
// rule for a standard error that nobody reads. Call after the message stream
// exists: static objects destroyed at the end find Qt's own handler again.
void sendToolkitMessagesToTheMessageStream();

// Puts the message stream and the output on the locale's encoding. Call once
// the application object has taken over the environment's locale.
void useLocaleEncoding();
