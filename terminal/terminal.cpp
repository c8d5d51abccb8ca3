#include "terminal/terminal.h"

#include "common/endofrun.h"
#include "terminal/historykeys.h"
#include "terminal/outsideresources.h"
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
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int minimumColumns = 72;
constexpr int minimumRows = 24;
// How long a burst of server lines may keep the window from handling input,
// timers and repaints.
constexpr int eventIntervalMs = 10;

const QString typedLineFormat = QStringLiteral("COLOR=#FF0000");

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
    QString line = t;
    line.remove(QLatin1Char('\r'));
    openBatch();
    // As QTextEdit::append would, on the batch's cursor, which stays at the
    // end: a new paragraph in the view's own format, rich or plain text as
    // the view recognises it.
    if (!textView->document()->isEmpty())
        batch.insertBlock(QTextBlockFormat(), QTextCharFormat());
    if (Qt::mightBeRichText(line))
        batch.insertHtml(line);
    else
        batch.insertText(line);
    if (!sinceEventsHandled.isValid() || sinceEventsHandled.hasExpired(eventIntervalMs))
        handlePendingEvents();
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
