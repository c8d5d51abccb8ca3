#pragma once

#include <QString>
#include <QStringList>

// A client-command line taken apart: what every command works with.
struct ClientCommand
{
    // The line exactly as read: neither stripped nor expanded.
    QString rawLine;
    // Stripped, without the "!" and the blanks and tabs after it, expanded once.
    QString text;
    // The text split at white space; never empty when a command runs.
    QStringList words;
    // words[0] in lower case.
    QString word;

    // The text behind the command word and the one separator after it.
    QString argumentText() const { return text.mid(words.first().size() + 1); }
    qsizetype count() const { return words.size(); }
};
