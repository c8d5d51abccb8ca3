#include "terminal/richtextlimits.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextLength>
#include <QTextList>
#include <QTextTable>
#include <QVariant>

#include <algorithm>

namespace {

// Cells of all the tables of a line together: the engine fills every table
// out to a full grid, so a few hundred cells in the first row and a few
// hundred empty rows after it make a grid of tens of thousands of cells.
constexpr qint64 maximumTableCells = 1024;

// The sizes a line shown as rich text may ask for. With them, one character
// of markup never makes more than a few hundred pixels of height, and no
// position comes near the range where the layout's fixed-point arithmetic
// overflows.
constexpr qreal maximumPointSize = 72;
constexpr qreal maximumPixelSize = 96;
constexpr qreal maximumSpacing = 100;
constexpr qreal maximumIndentLevels = 100;
constexpr qreal maximumProportionalLineHeight = 300;
constexpr qreal maximumPercentageLetterSpacing = 1000;
constexpr qreal maximumWidthOrHeight = 4000;

// --- The markup scan -------------------------------------------------------

// A tag read the way the engine's parser reads it, as far as the limits need
// it: "<", blanks, an optional "/", blanks, a name, then attributes, each a
// word, possibly followed by "=" and a value word, up to a ">" or "/"; then
// anything up to the next ">".
struct Tag
{
    QStringView name;
    bool closing = false;
    QStringView columnSpan;
    QStringView rowSpan;
    // An attribute name spelt with character references: it could be a span.
    bool spelledName = false;
    // Where the tag ends: at its ">" or at the end of the line.
    qsizetype end = 0;
};

qsizetype skipBlanks(QStringView line, qsizetype at)
{
    while (at < line.size() && line[at].isSpace())
        ++at;
    return at;
}

// The end of the word at `at`: a quoted text with its quotes, or a run of
// characters up to a blank, "<", ">", "=" or "/>".
qsizetype wordEnd(QStringView line, qsizetype at)
{
    if (at < line.size() && (line[at] == u'"' || line[at] == u'\'')) {
        const qsizetype closingQuote = line.indexOf(line[at], at + 1);
        return closingQuote < 0 ? line.size() : closingQuote + 1;
    }
    for (; at < line.size(); ++at) {
        const QChar c = line[at];
        if (c.isSpace() || c == u'<' || c == u'>' || c == u'='
            || (c == u'/' && at + 1 < line.size() && line[at + 1] == u'>'))
            break;
    }
    return at;
}

QStringView unquoted(QStringView word)
{
    if (!word.isEmpty() && (word.front() == u'"' || word.front() == u'\''))
        word = word.sliced(1);
    if (!word.isEmpty() && (word.back() == u'"' || word.back() == u'\''))
        word.chop(1);
    return word;
}

Tag tagAt(QStringView line, qsizetype open)
{
    Tag tag;
    qsizetype at = skipBlanks(line, open + 1);
    if (at < line.size() && line[at] == u'/') {
        tag.closing = true;
        at = skipBlanks(line, at + 1);
    }
    const qsizetype nameEnd = wordEnd(line, at);
    tag.name = unquoted(line.sliced(at, nameEnd - at));
    at = nameEnd;
    while (true) {
        at = skipBlanks(line, at);
        if (at >= line.size() || line[at] == u'>' || line[at] == u'/')
            break;
        const qsizetype keyEnd = wordEnd(line, at);
        if (keyEnd == at)
            break;
        const QStringView key = unquoted(line.sliced(at, keyEnd - at));
        tag.spelledName = tag.spelledName || key.contains(u'&');
        at = skipBlanks(line, keyEnd);
        if (at >= line.size() || line[at] != u'=')
            continue;
        at = skipBlanks(line, at + 1);
        const qsizetype valueEnd = wordEnd(line, at);
        const QStringView value = unquoted(line.sliced(at, valueEnd - at));
        at = valueEnd;
        if (key.compare(QLatin1StringView("colspan"), Qt::CaseInsensitive) == 0)
            tag.columnSpan = value;
        else if (key.compare(QLatin1StringView("rowspan"), Qt::CaseInsensitive) == 0)
            tag.rowSpan = value;
    }
    const qsizetype closingBracket = line.indexOf(u'>', at);
    tag.end = closingBracket < 0 ? line.size() : closingBracket;
    return tag;
}

bool named(const Tag& tag, QLatin1StringView name)
{
    return tag.name.compare(name, Qt::CaseInsensitive) == 0;
}

// A span as the parser reads it: 1 unless the value is a whole number above
// 1. A value spelt with character references counts as unlimited.
qint64 spanOf(QStringView value)
{
    if (value.contains(u'&'))
        return maximumTableCells + 1;
    bool isNumber = false;
    const int span = value.trimmed().toInt(&isNumber);
    return isNumber ? std::max(span, 1) : 1;
}

// The size of the grid a table will be filled out to, counted from the
// outside: its rows (at least as many as a cell spans down to) times its
// widest row plus every cell that spans down into later rows.
class TableGrid
{
public:
    void addRow()
    {
        ++rowsStarted;
        columnsInRow = 0;
    }

