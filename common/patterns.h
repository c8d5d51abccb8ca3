#pragma once

// The run-wide patterns, written out by hand: every interpreted line passes
// through them, and a general regular-expression engine costs far more than
// these few comparisons. Each has the meaning of the regular expression named
// in its comment, matched against the whole text, case-sensitively.

#include <QChar>
#include <QLatin1String>
#include <QStringView>

// "[A-Za-z][A-Za-z0-9_]*": the name of a variable.
class IdentifierPattern
{
public:
    static bool isFirstCharacter(QChar c);
    static bool isCharacter(QChar c);
    // The length of the identifier at the start of the text; 0 when none.
    static qsizetype prefixLength(QStringView text);

    bool exactMatch(QStringView text) const;
};

// "[ \t]*![ \t]*WORD.*": a line whose "!", blanks and tabs around it allowed,
// is followed by the word, whatever comes after it ("!beginning" too).
class MarkerPattern
{
public:
    constexpr explicit MarkerPattern(const char* word) : word(word) {}

    bool exactMatch(QStringView line) const;

private:
    QLatin1String word;
};
