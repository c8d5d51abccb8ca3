/*
 * A Qt Test suite for the Terminal window. init builds a fresh window for each test, and the test
 * drives it with key clicks on the focused widget, wheel events or direct append calls. It then
 * checks the view's document, the combo box list and the textAdded emissions recorded by a
 * QSignalSpy. Helpers in the anonymous namespace read paragraph colours, count table cells, look
 * for a colour in a grabbed image, watch file opens with inotify and generate random costly
 * markup. The final test enters the application's event loop, so it has to stay last.
 */
#include "terminal/richtextlimits.h"
#include "terminal/scrollback.h"
#include "terminal/terminal.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// How long the window may take over any one line. It takes well under a
// second; a loaded machine or a checked build may take a few.
constexpr qint64 lineTimeBoundMs = 5000;
// Lines tried for each seed of the random test.
constexpr int randomLines = 150;

// These match the COLOR=#RRGGBB font strings in the formatted-line rows and are compared through
// colourOf.
const QColor red(0xFF, 0x00, 0x00);
const QColor green(0x00, 0xFF, 0x00);
const QColor blue(0x00, 0x00, 0xFF);

// The colour given to every piece of the paragraph, or an invalid colour when
// the paragraph keeps the view's default.
QColor colourOf(const QTextBlock& paragraph)
{
    // It starts invalid, so a paragraph whose pieces have no ForegroundBrush property, or that has
    // no pieces at all, yields an invalid colour, as the QColor() rows expect.
    QColor colour;
    for (auto piece = paragraph.begin(); !piece.atEnd(); ++piece) {
        const QTextCharFormat format = piece.fragment().charFormat();
        const QColor pieceColour = format.hasProperty(QTextFormat::ForegroundBrush)
            ? format.foreground().color()
            : QColor();
        // Mixed colours yield magenta, which no row expects, so such a paragraph fails any
        // comparison. For example, pieces red, red, default: the third differs and magenta is
        // returned.
        if (piece != paragraph.begin() && pieceColour != colour)
            return QColor(Qt::magenta);
        colour = pieceColour;
    }
    return colour;
}

// Tells which files of a directory have been opened since the watch began.
class OpenedFiles
{
public:
    // inotify_init1 returns -1 on failure, which valid() reports. Being nonblocking lets names()
    // drain the queue without waiting.
    explicit OpenedFiles(const QString& directory)
        : descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Opening and reading any file in the watched directory are both reported.
        inotify_add_watch(descriptor, QFile::encodeName(directory).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenedFiles() { close(descriptor); }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    bool valid() const { return descriptor >= 0; }

    // Reads until read stops returning bytes; with a nonblocking descriptor that happens once the
    // queue is empty. An event with no name is about the watched directory itself and is listed as
    // ".".
    QStringList names() const
    {
        QStringList opened;
        // The alignment lets the bytes be read as inotify_event records. Each record is a fixed
        // header followed by len bytes of name.
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(descriptor, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opened << (event->len > 0 ? QString::fromLocal8Bit(event->name) : QStringLiteral("."));
                // Steps past the header and its name to the next record in the same read.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opened;
    }

private:
    int descriptor;
};

// The cells of all the tables of the document together.
qint64 tableCellsIn(const QTextFrame* frame)
{
    // Counts rows times columns in qint64, so a huge grid cannot overflow int, and adds the tables
    // found among child frames at any depth. For example, a frame holding one 3 by 4 table gives
    // 12.
    qint64 cells = 0;
    if (const auto* table = qobject_cast<const QTextTable*>(frame))
        cells = qint64(table->rows()) * table->columns();
    for (const QTextFrame* child : frame->childFrames())
        cells += tableCellsIn(child);
    return cells;
}

qint64 tableCellsIn(const QTextDocument* document)
{
    // Starts from the root frame, so every table in the document counts.
    return tableCellsIn(document->rootFrame());
}

bool showsColour(const QImage& image, QRgb colour)
{
    // In RGB32 every pixel is one QRgb with alpha 0xFF, which is comparable with values from qRgb.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Stops at the first row holding the colour.
        if (std::find(row, row + rgb.width(), colour) != row + rgb.width())
            return true;
    }
    return false;
}

// Lines made at random from costly markup (style sheets, grids, sizes,
// nesting) behind and between the constructs that a scan of tags can misread
// (quotes of either kind, backslashes, attribute names empty or quoted,
// comments, declarations, processing instructions, character references,
// unclosed tags and values), at most as long as a line shown as rich text.
class RandomMarkup
{
public:
    // A fixed seed makes the sequence of lines the same on every run, so a failing seed can be run
    // again.
    explicit RandomMarkup(quint32 seed)
        : random(seed)
    {
    }

    QString line()
    {
        QString line;
        // Each line has one to three parts, and each part is zero to two hidings, one costly
        // construct and one closing.
        for (int parts = 1 + below(3); parts > 0; --parts)
            line += hiding() + costlyMarkup() + pick(closings);
        // Cutting the line may split a construct in the middle, which adds unclosed tags and
        // values of its own.
        return line.left(maximumRichTextLength);
    }

private:
    // bounded gives 0 to bound-1; between includes both ends, so between(100, 150) gives one of 51
    // values.
    int below(int bound) { return static_cast<int>(random.bounded(bound)); }
    int between(int lowest, int highest) { return lowest + below(highest - lowest + 1); }

    // choices must not be empty.
    QString pick(const QStringList& choices) { return choices.at(below(static_cast<int>(choices.size()))); }

    QString hiding()
    {
        QString hiding;
        for (int parts = below(3); parts > 0; --parts)
            hiding += pick(hidings);
        return hiding;
    }

    QString costlyMarkup()
    {
        // Six cases: each costly kind and the plain-markup default each come up once in six.
        switch (below(6)) {
        case 0:
            return styleSheet();
        case 1:
            return spanningGrid();
        case 2:
            return wideGrid();
        case 3:
            return sized();
        case 4:
            return nested();
        default:
            return pick({"text", "<b>bold</b>", "<br>", "<font color=red>red</font>", "<a href=x>link</a>"});
        }
    }

    // A number, mostly a large one, spelt in one of the ways the parser reads.
    QString number()
    {
        // Includes values beyond the int range and signed or exponent spellings.
        const QString digits =
            pick({"2", "20000", "5000", "100000000", "2147483647", "99999999999", "-50000", "1e9", "+20000"});
        switch (below(5)) {
        case 0:
            return "'" + digits + "'";
        case 1:
            return "\" " + digits + " \"";
        case 2: {
            QString spelt;
            // Each character becomes a decimal numeric reference, so "20" becomes "&#50;&#48;",
            // and "-" and "+" are spelt the same way.
            for (QChar digit : digits)
                spelt += QStringLiteral("&#%1;").arg(digit.unicode());
            return spelt;
        }
        case 3:
            // A named reference in front of the digits.
            return "&nbsp;" + digits;
        default:
            return digits;
        }
    }

