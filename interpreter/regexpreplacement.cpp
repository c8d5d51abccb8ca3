/*
 * Replaces every match of a QRegExp in a text. The replacement is split once into literal pieces
 * and group numbers, then each match from left to right has those pieces joined in its place, and
 * the text between matches is copied unchanged.
 */
#include "interpreter/regexpreplacement.h"

#include <QList>

namespace {

// A piece of the replacement: literal text, or the number of a group.
struct Piece
{
    QString literal;
    int group = 0;
};

QList<Piece> replacementPieces(const QString& replacement, int groupCount)
{
    QList<Piece> pieces;
    QString literal;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c == QLatin1Char('\\') && i + 1 < replacement.size()) {
            // A character below '0' gives a negative digit and "\0" gives zero, so both fail the
            // range check and are copied as literal text.
            const int digit = replacement.at(i + 1).unicode() - u'0';
            // With two groups, "\3" fails here, so the backslash and then the "3" are copied
            // literally on the next two passes.
            if (digit >= 1 && digit <= 9 && digit <= groupCount) {
                if (!literal.isEmpty())
                    pieces.append({literal, 0});
                literal.clear();
                pieces.append({QString(), digit});
                ++i;
                continue;
            }
        }
        literal.append(c);
    }
    if (!literal.isEmpty())
        pieces.append({literal, 0});
    return pieces;
}

} // namespace

QString replaceMatches(const QRegExp& expression, const QString& text, const QString& replacement)
{
    const QList<Piece> pieces = replacementPieces(replacement, expression.captureCount());
    QString result;
    qsizetype copied = 0;
    qsizetype from = 0;
    QRegExp::CaretMode caret = QRegExp::CaretAtZero;
    while (from <= text.size()) {
        const int at = expression.indexIn(text, static_cast<int>(from), caret);
        if (at < 0)
            break;
        const int length = expression.matchedLength();
        // `copied` marks the end of the previous match, so this copies the unmatched text before
        // the current match.
        result += QStringView(text).sliced(copied, at - copied);
        for (const Piece& piece : pieces)
            result += piece.group ? expression.cap(piece.group) : piece.literal;
        copied = at + length;
        // After an empty match the search starts one character further, or it would find the same
        // empty match forever. At the end of the text this gives size + 1, which ends the loop.
        from = length == 0 ? copied + 1 : copied;
        // Later searches are past index 0, so "^" is told never to match there.
        caret = QRegExp::CaretWontMatch;
    }
    result += QStringView(text).sliced(copied);
    return result;
}
