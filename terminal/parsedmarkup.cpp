#include "terminal/parsedmarkup.h"

#include "terminal/richtextlimits.h"

#include <QFont>
#include <QList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFormat>
#include <QTextFrame>
#include <QTextLength>
#include <QTextTable>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {

// The sizes a line shown as rich text may ask for. With them, one character
// of markup never makes more than a few hundred pixels of height, and no
// position comes near the range where the layout's fixed-point arithmetic
// overflows. Pixels, unless said otherwise.
constexpr qreal maximumSpacing = 100;
constexpr qreal maximumPointSize = 72;
constexpr qreal maximumPixelSize = 96;
constexpr qreal maximumProportionalLineHeight = 300; // percent
constexpr qreal maximumPercentageLetterSpacing = 1000; // percent
constexpr qreal maximumFontStretch = 400; // percent
constexpr qreal maximumWidthOrHeight = 4000; // pixels or percent
constexpr qreal unlimited = std::numeric_limits<qreal>::infinity();

struct NumberLimit
{
    int property;
    qreal maximum;
};

// Every number a format holds counts as a size of at most maximumSpacing
// (pixels, or steps for indents and levels), unless it is listed here: a
// size of another kind, a count, or no size at all (an index, a kind, a set
// of flags, a weight).
const NumberLimit numberLimits[] = {
    {QTextFormat::FontPointSize, maximumPointSize},
    {QTextFormat::FontPixelSize, maximumPixelSize},
    {QTextFormat::FontStretch, maximumFontStretch},
    {QTextFormat::ImageWidth, maximumWidthOrHeight},
    {QTextFormat::ImageHeight, maximumWidthOrHeight},
    {QTextFormat::TableColumns, maximumTableCells},
    {QTextFormat::TableHeaderRowCount, maximumTableCells},
    {QTextFormat::TableCellRowSpan, maximumTableCells},
    {QTextFormat::TableCellColumnSpan, maximumTableCells},
    {QTextFormat::ObjectIndex, unlimited},
    {QTextFormat::ObjectType, unlimited},
    {QTextFormat::BlockAlignment, unlimited},
    {QTextFormat::FontStyleStrategy, unlimited},
    {QTextFormat::FontWeight, unlimited},
};

// The line height and the letter spacing are read in a unit their type gives.
qreal maximumOf(const QTextFormat& format, int property)
{
    if (property == QTextFormat::LineHeight) {
        const bool proportional =
            format.intProperty(QTextFormat::LineHeightType) == QTextBlockFormat::ProportionalHeight;
        return proportional ? maximumProportionalLineHeight : maximumSpacing;
    }
    if (property == QTextFormat::FontLetterSpacing) {
        const bool percentage = format.intProperty(QTextFormat::FontLetterSpacingType) == QFont::PercentageSpacing;
        return percentage ? maximumPercentageLetterSpacing : maximumSpacing;
    }
    const auto limit = std::find_if(std::begin(numberLimits), std::end(numberLimits),
                                    [&](const NumberLimit& candidate) { return candidate.property == property; });
    return limit == std::end(numberLimits) ? maximumSpacing : limit->maximum;
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool lengthWithinLimit(const QTextLength& length)
{
    return qAbs(length.rawValue()) <= maximumWidthOrHeight;
}

// Sizes that are neither numbers nor lengths do not occur; texts, colours,
// brushes and switches cost nothing to lay out.
bool propertyWithinLimit(const QTextFormat& format, int property, const QVariant& value)
{
    if (value.typeId() == qMetaTypeId<QTextLength>())
        return lengthWithinLimit(value.value<QTextLength>());
    if (value.typeId() == qMetaTypeId<QList<QTextLength>>()) {
        const QList<QTextLength> lengths = value.value<QList<QTextLength>>();
        return std::all_of(lengths.begin(), lengths.end(), lengthWithinLimit);
    }
    // A number that is none (NaN) is not within any limit either.
    return !isNumber(value) || qAbs(value.toDouble()) <= maximumOf(format, property);
}

bool formatWithinLimits(const QTextFormat& format)
{
    const QMap<int, QVariant> properties = format.properties();
    for (auto property = properties.cbegin(); property != properties.cend(); ++property) {
        if (!propertyWithinLimit(format, property.key(), property.value()))
            return false;
    }
    return true;
}

// Laying out a table lays out its cells more than once, so each table
// nested in another doubles the cost of what it holds; and every cell of the
// grid a table is filled out to costs time to lay out.
bool tablesWithinLimits(const QTextFrame* frame, int tablesAround, qint64& cells)
{
    const auto* table = qobject_cast<const QTextTable*>(frame);
    const int tables = tablesAround + (table ? 1 : 0);
    if (table)
        cells += qint64(table->rows()) * table->columns();
    if (tables > maximumTableDepth || cells > maximumTableCells)
        return false;
    const QList<QTextFrame*> children = frame->childFrames();
    return std::all_of(children.begin(), children.end(),
                       [&](const QTextFrame* child) { return tablesWithinLimits(child, tables, cells); });
}

} // namespace

bool layoutWithinLimits(const QTextDocumentFragment& fragment)
{
    QTextDocument parsed;
    QTextCursor(&parsed).insertFragment(fragment);
    // Every format the text uses: of characters, images, paragraphs, lists,
    // frames, tables and cells.
    const QList<QTextFormat> formats = parsed.allFormats();
    qint64 cells = 0;
    return std::all_of(formats.begin(), formats.end(), formatWithinLimits)
           && tablesWithinLimits(parsed.rootFrame(), 0, cells);
}