    void addCell(const Tag& cell)
    {
        if (rowsStarted == 0)
            addRow();
        const qint64 unlimited = maximumTableCells + 1;
        const qint64 columns = cell.spelledName ? unlimited : spanOf(cell.columnSpan);
        const qint64 rows = cell.spelledName ? unlimited : spanOf(cell.rowSpan);
        columnsInRow += columns;
        widestRow = std::max(widestRow, columnsInRow);
        if (rows > 1)
            spanningDown += columns;
        lastRowSpanned = std::max(lastRowSpanned, rowsStarted - 1 + rows);
    }

    qint64 cells() const
    {
        const qint64 rows = std::max(rowsStarted, lastRowSpanned);
        const qint64 columns = widestRow + spanningDown;
        if (columns > 0 && rows > maximumTableCells / columns)
            return maximumTableCells + 1;
        return rows * columns;
    }

private:
    qint64 rowsStarted = 0;
    qint64 columnsInRow = 0;
    qint64 widestRow = 0;
    qint64 spanningDown = 0;
    qint64 lastRowSpanned = 0;
};

// Follows the tables of a line as the scan meets their tags. A row or cell
// outside any table makes a table of its own.
class TableScan
{
public:
    // False once the tables grow too large.
    bool take(const Tag& tag)
    {
        const bool table = named(tag, QLatin1StringView("table"));
        const bool row = named(tag, QLatin1StringView("tr"));
        const bool cell = named(tag, QLatin1StringView("td")) || named(tag, QLatin1StringView("th"));
        if (tag.closing)
            return !table || close();
        if (table || (openTables.isEmpty() && (row || cell)))
            openTables.append(TableGrid());
        if (row)
            openTables.last().addRow();
        else if (cell)
            openTables.last().addCell(tag);
        return true;
    }

    // Counts the tables left open, which the parser closes at the end.
    bool finish()
    {
        while (!openTables.isEmpty()) {
            if (!close())
                return false;
        }
        return true;
    }

private:
    bool close()
    {
        if (openTables.isEmpty())
            return true;
        cells += openTables.takeLast().cells();
        return cells <= maximumTableCells;
    }

