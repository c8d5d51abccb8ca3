#pragma once

// White space, wherever drav strips, splits or simplifies text: the
// characters 9 to 13 and the Unicode space, line and paragraph separators.
// Qt's own trimmed() and simplified() also take U+0085 (NEL, the byte 0x85 in
// a Latin-1 file), which here is an ordinary character.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

bool isWhiteSpace(QChar c);

// The text without white space at either end; the text itself, not a copy,
// when there is none.
QString stripWhiteSpace(const QString& text);
QStringView stripWhiteSpace(QStringView text);

// The pieces of the text between runs of white space; never an empty piece.
QStringList splitWords(const QString& text);