    QString styleSheet()
    {
        // Gives 100 to 150 copies of a descendant rule, then 400 to 600 open <b> tags for that
        // rule to be matched against. The opening tag varies in case, blanks, quotes and
        // references.
        return pick({"<style>", "< style>", "<STYLE>", "<'style'>", "<&#115;tyle>", "<style type=\"text/css\">"})
               + QStringLiteral("q b{color:red}").repeated(between(100, 150)) + "</style>"
               + QStringLiteral("<b>").repeated(between(400, 600)) + "x";
    }

    QString spanningGrid()
    {
        // One cell spanning a drawn number of columns, then 5 to 20 empty rows; the table's
        // opening and closing tags are each optional.
        return pick({"<table>", "<table border=1>", ""}) + "<tr><td "
               + pick({"colspan", "COLSPAN", "c&#111;lspan", "col&#115;pan"}) + "=" + number() + ">x</td></tr>"
               + QStringLiteral("<tr>").repeated(between(5, 20)) + pick({"</table>", ""});
    }

    QString wideGrid()
    {
        // A first row of 30 to 64 cells, then 30 to 64 more rows, never closed.
        return pick({"<table>", ""}) + "<tr>" + QStringLiteral("<td>").repeated(between(30, 64))
               + QStringLiteral("<tr>").repeated(between(30, 64));
    }

    QString sized()
    {
        // One number is drawn, and arg fills every %1 in the chosen template with it, so
        // cellpadding, cellspacing and border all get the same value.
        const QString n = number();
        return pick({"<p style=\"margin-top:%1px\">x</p>", "<span style=\"font-size:%1px\">x</span>",
                     "<span style=\"font-size:%1pt\">x</span>", "<p style=\"line-height:%1%\">x</p>",
                     "<p style=\"letter-spacing:%1px\">x</p>", "<p style=\"word-spacing:%1px\">x y</p>",
                     "<p style=\"text-indent:%1px\">x</p>", "<p style=\"-qt-block-indent:%1\">x</p>",
                     "<p style=\"margin:%1em\">x</p>", "<ul style=\"-qt-list-indent:%1\"><li>x</ul>",
                     "<table cellpadding=%1 cellspacing=%1 border=%1><tr><td>x</td></tr></table>",
                     "<table width=%1 height=%1><tr><td width=%1>x</td></tr></table>",
                     "<td style=\"padding:%1px\">x", "<img width=10 height=%1>", "<img width=%1 height=10>",
                     "<hr width=%1>", "<font size=%1>x</font>"})
            .arg(n);
    }

    QString nested()
    {
        // 4 to 12 nested tables, then 100 to 800 copies of one opener, left open.
        return pick({"<table><tr><td>x", "<table border=4 cellpadding=8><tr><td>x<td>y<tr><td>z"})
                   .repeated(between(4, 12))
               + pick({"<b>", "<ul><li>", "<blockquote>", "<div>", "<sup>"}).repeated(between(100, 800)) + "x";
    }

    // Openers that leave a scan inside a quoted value, a comment, a declaration, a processing
    // instruction or a CDATA section, or that start with a stray quote, backslash or reference.
    const QStringList hidings{
        "<p a='\\' b=\"' c=x>", "<p a=\"\\\" b='\" c=x>", "<p a='", "<p a=\"", "<p =x \"\"=\"", "<p 'a b'='",
        "<!-- ", "<!-- \" -->", "<!x \"", "<!x '>'", "<?x \"?>", "<?x '", "<p a=&#34;", "<p a=x", "<p a=\"x",
        "<![CDATA[", "</p a=\">", "\\", "'", "\"", "&lt;", "&#60;"};
    // The two empty entries make ending without a closing twice as likely as any single closing.
    const QStringList closings{"", "", "<p d=\">", "<p d='>", " -->", "\"?>", "\">", "'>", ">", "&#34;>", "]]>"};
    QRandomGenerator random;
};

} // namespace

class TerminalTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buildsTheWindow();
    void returnHandsOnTheLine_data();
    void returnHandsOnTheLine();
    void returnHandsOnTheLineBeforeTheEmptyLine();
    void sameLineTwiceStandsTwiceInTheList();
    void upDownHandsOnAnEntry_data();
    void upDownHandsOnAnEntry();
    void popupChoiceHandsOnAtOnce();
    void typedLineIsSentAsTyped();
    void focusLossSendsNothing();
    void formattedLine_data();
    void formattedLine();
    void appendShowsTheLineWithoutCarriageReturns_data();
    void appendShowsTheLineWithoutCarriageReturns();
    void burstEndsScrolledToItsLastLine();
    void pendingEventsRunDuringABurst();
    void linesStayInTheirOrder();
    void wheelOverTheInputLineSendsNothing_data();
    void wheelOverTheInputLineSendsNothing();
    void listKeysSendNothing_data();
    void listKeysSendNothing();
    void homeAndEndMoveTheCursor();
    void serverLineBeyondTheLimitsIsPlainText_data();
    void serverLineBeyondTheLimitsIsPlainText();
    void hostileLineIsPlainTextAndQuick_data();
    void hostileLineIsPlainTextAndQuick();
    void randomMarkupIsShownQuickly_data();
    void randomMarkupIsShownQuickly();
    void longLineIsShownWhole();
    void lineLongerThanTheViewKeepsIsShownByItsEnd();
    void viewKeepsTheLatestLines_data();
    void viewKeepsTheLatestLines();
    void serverLineLoadsNothingFromOutside_data();
    void serverLineLoadsNothingFromOutside();
    void closeRequestOnlyHides();
    // Last: the run can end only once per process.
    void closeEntryEndsTheRunWithStatusZero();

private:
    // buildsTheWindow checks that this is the combo box, so key clicks reach the input line.
    QWidget* keyboard() const { return terminal->focusWidget(); }
    void type(const QString& text);
    void enter(const QString& text);
    void enterAll(const QStringList& lines);
    QStringList listEntries() const;
    QStringList addedTexts() const;
    QTextBlock lastParagraph() const { return view->document()->lastBlock(); }
    int paragraphCount() const { return view->document()->blockCount(); }

    // The window is owned here; view and box point into it and are valid only between init and
    // cleanup.
    std::unique_ptr<Terminal> terminal;
    QTextEdit* view = nullptr;
    QComboBox* box = nullptr;
    std::unique_ptr<QSignalSpy> added;
};

