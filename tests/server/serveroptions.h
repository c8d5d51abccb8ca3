#pragma once

#include "extraoptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct ServerOptions
{
    bool quiet = false;
    quint16 port = 0;
    QString portFile;
    QString commandLog;
    QString rawLog;
    QString argumentsFile;
    QByteArray greeting = "OK\r\n";
    int greetingDelayMs = 0;
    bool closeAtOnce = false;
    bool resetAtOnce = false;
    bool ignoreTerminate = false;
    qint64 lastLineLength = 0;
    bool dieWithParent = false;
    int exitAfterMs = -1;
    int listenDelayMs = 0;
    qint64 chatterBytes = 0;
};

// Reads the options; on a bad one returns nothing and says why in `error`.
std::optional<ServerOptions> parseServerOptions(const QStringList& words, QString& error);
