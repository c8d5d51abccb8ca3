#include "terminal/terminal.h"

#include "common/endofrun.h"
#include "terminal/historykeys.h"
#include "terminal/markupscan.h"
#include "terminal/outsideresources.h"
#include "terminal/parsedmarkup.h"
#include "terminal/scrollback.h"
#include "terminal/wheelguard.h"
#include "terminal/windowicon.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int minimumColumns = 72;
constexpr int minimumRows = 24;
// How long a burst of server lines may keep the window from handling input,
// timers and repaints.
constexpr int eventIntervalMs = 10;

const QString typedLineFormat = QStringLiteral("COLOR=#FF0000");

// The layout's cost grows faster than the length of a paragraph once it is
// some hundreds of thousands of characters long; a longer line is shown in
// paragraphs of this length.
constexpr qsizetype plainParagraphLength = 1 << 16;

// What a batch may hold before it is laid out, counted in characters of
// plain text, each of which makes at most one line on the screen. A
// character of rich text within the limits was measured to make at most
// about eight lines' worth of height (empty table rows with the largest
// spacing, padding and border), and counts twice that. With the
// scroll-back's limit on height the laid-out text thus stays far from where
// the layout freezes.
constexpr qsizetype batchCapacity = plainParagraphLength;
constexpr qsizetype richTextWeight = 16;

} // namespace

Terminal::Terminal(QWidget* parent, const QString& name)
    : QMainWindow(parent, Qt::Window)
{
    setObjectName(name);
    setWindowIcon(QIcon(QPixmap(::windowIcon)));
    setMinimumWidth(minimumColumns * fontMetrics().horizontalAdvance(QStringLiteral("x")));
    setMinimumHeight(minimumRows * fontMetrics().height());
    createMenu();
    createCentralBox();
    batchEnd.setSingleShot(true);
    connect(&batchEnd, &QTimer::timeout, this, &Terminal::closeBatch);
    show();
}

void Terminal::createMenu()
{
    QAction* close = menuBar()->addAction(QStringLiteral("Close"));
    connect(close, &QAction::triggered, this, &Terminal::terminate);
}

void Terminal::createCentralBox()
{
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    setCentralWidget(box);

    textView = new QTextEdit(box);
    textView->setObjectName(QStringLiteral("tv"));
    textView->setReadOnly(true);
    refuseOutsideResources(textView);
    // Nothing is ever edited in the view; keeping every line for undo would
    // only cost time and memory.
    textView->setUndoRedoEnabled(false);
    // Shaping took a quarter of the time of showing a flood of output. Text
    // in scripts that need it (Arabic, Indic, ...) is still shaped; plain
    // lines are laid out glyph by glyph, without kerning.
    QFont viewFont = textView->font();
    viewFont.setKerning(false);
    viewFont.setStyleStrategy(QFont::PreferNoShaping);
    textView->setFont(viewFont);
    // A word wider than the view would be measured to its end for each
    // line it is broken into: a megabyte without a blank took minutes.
    textView->setWordWrapMode(QTextOption::WrapAnywhere);
    layout->addWidget(textView);

    commandBox = new QComboBox(box);
    commandBox->setObjectName(QStringLiteral("cb"));
    commandBox->setEditable(true);
    // Every line entered stays in the list, repeats included, and the line
    // typed is the line sent: no completion from earlier entries.
    commandBox->setDuplicatesEnabled(true);
    commandBox->setCompleter(nullptr);
    layout->addWidget(commandBox);
    commandBox->setFocus();

    QLineEdit* input = commandBox->lineEdit();
    // The box would otherwise send a listed line whenever the input line
    // loses the focus while holding it; lines go out only when asked for.
    disconnect(input, &QLineEdit::editingFinished, commandBox, nullptr);
    // Connected after the box's own handling of Return, so a typed line is
    // handed on before the empty line that marks the key.
    connect(input, &QLineEdit::returnPressed, this, &Terminal::returnPressed);
    connect(commandBox, &QComboBox::textActivated, this, &Terminal::sendLine);
    connect(new HistoryKeys(commandBox), &HistoryKeys::lineChosen, this, &Terminal::sendLine);
    // Wheel turns over the input line reach the box unless the line edit
    // takes them, which it does not.
    new WheelGuard(commandBox);
}