void TerminalTest::init()
{
    // Each test gets a new window. The view and the combo box are found by their object names "tv"
    // and "cb", and a failed QVERIFY here stops the test.
    terminal = std::make_unique<Terminal>();
    view = terminal->findChild<QTextEdit*>(QStringLiteral("tv"));
    box = terminal->findChild<QComboBox*>(QStringLiteral("cb"));
    QVERIFY(view);
    QVERIFY(box);
    // The spy is made after the window is built, so it records only emissions caused by the test.
    added = std::make_unique<QSignalSpy>(terminal.get(), &Terminal::textAdded);
    // Waiting for exposure makes key clicks and layout behave as on screen.
    QVERIFY(QTest::qWaitForWindowExposed(terminal.get()));
}

void TerminalTest::cleanup()
{
    // The spy goes first, before the window it watches.
    added.reset();
    terminal.reset();
}

void TerminalTest::type(const QString& text)
{
    QTest::keyClicks(keyboard(), text);
}

void TerminalTest::enter(const QString& text)
{
    type(text);
    QTest::keyClick(keyboard(), Qt::Key_Return);
}

void TerminalTest::enterAll(const QStringList& lines)
{
    // Each line goes into the list and is handed on.
    for (const QString& line : lines)
        enter(line);
    // Clears the emissions of these lines, so the test sees only those of its own later steps.
    added->clear();
}

QStringList TerminalTest::listEntries() const
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

QStringList TerminalTest::addedTexts() const
{
    QStringList texts;
    // Each recorded emission is one argument list, and its first argument is the text.
    for (const QList<QVariant>& arguments : *added)
        texts << arguments.at(0).toString();
    return texts;
}

void TerminalTest::buildsTheWindow()
{
    QVERIFY(terminal->isVisible());
    QVERIFY(terminal->windowTitle().isEmpty());
    QVERIFY(view->isReadOnly());
    QVERIFY(box->isEditable());
    // The view stands above the input line.
    QVERIFY(view->geometry().bottom() < box->geometry().top());
    QCOMPARE(keyboard(), box);

    const QList<QAction*> entries = terminal->menuBar()->actions();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()->text(), QStringLiteral("Close"));
    QVERIFY(!entries.first()->menu());

    const QFontMetrics metrics = terminal->fontMetrics();
    QCOMPARE(terminal->minimumWidth(), 72 * metrics.horizontalAdvance(QStringLiteral("x")));
    QCOMPARE(terminal->minimumHeight(), 24 * metrics.height());

    QVERIFY(terminal->windowIcon().availableSizes().contains(QSize(64, 64)));
}

void TerminalTest::returnHandsOnTheLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("handedOn");
    QTest::addColumn<bool>("echoed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("list");

    // Return hands on the line and then an empty text. The echo is a new paragraph with a trailing
    // blank. A line of blanks echoes as an empty paragraph, and an empty line hands on only the
    // empty text, adds no paragraph and leaves the list as it was.
    QTest::newRow("command") << "show all" << QStringList{"show all", ""} << true
                             << "show all " << QStringList{"show all"};
    QTest::newRow("markup shown as typed")
        << "<b>x</b> & y" << QStringList{"<b>x</b> & y", ""} << true << "<b>x</b> & y "
        << QStringList{"<b>x</b> & y"};
    QTest::newRow("blanks") << "   " << QStringList{"   ", ""} << true << ""
                            << QStringList{"   "};
    QTest::newRow("empty") << "" << QStringList{""} << false << "" << QStringList{};
}

void TerminalTest::returnHandsOnTheLine()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, handedOn);
    QFETCH(bool, echoed);
    QFETCH(QString, shown);
    QFETCH(QStringList, list);
    // An earlier paragraph makes the echo a new paragraph rather than the document's first block.
    view->append(QStringLiteral("earlier output"));
    const int paragraphsBefore = paragraphCount();

    enter(typed);

    QCOMPARE(addedTexts(), handedOn);
    // QString comparison treats null and empty as equal, so this loop is what shows that no
    // handed-on text is null.
    for (const QString& text : addedTexts())
        QVERIFY(!text.isNull());
    QCOMPARE(paragraphCount(), paragraphsBefore + (echoed ? 1 : 0));
    if (echoed) {
        QCOMPARE(lastParagraph().text(), shown);
        // An empty echo has no pieces, so there is no colour to check.
        if (!shown.isEmpty())
            QCOMPARE(colourOf(lastParagraph()), red);
    }
    QCOMPARE(box->currentText(), QString());
    QCOMPARE(listEntries(), list);
    // This is the newest entry, or -1 when the list is empty (0 minus 1).
    QCOMPARE(box->currentIndex(), list.size() - 1);
}

void TerminalTest::returnHandsOnTheLineBeforeTheEmptyLine()
{
    struct Moment
    {
        QString text;
        QString lastShown;
        QString input;
    };
    QList<Moment> moments;
    // The lambda is called during each emission and records what the view and the input line hold
    // at that moment. This shows that the line is handed on before it is echoed and before the
    // input clears, and that the empty text follows both.
    connect(terminal.get(), &Terminal::textAdded, this, [&](const QString& text) {
        moments.append({text, lastParagraph().text(), box->currentText()});
    });
    view->append(QStringLiteral("earlier output"));

    enter(QStringLiteral("get x"));

    QCOMPARE(moments.size(), 2);
    QCOMPARE(moments[0].text, QStringLiteral("get x"));
    QCOMPARE(moments[0].lastShown, QStringLiteral("earlier output"));
    QCOMPARE(moments[0].input, QStringLiteral("get x"));
    QCOMPARE(moments[1].text, QString());
    QCOMPARE(moments[1].lastShown, QStringLiteral("get x "));
    QCOMPARE(moments[1].input, QString());
}

void TerminalTest::sameLineTwiceStandsTwiceInTheList()
{
    enter(QStringLiteral("again"));
    enter(QStringLiteral("again"));

    // Duplicates are kept as separate entries.
    QCOMPARE(listEntries(), QStringList({"again", "again"}));
    QCOMPARE(addedTexts(), QStringList({"again", "", "again", ""}));
}

