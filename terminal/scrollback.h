#pragma once

class QTextDocument;

// The view keeps the latest lines only: the output keeps every line, and a
// view that grew with every line of an endless flood would take ever more
// memory and, once its text is some eight million pixels tall, freeze in the
// toolkit's layout for good.

// At most this many paragraphs; a server line takes two, its text and the
// empty paragraph after its line end.
constexpr int maximumParagraphs = 20000;
// At most this many characters, so that long lines too leave in time.
constexpr int maximumCharacters = 1 << 22;
// At most this height in pixels, far below where the layout freezes.
constexpr int maximumHeight = 1 << 20;
// A trim leaves at most this many characters: of a longer line, no more than
// its last this many stay.
constexpr int keptCharacters = maximumCharacters / 4 * 3;

// When the laid-out document is over any of the limits, drops its oldest
// paragraphs and tables until it is a quarter below each, so that it is
// trimmed only now and then. The newest paragraph or table always stays.
void dropOldestLines(QTextDocument* document);
