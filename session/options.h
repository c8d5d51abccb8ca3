#pragma once

#include <QString>
#include <QStringList>

// What the option words leave for the entry point. The settings themselves
// (debugLevel, verbose, serverHost, ...) are set as the letters are read.
struct Options
{
    // Connection time budget in ms: 10, and 5000 more for each -l or -L.
    int timeBudget = 10;
    // Null unless -L named a program; an empty name stays empty.
    QString serverProgram;
    // The words after the options: command files and name=value settings.
    QStringList words;
    bool helpRequested = false;
    // Non-zero when an option was wrong: the run ends with it and the message.
    int errorStatus = 0;
    QString errorMessage;
};

// Reads the option words of `args` (the program name excluded). An -o file is
// opened and the output moved onto it at once, so an -h after it writes the
// usage text there.
Options readOptions(const QStringList& args);

// Takes out the X11 options that the toolkit handles itself on an X display,
// with their arguments, where the platform in use has left them in place.
QStringList withoutToolkitOptions(const QStringList& args);