void Terminal::append(const QString& t)
{
    // Of a line longer than the view keeps, only the end that it keeps is
    // shown: the rest would be laid out only to be dropped, which for a line
    // of many megabytes would hold the window for seconds.
    QString line = t.size() > keptCharacters ? t.last(keptCharacters) : t;
    line.remove(QLatin1Char('\r'));
    // As QTextEdit::append would, on the batch's cursor, which stays at the
    // end: a new paragraph in the view's own format, rich or plain text as
    // the view recognises it, within what the rich-text engine can take.
    if (const std::optional<QTextDocumentFragment> richText = richTextOf(line)) {
        reserve(richTextWeight * line.size());
        startParagraph();
        batch.insertFragment(*richText);
    } else {
        appendPlainText(line);
    }
    if (!sinceEventsHandled.isValid() || sinceEventsHandled.hasExpired(eventIntervalMs))
        handlePendingEvents();
}

std::optional<QTextDocumentFragment> Terminal::richTextOf(const QString& line) const
{
    const QStringView withoutLineEnd = QStringView(line).chopped(line.endsWith(QLatin1Char('\n')) ? 1 : 0);
    if (!markupWithinLimits(withoutLineEnd) || !Qt::mightBeRichText(line))
        return std::nullopt;
    QTextDocumentFragment richText = QTextDocumentFragment::fromHtml(line, textView->document());
    if (!layoutWithinLimits(richText))
        return std::nullopt;
    return richText;
}

void Terminal::appendPlainText(QStringView line)
{
    do {
        const QStringView paragraph = line.first(qMin(line.size(), plainParagraphLength));
        reserve(paragraph.size());
        startParagraph();
        batch.insertText(paragraph.toString());
        line = line.sliced(paragraph.size());
    } while (!line.isEmpty());
}

void Terminal::startParagraph()
{
    if (!textView->document()->isEmpty())
        batch.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

// Makes sure a batch is open with room for text of this weight; a full batch
// is laid out first. Text heavier than a whole batch goes into one alone.
void Terminal::reserve(qsizetype weight)
{
    if (!batch.isNull() && batchWeight + weight > batchCapacity)
        closeBatch();
    openBatch();
    batchWeight += weight;
}

// The lines go into the document at once, in order with the formatted lines;
// only their layout waits until the batch is closed.
void Terminal::openBatch()
{
    if (!batch.isNull())
        return;
    batch = QTextCursor(textView->document());
    batch.movePosition(QTextCursor::End);
    batch.beginEditBlock();
    batchEnd.start(0);
}

void Terminal::closeBatch()
{
    if (batch.isNull())
        return;
    batchEnd.stop();
    batch.endEditBlock();
    batch = QTextCursor();
    batchWeight = 0;
    dropOldestLines(textView->document());
    QScrollBar* scrollBar = textView->verticalScrollBar();
    scrollBar->setValue(scrollBar->maximum());
}

// Lets the window and due timers run while a burst of output arrives.
void Terminal::handlePendingEvents()
{
    closeBatch();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
    sinceEventsHandled.start();
}

void Terminal::appendFormattedLine(const QString& t, const QString& font)
{
    QString text = t;
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    if (!font.isEmpty())
        text = QStringLiteral("<font %1> %2 </font>").arg(font, text);
    // Joins an open batch, and counts in it like plain text: it holds no
    // markup of its own.
    if (!batch.isNull())
        reserve(text.size());
    textView->append(text);
}

void Terminal::sendLine(const QString& line)
{
    emit textAdded(line);
    if (line.isEmpty())
        return;
    appendFormattedLine(line + QLatin1Char('\n'), typedLineFormat);
    commandBox->setEditText(QStringLiteral(""));
}

void Terminal::terminate()
{
    terminateSession(0);
}