void TerminalTest::upDownHandsOnAnEntry_data()
{
    QTest::addColumn<QStringList>("entered");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("handedOn");
    QTest::addColumn<int>("current");

    const QStringList three{"one", "two", "three"};
    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    // Each key moves the entry and hands on the entry it lands on; Up at the oldest entry hands on
    // the oldest again. With an empty list nothing is handed on and the index stays -1.
    QTest::newRow("up from the newest") << three << QList<int>{up} << QStringList{"two"} << 1;
    QTest::newRow("down at the newest") << three << QList<int>{down} << QStringList{"three"} << 2;
    QTest::newRow("up past the oldest")
        << three << QList<int>{up, up, up} << QStringList{"two", "one", "one"} << 0;
    QTest::newRow("up then down")
        << three << QList<int>{up, up, down} << QStringList{"two", "one", "two"} << 1;
    QTest::newRow("one entry") << QStringList{"only"} << QList<int>{up, down}
                               << QStringList{"only", "only"} << 0;
    QTest::newRow("empty list") << QStringList{} << QList<int>{up, down} << QStringList{} << -1;
}

void TerminalTest::upDownHandsOnAnEntry()
{
    QFETCH(QStringList, entered);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, handedOn);
    QFETCH(int, current);
    enterAll(entered);
    const int paragraphsBefore = paragraphCount();

    for (int key : keys)
        QTest::keyClick(keyboard(), Qt::Key(key));

    QCOMPARE(addedTexts(), handedOn);
    // Each handed-on entry is echoed as one paragraph.
    QCOMPARE(paragraphCount(), paragraphsBefore + handedOn.size());
    // Moving through the entries leaves the list unchanged.
    QCOMPARE(listEntries(), entered);
    QCOMPARE(box->currentIndex(), current);
    QCOMPARE(box->currentText(), QString());
}

void TerminalTest::popupChoiceHandsOnAtOnce()
{
    enterAll({"one", "two"});

    box->showPopup();
    QAbstractItemView* list = box->view();
    // The popup is a window of its own, and it has to be shown before keys are sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    // From "two", the newest entry, Up selects "one" and Return chooses it.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);

    // A choice in the popup hands on only the entry, with no empty text after it as Return in the
    // input line gives.
    QCOMPARE(addedTexts(), QStringList{"one"});
    QCOMPARE(lastParagraph().text(), QStringLiteral("one "));
    QCOMPARE(box->currentText(), QString());
    QCOMPARE(listEntries(), QStringList({"one", "two"}));
}

void TerminalTest::typedLineIsSentAsTyped()
{
    // With "status" in the list, the typed "s" must not be completed to it.
    enterAll({"status"});

    enter(QStringLiteral("s"));

    QCOMPARE(addedTexts(), QStringList({"s", ""}));
}

void TerminalTest::focusLossSendsNothing()
{
    enterAll({"ls", "pwd"});
    type(QStringLiteral("ls"));

    view->setFocus();
    // Delivers the focus change.
    QCoreApplication::processEvents();

    QCOMPARE(addedTexts(), QStringList());
    // The typed text stays in the input line.
    QCOMPARE(box->currentText(), QStringLiteral("ls"));
}

void TerminalTest::formattedLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("command with markup")
        << "get <a>b</a>" << "COLOR=#0000FF" << "get <a>b</a> " << blue;
    QTest::newRow("entity passes through") << "x &amp; y" << "COLOR=#FF0000" << "x & y " << red;
    QTest::newRow("lone ampersand") << "a & b" << "COLOR=#00FF00" << "a & b " << green;
    QTest::newRow("placeholders in the text")
        << "%1 and %2" << "COLOR=#0000FF" << "%1 and %2 " << blue;
    QTest::newRow("null font") << "a<b>c" << QString() << "a<b>c" << QColor();
    QTest::newRow("empty font") << "a<b>c" << QStringLiteral("") << "a<b>c" << QColor();
    // With no "<" left the view takes the escaped text for plain text.
    QTest::newRow("closing bracket alone, no font") << "1 > 0" << QString() << "1 &gt; 0" << QColor();
}

void TerminalTest::formattedLine()
{
    QFETCH(QString, text);
    QFETCH(QString, font);
    QFETCH(QString, shown);
    QFETCH(QColor, colour);
    view->append(QStringLiteral("earlier output"));
    const int paragraphsBefore = paragraphCount();

    terminal->appendFormattedLine(text, font);

    QCOMPARE(paragraphCount(), paragraphsBefore + 1);
    QCOMPARE(lastParagraph().text(), shown);
    QCOMPARE(colourOf(lastParagraph()), colour);
}

void TerminalTest::appendShowsTheLineWithoutCarriageReturns_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("shown");

    // Carriage returns are dropped and line feeds kept. Markup and entities are left to the view,
    // which parses them, so "<b>bold</b>" shows as "bold " with the line end turned into a blank.
    // Appended text gets no colour and emits no textAdded.
    QTest::newRow("line end") << "OK\r\n" << "OK\n";
    QTest::newRow("carriage return inside") << "a\rb\r\n" << "ab\n";
    QTest::newRow("line feed inside") << "a\nb" << "a\nb";
    QTest::newRow("markup left to the view") << "<b>bold</b>\r\n" << "bold ";
    QTest::newRow("entity left to the view") << "a &lt; b" << "a < b";
}

void TerminalTest::appendShowsTheLineWithoutCarriageReturns()
{
    QFETCH(QString, received);
    QFETCH(QString, shown);

    terminal->append(received);

    QCOMPARE(view->toPlainText(), shown);
    QCOMPARE(colourOf(view->document()->firstBlock()), QColor());
    QCOMPARE(addedTexts(), QStringList());
}

void TerminalTest::burstEndsScrolledToItsLastLine()
{
    for (int i = 0; i < 100; ++i)
        terminal->append(QStringLiteral("early %1\r\n").arg(i));
    // Lets queued appends and layout finish before the view is scrolled to the top.
    QCoreApplication::processEvents();
    QScrollBar* scrollBar = view->verticalScrollBar();
    // Scrolled away from the end, so the second burst must bring the view back down itself.
    scrollBar->setValue(0);

    for (int i = 0; i < 100; ++i)
        terminal->append(QStringLiteral("late %1\r\n").arg(i));
    QCoreApplication::processEvents();

    QVERIFY(scrollBar->maximum() > 0);
    QCOMPARE(scrollBar->value(), scrollBar->maximum());
    // Laid out in full: the end of the text is in the lower half of the view.
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    const QRect endRect = view->cursorRect(end);
    QVERIFY(endRect.bottom() <= view->viewport()->height());
    QVERIFY(endRect.top() > view->viewport()->height() / 2);
}

void TerminalTest::pendingEventsRunDuringABurst()
{
    terminal->append(QStringLiteral("first\r\n"));
    bool timerRan = false;
    // A zero-timeout timer can only run once the event loop gets control, and the loop below never
    // returns to it. The timer therefore runs only if append processes pending events itself.
    QTimer::singleShot(0, this, [&] { timerRan = true; });

    // The bound only ends a burst that never lets the timer run.
    QElapsedTimer clock;
    clock.start();
    while (!timerRan && !clock.hasExpired(10000))
        terminal->append(QStringLiteral("OK\r\n"));

    QVERIFY(timerRan);
}

