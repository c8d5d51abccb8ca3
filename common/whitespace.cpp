/*
 * Applies one white-space rule to single characters, to trimming and to splitting into words; both
 * strip forms and splitWords decide everything through isWhiteSpace.
 */
#include "common/whitespace.h"

#include <QVarLengthArray>

bool isWhiteSpace(QChar c)
{
    const char16_t code = c.unicode();
    // Below 0x80 the range check settles it without a Unicode category lookup; 0x85 falls to the
    // category switch and is not space.
    if (code < 0x80)
        return code == u' ' || (code >= 9 && code <= 13);
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QStringView stripWhiteSpace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text.at(begin)))
        ++begin;
    while (end > begin && isWhiteSpace(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

QString stripWhiteSpace(const QString& text)
{
    const QStringView stripped = stripWhiteSpace(QStringView(text));
    // Same size means nothing was stripped, so the original string is returned and no copy is
    // made.
    if (stripped.size() == text.size())
        return text;
    return stripped.toString();
}

QStringList splitWords(const QString& text)
{
    // The words are found first, so that the list is allocated once.
    QVarLengthArray<QStringView, 16> found;
    const QStringView view(text);
    const qsizetype size = view.size();
    qsizetype i = 0;
    for (;;) {
        while (i < size && isWhiteSpace(view.at(i)))
            ++i;
        // Reached after leading or trailing white space, so an empty or all-blank text yields an
        // empty list.
        if (i == size)
            break;
        const qsizetype start = i;
        while (i < size && !isWhiteSpace(view.at(i)))
            ++i;
        found.append(view.sliced(start, i - start));
    }
    QStringList words;
    words.reserve(found.size());
    for (const QStringView word : found)
        words.append(word.toString());
    return words;
}
