#pragma once

#include <QStringView>

// Whether the line, without its line end, may be parsed: short enough, with
// nothing that could open a style sheet, and with tags that could not make
// tables of many cells. Judged from the raw text, wherever in it the tags
// begin and end; one pass over the line.
bool markupWithinLimits(QStringView line);