void TerminalTest::linesStayInTheirOrder()
{
    terminal->append(QStringLiteral("reply one\r\n"));
    terminal->appendFormattedLine(QStringLiteral("sent"), QStringLiteral("COLOR=#0000FF"));
    terminal->append(QStringLiteral("reply two\r\n"));
    terminal->append(QStringLiteral("reply three\r\n"));
    terminal->appendFormattedLine(QStringLiteral("carried out"), QStringLiteral("COLOR=#00FF00"));
    terminal->append(QStringLiteral("reply four\r\n"));
    // Lets anything append queued be shown first.
    QCoreApplication::processEvents();

    // Each received line is followed by an empty paragraph, and each formatted line stands in the
    // place it was appended, with its trailing blank.
    QCOMPARE(view->toPlainText(),
             QStringLiteral("reply one\n\nsent \nreply two\n\nreply three\n\ncarried out \nreply four\n"));
}

void TerminalTest::wheelOverTheInputLineSendsNothing_data()
{
    QTest::addColumn<int>("keyBefore");
    QTest::addColumn<int>("wheelDelta");

    // 120 is one notch up. The second row first moves to an older entry and then scrolls down from
    // it. In both rows the wheel must change neither the entry nor the view.
    QTest::newRow("up from the newest entry") << 0 << 120;
    QTest::newRow("down from an older entry") << int(Qt::Key_Up) << -120;
}

void TerminalTest::wheelOverTheInputLineSendsNothing()
{
    QFETCH(int, keyBefore);
    QFETCH(int, wheelDelta);
    enterAll({"one", "two", "three"});
    if (keyBefore != 0)
        QTest::keyClick(keyboard(), Qt::Key(keyBefore));
    added->clear();
    const int entry = box->currentIndex();
    const int paragraphsBefore = paragraphCount();

    const QPointF centre = QRectF(box->rect()).center();
    // Built by hand and sent at once, so no event loop is needed; the box centre serves as both
    // the local and the global position.
    QWheelEvent wheel(centre, box->mapToGlobal(centre), QPoint(), QPoint(0, wheelDelta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);

    QCOMPARE(addedTexts(), QStringList());
    QCOMPARE(box->currentIndex(), entry);
    QCOMPARE(box->currentText(), QString());
    QCOMPARE(paragraphCount(), paragraphsBefore);
}

void TerminalTest::listKeysSendNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opensTheList");

    // Keys and modifiers a combo box could use to move through or open its list; only Alt+Down and
    // F4 are expected to open the popup.
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << false;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << false;
    QTest::newRow("Shift+Page Up") << int(Qt::Key_PageUp) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << false;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << false;
    QTest::newRow("Shift+Up") << int(Qt::Key_Up) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier) << false;
    QTest::newRow("Meta+Down") << int(Qt::Key_Down) << int(Qt::MetaModifier) << false;
    QTest::newRow("Alt+Down opens the list") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
    QTest::newRow("F4 opens the list") << int(Qt::Key_F4) << int(Qt::NoModifier) << true;
}

