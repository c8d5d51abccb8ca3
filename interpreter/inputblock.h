#pragma once

// One source of input lines: a command file, standard input ("-"), or an
// unnamed block that holds only the lines put into it (a function call, a
// typed line). Lines put back are read before the source.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class LineReader;

class InputBlock : public QObject
{
    Q_OBJECT

public:
    // Opens the source. Connect to the signals before calling announce().
    explicit InputBlock(const QString& fileName);
    ~InputBlock() override;

    // Emits the creation signals: fileName (unless the file failed to open),
    // then lineNumber with 0.
    void announce();

    bool atEnd() const;
    QString readLine();
    QStringList readCommandBlock();
    void unreadLine(const QString& line);
    void insertLines(const QStringList& lines);
    int currentLineNumber() const;
    QString currentFileName() const;
    // The pending lines, the next one first.
    QStringList pendingLines() const;
    // Gives back room for pending lines that the block is far from using.
    void releaseUnusedRoom();

signals:
    void lineNumber(int lineno);
    void fileName(const QString& name);

private:
    // The pending lines with the next one last: lines go back and come out at
    // the same end, so a loop that puts its body back on every pass moves none
    // of the lines waiting behind it.
    QStringList pending;
    QString name;
    std::unique_ptr<LineReader> ownReader;
    LineReader* reader = nullptr;
    int lineNo = 0;
    bool opened = false;
};
