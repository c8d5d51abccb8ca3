// The run-wide patterns mean exactly what their regular expressions mean.

#include "qtprinters.h"

#include "common/settings.h"

#include <QRegExp>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Edge texts for the four patterns: the empty text, digit or underscore first, non-ASCII letters,
// blanks and tabs around !, near-miss words and prefixes, other case, line breaks, a NUL and a
// no-break space.
const QStringList texts = {
    "", "a", "Z", "abc", "A1_b", "x_", "_a", "1a", "a-b", "a b", " a", "a ", QStringLiteral("\u00e4"),
    QStringLiteral("a\u00e4"), "!", "!begin", "!end", "!else", "! begin", "  !  end", "\t!\telse", " \t! \tbegin x",
    "!beginning", "!endless", "!elsewhere", "!else !print x", "!BEGIN", "!End", "x!begin", "#!begin", "!!begin",
    "!begi", "!en", "!els", "!begin\n", "!end\r", QStringLiteral("!else\u0000x"), QStringLiteral("\u00a0!begin"),
    "\n!begin", "!\nbegin", "begin", "!{begin}",
};

TEST(Patterns, MatchTheWholeTextAsTheirRegularExpressionsDo)
{
    // exactMatch needs the whole text to match, so each trailing .* lets anything follow the
    // keyword, !beginning included. Only blanks and tabs may come before or after the !.
    const QRegExp identifier(QStringLiteral("[A-Za-z][A-Za-z0-9_]*"));
    const QRegExp begin(QStringLiteral("[ \t]*![ \t]*begin.*"));
    const QRegExp end(QStringLiteral("[ \t]*![ \t]*end.*"));
    const QRegExp otherwise(QStringLiteral("[ \t]*![ \t]*else.*"));

    // Each text is checked against all four patterns and printed when any of them differs.
    for (const QString& text : texts) {
        EXPECT_EQ(identifierPattern.exactMatch(text), identifier.exactMatch(text)) << text.toStdString();
        EXPECT_EQ(beginPattern.exactMatch(text), begin.exactMatch(text)) << text.toStdString();
        EXPECT_EQ(endPattern.exactMatch(text), end.exactMatch(text)) << text.toStdString();
        EXPECT_EQ(elsePattern.exactMatch(text), otherwise.exactMatch(text)) << text.toStdString();
    }
}

} // namespace
