#pragma once

class QTextDocumentFragment;

// Whether the parsed line may be laid out: tables nested shallowly and of few
// cells, and every size it asks for (fonts, margins, paddings, borders,
// spacing, line heights, indents, widths and heights of frames, tables,
// cells, images and rules) modest.
bool layoutWithinLimits(const QTextDocumentFragment& fragment);
