/*
 * Matches identifiers and marker lines character by character: an identifier starts with an ASCII
 * letter, then takes letters, digits or underscores, and a marker skips blanks and tabs around the
 * "!".
 */
#include "common/patterns.h"

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

bool IdentifierPattern::isFirstCharacter(QChar c)
{
    return isAsciiLetter(c.unicode());
}

bool IdentifierPattern::isCharacter(QChar c)
{
    const char16_t code = c.unicode();
    return isAsciiLetter(code) || (code >= u'0' && code <= u'9') || code == u'_';
}

qsizetype IdentifierPattern::prefixLength(QStringView text)
{
    // Empty text or a start that is not a letter gives 0; for example "9a" gives 0, and "ab_1 x"
    // gives 4.
    if (text.isEmpty() || !isFirstCharacter(text.front()))
        return 0;
    qsizetype length = 1;
    while (length < text.size() && isCharacter(text.at(length)))
        ++length;
    return length;
}

bool IdentifierPattern::exactMatch(QStringView text) const
{
    // The emptiness check is needed because the empty text would otherwise match, its prefix
    // length 0 equalling its size.
    return !text.isEmpty() && prefixLength(text) == text.size();
}

bool MarkerPattern::exactMatch(QStringView line) const
{
    qsizetype i = 0;
    while (i < line.size() && isBlankOrTab(line.at(i)))
        ++i;
    if (i == line.size() || line.at(i) != QLatin1Char('!'))
        return false;
    ++i;
    while (i < line.size() && isBlankOrTab(line.at(i)))
        ++i;
    // Only the start is compared, so "!beginning" matches the word "begin".
    return line.sliced(i).startsWith(word);
}
