#pragma once

// What the window hands to the toolkit's rich-text engine. The engine is not
// made for hostile input: a style sheet makes its parser match each rule
// against each element and its ancestors; it fills every table out to a full
// grid of cells, each of which costs time to make and far more to lay out;
// laying out a table lays out its cells more than once, so each table nested
// in another doubles the cost of what it holds; and a size large enough (a
// margin, a font, a padding, an image), or enough of them, sends its layout
// into a loop it never leaves or past the range of its arithmetic.
//
// So a server line is shown as plain text, tags and all, unless two checks
// let it through: one before it is parsed, on over-estimates taken from the
// raw line (markupscan.h), and one after, on what the parse built, before it
// is laid out (parsedmarkup.h). Neither splits the line into tags: where one
// could misjudge a tag, it can only make a line plainer.

// Longest server line shown as rich text, in characters, its line end not
// counted. It bounds what the parser makes and how deep its elements can
// nest: its cost grows with the square of that depth.
constexpr int maximumRichTextLength = 4096;
// Deepest nesting of tables in a line shown as rich text: each level doubles
// the cost of laying out what it holds.
constexpr int maximumTableDepth = 3;
// Cells of all the tables of a line shown as rich text together, each of
// which costs time to lay out.
constexpr int maximumTableCells = 1024;