// From the middle of the list, with a line being typed: the key leaves the
// entry and the typed text as they are and hands nothing on; the keys that
// open the list open it, and closing it chooses nothing.
void TerminalTest::listKeysSendNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opensTheList);
    enterAll({"one", "two", "three"});
    // Moves to "two", at index 1; the emission it causes is cleared next.
    QTest::keyClick(keyboard(), Qt::Key_Up);
    added->clear();
    type(QStringLiteral("abc"));

    QTest::keyClick(keyboard(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The popup's top-level window, not the view inside it, tells whether the list is shown.
    QWidget* list = box->view()->window();
    const bool listShown = list->isVisible();
    if (listShown) {
        // Escape closes the popup without a choice, and the wait covers a hide that happens after
        // the key returns.
        QTest::keyClick(box->view(), Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
    }

    QCOMPARE(listShown, opensTheList);
    QCOMPARE(addedTexts(), QStringList());
    QCOMPARE(box->currentIndex(), 1);
    QCOMPARE(box->currentText(), QStringLiteral("abc"));
    QCOMPARE(listEntries(), QStringList({"one", "two", "three"}));
}

void TerminalTest::homeAndEndMoveTheCursor()
{
    enterAll({"one", "two"});
    type(QStringLiteral("bc"));

    // "bc" with Home then "a" gives "abc", and End then "d" gives "abcd".
    QTest::keyClick(keyboard(), Qt::Key_Home);
    type(QStringLiteral("a"));
    QTest::keyClick(keyboard(), Qt::Key_End);
    type(QStringLiteral("d"));

    QCOMPARE(box->currentText(), QStringLiteral("abcd"));
    QCOMPARE(addedTexts(), QStringList());
    // Still the newest of the two entries.
    QCOMPARE(box->currentIndex(), 1);
}

void TerminalTest::serverLineBeyondTheLimitsIsPlainText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("rich");

    const auto repeated = [](const QString& text, int times) { return text.repeated(times); };
    const QString nestedTables = QStringLiteral("<table><tr><td>");

    // A row marked rich must be parsed; a row marked plain must be shown as written. Rows at a
    // limit pair one just within it with one just beyond.
    QTest::newRow("markup") << "<b>bold</b> and <font color=red>red</font>" << true;
    QTest::newRow("a table") << "<table border=1 width=100%><tr><td colspan=2>a</td></tr>"
                                "<tr><td>b</td><td>c</td></tr></table>"
                             << true;
    QTest::newRow("sizes within the limits")
        << "<p style=\"margin-top:20px; font-size:24pt; line-height:150%\">x</p>"
           "<table cellpadding=8 cellspacing=4 width=800><tr><td>y</td></tr></table>"
        << true;
    // maximumTableDepth copies of the opener nest that many tables; one copy more goes beyond.
    QTest::newRow("tables nested as deep as allowed") << repeated(nestedTables, maximumTableDepth) + "x" << true;
    QTest::newRow("tables nested deeper") << repeated(nestedTables, maximumTableDepth + 1) + "x" << false;
    QTest::newRow("tables nested 30 deep") << repeated(nestedTables, 30) + "x" << false;
    QTest::newRow("headings, links and lists")
        << "<h2>Title</h2><a href=\"http://example.com/x?a=1&amp;b=2\">link</a><ul><li>one</li><li>two</li></ul>"
        << true;
    QTest::newRow("paragraphs and rules")
        << "<p align=center>c</p><pre>  x = 1</pre>H<sub>2</sub>O x<sup>2</sup><hr><br><blockquote>q</blockquote>"
        << true;
    QTest::newRow("fonts") << "<font size=+2 face=\"Courier\" color=#00ff00>big</font> <i>i</i> <u>u</u> <s>s</s> "
                              "<tt>tt</tt> <code>c</code> <big>b</big> <small>s</small>"
                           << true;
    QTest::newRow("a comment, references and quotes")
        << "<b title=\"it's\">a &gt; b &amp; c&nbsp;&#100;</b><!-- note --> <i class='x'>y</i>" << true;
    QTest::newRow("an image of a modest size") << "<img src=\"x.png\" width=64 height=48> caption" << true;
    QTest::newRow("spans in a table")
        << "<span style=\"color:red\">5</span><table><tr><td colspan=2 rowspan=2>a</td><td>b</td></tr>"
           "<tr><td>c</td></tr><tr><td>d</td><td>12</td><td>345</td></tr></table>"
        << true;
    QString tenByTen = QStringLiteral("<table border=1>");
    for (int row = 0; row < 10; ++row)
        tenByTen += "<tr>" + repeated(QStringLiteral("<td>%1</td>").arg(row), 10) + "</tr>";
    QTest::newRow("a table of ten by ten cells") << tenByTen + "</table>" << true;
    // The line end does not count.
    QTest::newRow("as long as allowed")
        << "<b>" + QString(maximumRichTextLength - 7, QLatin1Char('x')) + "</b>" << true;
    // The bold tags add 7 characters, so the row above is exactly maximumRichTextLength long and
    // this one is one character longer.
    QTest::newRow("longer") << "<b>" + QString(maximumRichTextLength - 6, QLatin1Char('x')) + "</b>" << false;
    QTest::newRow("bold nested 100000 deep") << repeated(QStringLiteral("<b>"), 100000) << false;
    QTest::newRow("style sheet") << "<style>b { color: red }</style><b>x</b>" << false;
    QTest::newRow("a first row of 40 cells, 40 rows")
        << "<table><tr>" + repeated(QStringLiteral("<td>"), 40) + repeated(QStringLiteral("<tr>"), 40) << false;
    QTest::newRow("a cell spanning 20000 columns")
        << "<table><tr><td colspan=20000>x</td></tr><tr><td>y</td></tr></table>" << false;
    QTest::newRow("a cell spanning 20000 rows, quoted")
        << "<table><tr><td rowspan='20000'>x</td><td>y</td></tr></table>" << false;
    QTest::newRow("a cell outside a table, spanning") << "<td colspan=20000>x" << false;
    // A small span stays rich even when its attribute name is spelt with a reference.
    QTest::newRow("a small span spelt with a reference")
        << "<table><tr><td c&#111;lspan=5>x</td></tr></table>" << true;
    // A tag name spelt with a reference makes the line plain.
    QTest::newRow("a tag name spelt with a reference") << "<t&#97;ble><tr><td>x</td></tr></table>" << false;
    QTest::newRow("a grid after a quote in a value")
        << "<p title=don't><table><tr>" + repeated(QStringLiteral("<td>"), 40) + repeated(QStringLiteral("<tr>"), 40)
        << false;
    QTest::newRow("a large margin") << "<p style=\"margin-top:100000px\">x</p>" << false;
    QTest::newRow("a margin in a large font's units")
        << "<p style=\"font-size:90px; margin-top:999em\">x</p>" << false;
    QTest::newRow("a large font") << "<span style=\"font-size:1000px\">x</span>" << false;
    QTest::newRow("a large cell padding") << "<table cellpadding=100000000><tr><td>x</td></tr></table>" << false;
    QTest::newRow("a large line height") << "<p style=\"line-height:10000%\">x</p>" << false;
    QTest::newRow("a large letter spacing") << "<p style=\"letter-spacing:100000px\">x</p>" << false;
    QTest::newRow("a large indent") << "<p style=\"-qt-block-indent:100000\">x</p>" << false;
    QTest::newRow("a wide table") << "<table width=10000000><tr><td>x</td></tr></table>" << false;
    QTest::newRow("a wide rule") << "<hr width=5000>" << false;
    QTest::newRow("a tall image") << "<img width=10 height=100000000>" << false;
    QTest::newRow("a wide image") << "<img width=100000000 height=10>" << false;
    // Tables that could be larger, by the count of their tags and spans.
    QTest::newRow("a table of twenty by twenty cells")
        << "<table>" + repeated("<tr>" + repeated(QStringLiteral("<td>x</td>"), 20), 20) << false;
    QTest::newRow("a span in the thousands")
        << "<table><tr><td colspan=2000>x</td></tr><tr><td>y</td></tr></table>" << false;
    // A first row of 32 cells, and 31 or 32 rows after it.
    const QString firstRow = "<table><tr>" + repeated(QStringLiteral("<td>"), 32);
    // The first row and 31 more make 32 rows of 32 cells, 1024 in all; one row more makes 33 by
    // 32, 1056.
    QTest::newRow("as many cells as allowed") << firstRow + repeated(QStringLiteral("<tr>"), 31) << true;
    QTest::newRow("a row of cells more") << firstRow + repeated(QStringLiteral("<tr>"), 32) << false;
}

void TerminalTest::serverLineBeyondTheLimitsIsPlainText()
{
    QFETCH(QString, line);
    QFETCH(bool, rich);

    terminal->append(line + QStringLiteral("\r\n"));
    QCoreApplication::processEvents();

    QString shown = view->toPlainText();
    // Parsed markup leaves no '<' in the plain text; the first 200 characters go into the failure
    // message.
    if (rich)
        QVERIFY2(!shown.contains(QLatin1Char('<')), qPrintable(shown.left(200)));
    else
        QCOMPARE(shown.remove(QLatin1Char('\n')), line);
}

void TerminalTest::hostileLineIsPlainTextAndQuick_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("plain");

    // The largest sizes RandomMarkup draws: 150 rules, 600 opening tags and 64 cells and rows.
    const QString styleSheet = "<style>" + QStringLiteral("q b{color:red}").repeated(150) + "</style>"
                               + QStringLiteral("<b>").repeated(600) + "x";
    const QString spanningGrid =
        "<table><tr><td colspan=20000>x</td></tr>" + QStringLiteral("<tr>").repeated(10) + "</table>";
    const QString wideGrid = "<table><tr>" + QStringLiteral("<td>").repeated(64) + QStringLiteral("<tr>").repeated(64);
    // What comes before and after the costly markup, so that a scan that
    // splits tags its own way would take it for a value, a comment or the
    // like, and the line still ends as such a scan expects.
    const struct
    {
        const char* name;
        QString before;
        QString after;
    } hidings[] = {
        {"a single quote after a backslash", "<p a='\\' b=\"' c=x>", "<p d=\">"},
        {"a double quote after a backslash", "<p a=\"\\\" b='\" c=x>", "<p d='>"},
        {"single quotes", "<p a='", "'>"},
        {"double quotes", "<p a=\"", "\">"},
        {"an empty attribute name", "<p =x \"\"=\"", "\">"},
        {"a quoted attribute name", "<p \"a b\"='", "'>"},
        {"a comment", "<!-- ", " -->"},
        {"a quote in a comment", "<!-- \" -->", "<p a=\">"},
        {"a declaration", "<!DOCTYPE x \"", "\">"},
        {"a processing instruction", "<?x \"?>", "\"?>"},
        {"quotes spelt with references", "<p a=&#34;", "&#34;>"},
        {"an unclosed tag", "<p a=x", ""},
        {"an unclosed value", "<p a=\"x", ""},
        {"a mix", "<!--'--><?\"?><p a='\\'=\"x>", "<p b='\">"},
    };
    // Style sheets and spans are refused wherever they stand; a grid without
    // spans may be parsed, and is shown as rich text if the parse did not
    // make it a grid.
    const struct
    {
        const char* name;
        QString markup;
        bool plain;
    } costly[] = {
        {"a style sheet", styleSheet, true},
        {"a spanning grid", spanningGrid, true},
        {"a wide grid", wideGrid, false},
    };
    for (const auto& markup : costly) {
        for (const auto& hiding : hidings) {
            // Every costly markup behind each of the 14 hidings gives 3 times 14, 42 rows, named
            // for example "a style sheet behind single quotes"; eight single rows follow.
            QTest::addRow("%s behind %s", markup.name, hiding.name)
                << hiding.before + markup.markup + hiding.after << markup.plain;
        }
    }
    QTest::newRow("a style sheet behind blanks") << "< \t style>q{color:red}</style><b>x</b>" << true;
    QTest::newRow("a quoted style tag") << "<'STYLE'>q{color:red}</style><b>x</b>" << true;
    QTest::newRow("a style tag spelt with a reference") << "<&#115;tyle>q{color:red}</style><b>x</b>" << true;
    // Each digit spelt as a numeric reference.
    QTest::newRow("a span spelt with references")
        << "<table><tr><td colspan=&#50;&#48;&#48;&#48;&#48;>x</td></tr>" + QStringLiteral("<tr>").repeated(10) << true;
    QTest::newRow("a span's name spelt with a reference")
        << "<table><tr><td col&#115;pan=20000>x</td></tr>" + QStringLiteral("<tr>").repeated(10) << true;
    QTest::newRow("a span with a sign and blanks")
        << "<table><tr><TD COLSPAN = ' +20000 '>x</td></tr>" + QStringLiteral("<tr>").repeated(10) << true;
    QTest::newRow("a span behind a named reference")
        << "<table><tr><td colspan=&nbsp;20000>x</td></tr>" + QStringLiteral("<tr>").repeated(10) << true;
    QTest::newRow("a spanning cell outside a table")
        << "<td colspan=20000>x" + QStringLiteral("<tr><td>").repeated(10) << true;
}

