#pragma once

// Run-wide settings, streams, reply words and patterns: the ground floor that
// every part of drav may read. Only the command line and the end of the run
// change them.

#include "common/patterns.h"

#include <QString>
#include <QTextStream>

class QProcess;

extern int debugLevel;
extern bool verbose;
extern bool interactive;
extern bool echoCommands;
extern bool stopOnError;
extern bool quitWhenDone;
extern bool launchServer;
extern quint32 serverPort;
extern QProcess* serverProcess;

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

// Standard output, or the -o file; null until the entry point creates it.
extern QTextStream* outputStream;

// Message texts are translatable in the context "Client"; no translation is
// installed, so they come out as written.
QString clientTr(const char* text);

// Diagnostics appear at once, in the order they are given.
void writeMessage(const QString& text);

// Writes to the output stream; with flush, the text reaches its device at once.
void writeOutput(const QString& text, bool flush);

// Puts both streams on the locale's encoding. Call once the application
// object has taken over the environment's locale.
void useLocaleEncoding();
