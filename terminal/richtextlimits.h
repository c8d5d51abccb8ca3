#pragma once

#include <QStringView>

class QTextDocumentFragment;

// What the window hands to the toolkit's rich-text engine. The engine is not
// made for hostile input: its cost grows with the square of the depth to
// which tags nest, doubles with each table nested in another, and a size
// large enough (a margin, a font, a padding), or enough of them, sends its
// layout into a loop it never leaves. A server line beyond these limits is
// shown as plain text, tags and all.

// Longest server line shown as rich text, in characters.
constexpr int maximumRichTextLength = 4096;
// Deepest nesting of tables in a line shown as rich text.
constexpr int maximumTableDepth = 3;

// Whether the line may be parsed: short enough, with no style sheet (the
// parser matches each of its rules against each element and its ancestors)
// and tables of modest size; one pass over the line.
bool markupWithinLimits(QStringView line);

// Whether the parsed line may be laid out: tables nested shallowly, and every
// size it asks for (fonts, margins, paddings, borders, spacing, line heights,
// indents, widths and heights) modest.
bool layoutWithinLimits(const QTextDocumentFragment& fragment);