// Whatever hides it from a scan, costly markup is shown as plain text, and
// the window takes no longer over it than over any other line.
void TerminalTest::hostileLineIsPlainTextAndQuick()
{
    QFETCH(QString, line);
    QFETCH(bool, plain);
    QElapsedTimer clock;
    clock.start();

    terminal->append(line + QStringLiteral("\r\n"));
    QCoreApplication::processEvents();
    // The forced repaint makes painting count in the time as well as parsing and layout.
    view->viewport()->repaint();

    QVERIFY2(clock.elapsed() < lineTimeBoundMs, qPrintable(QString::number(clock.elapsed())));
    const bool shownPlain = view->toPlainText().remove(QLatin1Char('\n')) == line;
    if (plain)
        QVERIFY(shownPlain);
    else
        QVERIFY(shownPlain || tableCellsIn(view->document()) <= maximumTableCells);
}

void TerminalTest::randomMarkupIsShownQuickly_data()
{
    QTest::addColumn<quint32>("seed");

    // Three fixed seeds, so each run tries the same lines.
    for (quint32 seed : {1u, 20u, 4096u})
        QTest::addRow("seed %u", seed) << seed;
}

// Lines mixed at random from the constructs that a scan of tags can be
// fooled by, around style sheets, grids, sizes and nesting: each is parsed
// and laid out within the bound.
void TerminalTest::randomMarkupIsShownQuickly()
{
    QFETCH(quint32, seed);
    RandomMarkup markup(seed);

    for (int index = 0; index < randomLines; ++index) {
        const QString line = markup.line();
        // Each line is timed on its own, so one slow line cannot hide behind many quick ones.
        QElapsedTimer clock;
        clock.start();
        terminal->append(line + QStringLiteral("\r\n"));
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        const qint64 elapsed = clock.elapsed();
        // The message gives the seed, the index, the time and the line, so the case can be
        // rebuilt.
        QVERIFY2(elapsed < lineTimeBoundMs, qPrintable(QStringLiteral("seed %1, line %2 took %3 ms: %4")
                                                            .arg(seed)
                                                            .arg(index)
                                                            .arg(elapsed)
                                                            .arg(line)));
    }
}

void TerminalTest::longLineIsShownWhole()
{
    QString line;
    // 300000 digits cycling 0 to 9.
    for (int i = 0; i < 300000; ++i)
        line += QChar(QLatin1Char('0' + i % 10));

    terminal->append(QStringLiteral("before\r\n"));
    terminal->append(line + QStringLiteral("\r\n"));
    terminal->append(QStringLiteral("after\r\n"));
    QCoreApplication::processEvents();

    // Each appended line is followed by an empty paragraph, so the list runs "before", "", the
    // pieces of the long line, "", "after", "". A line kept in one paragraph gives six entries,
    // and mid(2, 1) picks it out.
    const QStringList paragraphs = view->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(paragraphs.first(), QStringLiteral("before"));
    QCOMPARE(paragraphs.at(paragraphs.size() - 2), QStringLiteral("after"));
    QCOMPARE(paragraphs.mid(2, paragraphs.size() - 5).join(QString()), line);
}

