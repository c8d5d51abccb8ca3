#include "common/whitespace.h"

bool isWhiteSpace(QChar c)
{
    const char16_t code = c.unicode();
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

QString stripWhiteSpace(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text.at(begin)))
        ++begin;
    while (end > begin && isWhiteSpace(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.sliced(begin, end - begin);
}

QStringList splitWords(const QString& text)
{
    QStringList words;
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (;;) {
        while (i < size && isWhiteSpace(text.at(i)))
            ++i;
        if (i == size)
            return words;
        const qsizetype start = i;
        while (i < size && !isWhiteSpace(text.at(i)))
            ++i;
        words.append(text.sliced(start, i - start));
    }
}
