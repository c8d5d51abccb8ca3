#include "terminal/markupscan.h"

#include "terminal/richtextlimits.h"

#include <QString>

#include <algorithm>
#include <optional>

namespace {

// The parser makes every cell of a table's grid, some microseconds each, and
// the check after parsing copies them once more; that check then holds the
// cells that are laid out to maximumTableCells. A line whose tags could make
// more cells than this is not parsed at all: making them alone could take a
// good part of a second.
constexpr qint64 maximumPossibleCells = 32768;
// Any larger span counts as this: enough to refuse a table that has one,
// small enough that no estimate overflows.
constexpr qint64 largeSpan = 1 << 20;
// Any larger character code counts as this, which is no character.
constexpr char32_t largeCode = 0x110000;

// The value of the character as a digit in the base (any script's decimal
// digits, and Latin letters above 9), or -1.
int digitValue(QChar c, int base)
{
    int value = c.digitValue();
    const char16_t code = c.toLower().unicode();
    if (value < 0 && code >= u'a' && code <= u'z')
        value = code - u'a' + 10;
    return value < base ? value : -1;
}

struct Reference
{
    QString text;
    qsizetype end;
};

// The numeric character reference whose digits begin at `at`, read with or
// without its closing ";"; none when no digit follows.
std::optional<Reference> numericReferenceAt(QStringView line, qsizetype at, int base)
{
    char32_t code = 0;
    qsizetype end = at;
    for (; end < line.size() && digitValue(line[end], base) >= 0; ++end)
        code = std::min<char32_t>(code * base + digitValue(line[end], base), largeCode);
    if (end == at)
        return std::nullopt;
    return Reference{QString::fromUcs4(&code, 1), end < line.size() && line[end] == u';' ? end + 1 : end};
}

// What the parser could read for the "&" at `at`: a numeric reference stands
// for its character, a named one for a blank, since none stands for a letter
// or a digit; anything else is the "&" itself.
Reference referenceAt(QStringView line, qsizetype at)
{
    qsizetype end = at + 1;
    if (end < line.size() && line[end] == u'#') {
        const bool hexadecimal = end + 1 < line.size() && (line[end + 1] == u'x' || line[end + 1] == u'X');
        if (const std::optional<Reference> numeric =
                numericReferenceAt(line, end + (hexadecimal ? 2 : 1), hexadecimal ? 16 : 10))
            return *numeric;
    }
    while (end < line.size() && line[end].isLetterOrNumber())
        ++end;
    if (end == at + 1)
        return {QStringLiteral("&"), end};
    return {QStringLiteral(" "), end < line.size() && line[end] == u';' ? end + 1 : end};
}

// The line as the parser could read a name or a value in it, with every
// character reference in its place decoded.
QString withReferencesDecoded(QStringView line)
{
    QString decoded;
    decoded.reserve(line.size());
    for (qsizetype at = 0; at < line.size();) {
        if (line[at] != u'&') {
            decoded += line[at++];
            continue;
        }
        const Reference reference = referenceAt(line, at);
        decoded += reference.text;
        at = reference.end;
    }
    return decoded;
}

// The number made of the digits that follow `at`, up to a letter or the end
// of a tag: whatever else the parser allows around a value and its digits
// (blanks, "=", quotes, signs, what references stand for), it is skipped.
qint64 numberAfter(QStringView text, qsizetype at)
{
    qint64 number = 0;
    for (; at < text.size() && !text[at].isLetter() && text[at] != u'<' && text[at] != u'>'; ++at) {
        if (text[at].isDigit())
            number = std::min(number * 10 + text[at].digitValue(), largeSpan);
    }
    return number;
}

// The largest number after the text "span" (colspan, rowspan, in any case)
// anywhere in the line; at least 1.
qint64 largestSpan(QStringView line)
{
    const QString decoded = withReferencesDecoded(line);
    const QStringView span = u"span";
    qint64 largest = 1;
    for (qsizetype at = decoded.indexOf(span, 0, Qt::CaseInsensitive); at >= 0;
         at = decoded.indexOf(span, at + 1, Qt::CaseInsensitive))
        largest = std::max(largest, numberAfter(decoded, at + span.size()));
    return largest;
}

bool canBeginName(QChar c)
{
    return c.isLetterOrNumber() || c == u'&';
}

bool canBeInName(QChar c)
{
    return canBeginName(c) || c == u'#' || c == u';';
}

// The name that the tag opened by the "<" at `open` could have: after
// whatever stands before it (blanks, quotes, a slash and the like), a run of
// letters, digits and character references.
QStringView possibleTagName(QStringView line, qsizetype open)
{
    qsizetype start = open + 1;
    while (start < line.size() && !canBeginName(line[start]) && line[start] != u'<')
        ++start;
    qsizetype end = start;
    while (end < line.size() && canBeInName(line[end]))
        ++end;
    return line.sliced(start, end - start);
}

// At most how many cells all the tables of a line can have, from the
// openings of tags that can start a row (a name beginning with "t": table,
// tr, td, th and more), those of cells (td, th), and the largest span. A cell
// adds at most `span` columns to any row, its own or one it spans down into,
// and a row comes from such a tag or from a span. Without spans, a table of R
// rows whose widest row has W cells needs R + W - 1 of the tags at least, so
// R x W, and the cells of all the tables together, stay within
// ((rowTags + 1) / 2)^2.
qint64 possibleCells(qint64 rowTags, qint64 cellTags, qint64 span)
{
    if (cellTags == 0)
        return 0;
    if (span > 1)
        return (rowTags + span) * span * cellTags;
    const qint64 half = (rowTags + 2) / 2;
    return half * half;
}

} // namespace

bool markupWithinLimits(QStringView line)
{
    if (line.size() > maximumRichTextLength)
        return false;
    qint64 rowTags = 0;
    qint64 cellTags = 0;
    for (qsizetype open = line.indexOf(u'<'); open >= 0; open = line.indexOf(u'<', open + 1)) {
        const QStringView name = possibleTagName(line, open);
        // A style sheet makes the parser match each of its rules against each
        // element and its ancestors. The parser reads character references
        // in names too: a name spelt with one could be any name, "style"
        // included.
        if (name.contains(u'&') || name.startsWith(u"style", Qt::CaseInsensitive))
            return false;
        rowTags += name.startsWith(u't', Qt::CaseInsensitive) ? 1 : 0;
        cellTags += name.startsWith(u"td", Qt::CaseInsensitive) || name.startsWith(u"th", Qt::CaseInsensitive) ? 1 : 0;
    }
    return possibleCells(rowTags, cellTags, cellTags == 0 ? 1 : largestSpan(line)) <= maximumPossibleCells;
}