// Only the end that the view keeps is shown; the rest would only be laid
// out to be dropped.
void TerminalTest::lineLongerThanTheViewKeepsIsShownByItsEnd()
{
    QString line;
    line.reserve(3 * maximumCharacters);
    // Numbers separated by blanks until the line reaches at least three times maximumCharacters;
    // since no number repeats, the shown end identifies where in the line it starts.
    for (int i = 0; line.size() < 3 * maximumCharacters; ++i)
        line += QString::number(i) + QLatin1Char(' ');

    terminal->append(line + QStringLiteral("\r\n"));
    terminal->append(QStringLiteral("after\r\n"));
    QCoreApplication::processEvents();

    const QString shown = view->toPlainText();
    QVERIFY(shown.endsWith(QStringLiteral("\n\nafter\n")));
    // Drops the "after" paragraph and the separator before it, then the line feeds the view put
    // into the long line.
    const QString shownPart = shown.chopped(QStringLiteral("\n\nafter\n").size()).remove(QLatin1Char('\n'));
    // More than half the character limit is shown, so the end was not cut to a scrap.
    QVERIFY(shownPart.size() > maximumCharacters / 2);
    QVERIFY(shownPart.size() <= keptCharacters);
    QVERIFY(line.endsWith(shownPart));
}

void TerminalTest::viewKeepsTheLatestLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");

    // Each goes over one of the limits first.
    QTest::newRow("many short lines") << "line %1 end" << maximumParagraphs;
    // 100000 extra characters per line, with about five lines more than the character limit holds.
    // The tall rows add 1000 line breaks to each line, and the short rows reach the paragraph
    // limit on their own.
    QTest::newRow("long lines") << "line %1 end" + QString(100000, QLatin1Char('x')) << maximumCharacters / 100000 + 5;
    QTest::newRow("tall lines") << "line %1 end" + QStringLiteral("<br>").repeated(1000) << 100;
}

// The newest line is shown last, the oldest have left, and what is left is
// within every limit.
void TerminalTest::viewKeepsTheLatestLines()
{
    QFETCH(QString, line);
    QFETCH(int, count);

    // arg fills the %1, so each line carries its own number.
    for (int i = 1; i <= count; ++i)
        terminal->append(line.arg(i) + QStringLiteral("\r\n"));
    QCoreApplication::processEvents();

    const QTextDocument* document = view->document();
    QVERIFY(document->blockCount() <= maximumParagraphs);
    QVERIFY(document->characterCount() <= maximumCharacters);
    QVERIFY(document->size().height() <= maximumHeight);
    const QString shown = document->toPlainText();
    QVERIFY(!shown.contains(QStringLiteral("line 1 end")));
    QVERIFY(shown.contains(QStringLiteral("line %1 end").arg(count)));
}

void TerminalTest::serverLineLoadsNothingFromOutside_data()
{
    QTest::addColumn<QString>("line");

    // %1: a directory holding a magenta image and a style sheet that paints
    // paragraphs magenta.
    QTest::newRow("image") << "<img src=\"%1/magenta.png\">";
    QTest::newRow("image with its size") << "<img src=\"%1/magenta.png\" width=\"40\" height=\"40\">";
    QTest::newRow("image as a file URL") << "<img src=\"file://%1/magenta.png\">";
    QTest::newRow("image by a relative name") << "<img src=\"magenta.png\">";
    QTest::newRow("background of a paragraph")
        << "<p style=\"background-image: url(%1/magenta.png)\">text</p>";
    QTest::newRow("background of a table")
        << "<table background=\"%1/magenta.png\"><tr><td>text</td></tr></table>";
    QTest::newRow("background of the body") << "<body background=\"%1/magenta.png\">text</body>";
    QTest::newRow("linked style sheet")
        << "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1/magenta.css\"></head>"
           "<body><p>text</p></body></html>";
    QTest::newRow("imported style sheet") << "<style>@import url(%1/magenta.css);</style><p>text</p>";
}

void TerminalTest::serverLineLoadsNothingFromOutside()
{
    QFETCH(QString, line);
    const QRgb magenta = qRgb(0xFF, 0x00, 0xFF);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(magenta);
    QVERIFY(image.save(directory.filePath(QStringLiteral("magenta.png"))));
    QFile styleSheet(directory.filePath(QStringLiteral("magenta.css")));
    QVERIFY(styleSheet.open(QIODevice::WriteOnly));
    // The rule paints paragraphs and cells magenta, so a style sheet that was loaded shows in the
    // grabbed image.
    styleSheet.write("p, td { background-color: #FF00FF; color: #FF00FF; }\n");
    styleSheet.close();
    // The watch starts after the image and style sheet are written and closed, so their own
    // writing is not reported.
    const OpenedFiles opened(directory.path());
    QVERIFY(opened.valid());

    // A relative name is looked for in the current directory.
    const QString home = QDir::currentPath();
    QDir::setCurrent(directory.path());
    terminal->append(QStringLiteral("before\r\n"));
    // Replaces every %1 in a copy of the row's line with the directory path.
    terminal->append(QString(line).replace(QStringLiteral("%1"), directory.path()) + QStringLiteral("\r\n"));
    terminal->append(QStringLiteral("after\r\n"));
    QCoreApplication::processEvents();
    // Grabbed before the repaint, so the image shows the first paint.
    const QImage shown = view->grab().toImage();
    // Painted once more: what was not found is not looked for again either.
    view->viewport()->repaint();
    // Restored before the checks, because a failed QVERIFY returns at once and would leave the
    // process in the temporary directory.
    QDir::setCurrent(home);

    QVERIFY(!showsColour(shown, magenta));
    // Draining the watch lists any file opened or read in the directory, including by a repaint.
    QCOMPARE(opened.names(), QStringList());
    QVERIFY(view->toPlainText().startsWith(QStringLiteral("before\n")));
    QVERIFY(view->toPlainText().endsWith(QStringLiteral("after\n")));
}

void TerminalTest::closeRequestOnlyHides()
{
    // The QPointer becomes null if the window is deleted.
    const QPointer<Terminal> window = terminal.get();

    QVERIFY(terminal->close());
    // Runs any pending deleteLater, so a close that scheduled deletion would show here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(window);
    QVERIFY(!terminal->isVisible());
}

void TerminalTest::closeEntryEndsTheRunWithStatusZero()
{
    QMenuBar* bar = terminal->menuBar();
    QAction* close = bar->actions().first();
    // The click waits on a zero timer until exec has started the event loop; bar and close stay
    // alive because exec runs inside this function.
    QTimer::singleShot(0, bar, [&] {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(close).center());
    });
    // Stops a loop that "Close" failed to end; not a measure of speed.
    QTimer hang;
    hang.setSingleShot(true);
    // Ends the loop with 99 after ten seconds, which fails the comparison with 0.
    connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    hang.start(10000);

    QCOMPARE(QApplication::exec(), 0);
}

// QTEST_MAIN makes the QApplication the widgets need and runs the private slots in the order they
// are declared, with init and cleanup around each.
QTEST_MAIN(TerminalTest)
#include "tst_terminal.moc"
