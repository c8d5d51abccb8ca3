#pragma once

// The user's locale decides how bytes from outside become text and back:
// command files, standard input, command-line words, file names and the
// output. UTF-8 in a UTF-8 locale, otherwise Latin-1, so that in the C locale
// every byte passes through unchanged and a name on disk is the name given.

#include <QByteArray>
#include <QString>
#include <QStringConverter>

QStringConverter::Encoding localeEncoding();

QString fromLocaleBytes(const QByteArray& bytes);
QByteArray toLocaleBytes(const QString& text);
