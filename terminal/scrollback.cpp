/*
 * Trims the scroll-back once its paragraphs, characters or laid-out height pass a limit. It walks
 * the outermost paragraphs and tables from the top, noting where each starts, how many paragraphs
 * lie above it and its top in the layout. It then cuts everything before the first item whose
 * remainder fits within three quarters of every limit.
 */
#include "terminal/scrollback.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace {

// Divided before multiplied, in integers: 20000 / 4 * 3 keeps 15000 paragraphs, and 1 << 20 pixels
// gives 786432.
constexpr int keptParagraphs = maximumParagraphs / 4 * 3;
constexpr qreal keptHeight = maximumHeight / 4 * 3;

struct TopLevelItem
{
    int position;
    int paragraphsBefore;
    qreal top;
};

// A paragraph or a table of the outermost level, from where it starts.
TopLevelItem itemAt(const QTextFrame::iterator& item)
{
    const QTextDocument* document = item.parentFrame()->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    if (QTextFrame* frame = item.currentFrame()) {
        // A table's frame holds positions from just after its opening mark, so one less starts the
        // cut at the table itself and the table goes whole.
        const int position = frame->firstPosition() - 1;
        return {position, document->findBlock(position).blockNumber(), layout->frameBoundingRect(frame).top()};
    }
    const QTextBlock block = item.currentBlock();
    return {block.position(), block.blockNumber(), layout->blockBoundingRect(block).top()};
}

} // namespace

void dropOldestLines(QTextDocument* document)
{
    const int paragraphs = document->blockCount();
    const int characters = document->characterCount();
    const qreal height = document->documentLayout()->documentSize().height();
    if (paragraphs <= maximumParagraphs && characters <= maximumCharacters && height <= maximumHeight)
        return;
    int cut = 0;
    for (auto item = document->rootFrame()->begin(); !item.atEnd(); ++item) {
        const TopLevelItem start = itemAt(item);
        cut = start.position;
        if (paragraphs - start.paragraphsBefore <= keptParagraphs && characters - start.position <= keptCharacters
            && height - start.top <= keptHeight)
            break;
    }
    // If no item fits, the loop leaves cut at the start of the last item, so that item stays.
    QTextCursor oldest(document);
    oldest.setPosition(cut, QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
}