    QList<TableGrid> openTables;
    qint64 cells = 0;
};

// --- The geometry check ----------------------------------------------------

struct SizeLimit
{
    int property;
    qreal maximum;
};

// Sizes in pixels, or, for the indents, in indent steps.
const SizeLimit sizeLimits[] = {
    {QTextFormat::FontPointSize, maximumPointSize},
    {QTextFormat::FontPixelSize, maximumPixelSize},
    {QTextFormat::FontWordSpacing, maximumSpacing},
    {QTextFormat::BlockTopMargin, maximumSpacing},
    {QTextFormat::BlockBottomMargin, maximumSpacing},
    {QTextFormat::BlockLeftMargin, maximumSpacing},
    {QTextFormat::BlockRightMargin, maximumSpacing},
    {QTextFormat::TextIndent, maximumSpacing},
    {QTextFormat::BlockIndent, maximumIndentLevels},
    {QTextFormat::ListIndent, maximumIndentLevels},
    {QTextFormat::FrameBorder, maximumSpacing},
    {QTextFormat::FrameMargin, maximumSpacing},
    {QTextFormat::FramePadding, maximumSpacing},
    {QTextFormat::FrameTopMargin, maximumSpacing},
    {QTextFormat::FrameBottomMargin, maximumSpacing},
    {QTextFormat::FrameLeftMargin, maximumSpacing},
    {QTextFormat::FrameRightMargin, maximumSpacing},
    {QTextFormat::TableCellSpacing, maximumSpacing},
    {QTextFormat::TableCellPadding, maximumSpacing},
    {QTextFormat::TableCellTopPadding, maximumSpacing},
    {QTextFormat::TableCellBottomPadding, maximumSpacing},
    {QTextFormat::TableCellLeftPadding, maximumSpacing},
    {QTextFormat::TableCellRightPadding, maximumSpacing},
    {QTextFormat::TableCellTopBorder, maximumSpacing},
    {QTextFormat::TableCellBottomBorder, maximumSpacing},
    {QTextFormat::TableCellLeftBorder, maximumSpacing},
    {QTextFormat::TableCellRightBorder, maximumSpacing},
};

const int lengthProperties[] = {
    QTextFormat::FrameWidth,
    QTextFormat::FrameHeight,
    QTextFormat::BlockTrailingHorizontalRulerWidth,
};

bool withinLimit(const QTextFormat& format, int property, qreal maximum)
{
    return qAbs(format.property(property).toDouble()) <= maximum;
}

bool lengthWithinLimit(const QTextLength& length)
{
    return qAbs(length.rawValue()) <= maximumWidthOrHeight;
}

// The line height and the letter spacing are read in a unit their type gives.
bool spacingWithinLimits(const QTextFormat& format)
{
    const bool proportionalLines = format.intProperty(QTextFormat::LineHeightType) == QTextBlockFormat::ProportionalHeight;
    const bool percentageLetters =
        format.intProperty(QTextFormat::FontLetterSpacingType) == QFont::PercentageSpacing;
    return withinLimit(format, QTextFormat::LineHeight,
                       proportionalLines ? maximumProportionalLineHeight : maximumSpacing)
           && withinLimit(format, QTextFormat::FontLetterSpacing,
                          percentageLetters ? maximumPercentageLetterSpacing : maximumSpacing);
}

bool formatWithinLimits(const QTextFormat& format)
{
    const bool sizes = std::all_of(std::begin(sizeLimits), std::end(sizeLimits), [&](const SizeLimit& limit) {
        return withinLimit(format, limit.property, limit.maximum);
    });
    const bool lengths = std::all_of(std::begin(lengthProperties), std::end(lengthProperties), [&](int property) {
        return !format.hasProperty(property) || lengthWithinLimit(format.lengthProperty(property));
    });
    const QList<QTextLength> columns = format.lengthVectorProperty(QTextFormat::TableColumnWidthConstraints);
    return sizes && lengths && spacingWithinLimits(format)
           && std::all_of(columns.begin(), columns.end(), lengthWithinLimit);
}

bool blockWithinLimits(const QTextBlock& block)
{
    if (!formatWithinLimits(block.blockFormat()) || !formatWithinLimits(block.charFormat()))
        return false;
    if (block.textList() && !formatWithinLimits(block.textList()->format()))
        return false;
    for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
        if (!formatWithinLimits(piece.fragment().charFormat()))
            return false;
    }
    return true;
}

// Laying out a table lays out its cells more than once, so each table
// nested in another doubles the cost of what it holds.
bool frameWithinLimits(const QTextFrame* frame, int tablesAround)
{
    const int tables = tablesAround + (qobject_cast<const QTextTable*>(frame) ? 1 : 0);
    const QList<QTextFrame*> children = frame->childFrames();
    return tables <= maximumTableDepth && formatWithinLimits(frame->frameFormat())
           && std::all_of(children.begin(), children.end(),
                          [&](const QTextFrame* child) { return frameWithinLimits(child, tables); });
}

} // namespace

bool markupWithinLimits(QStringView line)
{
    if (line.size() > maximumRichTextLength)
        return false;
    TableScan tables;
    for (qsizetype open = line.indexOf(u'<'); open >= 0; open = line.indexOf(u'<', open + 1)) {
        const Tag tag = tagAt(line, open);
        // The parser reads character references in tag names too; a name
        // spelt with one could be any tag.
        if (tag.name.contains(u'&') || named(tag, QLatin1StringView("style")) || !tables.take(tag))
            return false;
        open = std::max(open, tag.end - 1);
    }
    return tables.finish();
}

bool layoutWithinLimits(const QTextDocumentFragment& fragment)
{
    QTextDocument parsed;
    QTextCursor(&parsed).insertFragment(fragment);
    for (QTextBlock block = parsed.begin(); block.isValid(); block = block.next()) {
        if (!blockWithinLimits(block))
            return false;
    }
    return frameWithinLimits(parsed.rootFrame(), 0);
}
