#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QTextCursor>
#include <QTimer>

#include <optional>

class QComboBox;
class QTextDocumentFragment;
class QTextEdit;

// The interactive window: shows what the server sends, the commands sent and
// the lines typed, and hands every typed line on through textAdded.
class Terminal : public QMainWindow
{
    Q_OBJECT

public:
    explicit Terminal(QWidget* parent = nullptr, const QString& name = QString());

public slots:
    // A line as received from the server, line end included.
    void append(const QString& t);
    // `font` is a font tag attribute such as "COLOR=#0000FF"; without one the
    // line keeps the view's default look.
    void appendFormattedLine(const QString& t, const QString& font = QString());
    void sendLine(const QString& line);
    void terminate();
    // Return tells the session that the user pressed it, even on an empty
    // line; a non-empty line has already been handed on by the combo box.
    void returnPressed() { sendLine(QStringLiteral("")); }

signals:
    void textAdded(const QString& line);

private:
    void createMenu();
    void createCentralBox();
    std::optional<QTextDocumentFragment> richTextOf(const QString& line) const;
    void appendPlainText(QStringView line);
    void startParagraph();
    void reserve(qsizetype weight);
    void openBatch();
    void closeBatch();
    void handlePendingEvents();

    QTextEdit* textView;
    QComboBox* commandBox;
    // Server lines that arrive together are laid out, scrolled to and painted
    // together: once the event loop gets control back, or before pending
    // events are handled, or once they may have grown too tall to be laid
    // out at once. Null while no batch is open.
    QTextCursor batch;
    qsizetype batchWeight = 0;
    QTimer batchEnd;
    QElapsedTimer sinceEventsHandled;
};
