#pragma once

// The input side of a session: the stack of input blocks, the variables, the
// functions, the command-line words not yet taken and the current server
// command, with the client-command language that works on them. The
// connection (session/Client) builds on this class and sends what it leaves
// in `command`.

#include "interpreter/clientcommand.h"
#include "interpreter/variablestore.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class InputBlock;

class Interpreter : public QObject
{
    Q_OBJECT

public:
    Interpreter();
    ~Interpreter() override;

    // Appends a command-line word (a file name or name=value) and reads on.
    void addArgument(const QString& word);
    // Replaces the words not yet taken and reads on.
    void setArguments(const QStringList& words);

    // Runs the input loop unless a pause or a halt is on, then tells whether a
    // non-empty server command waits in `command`.
    bool hasCommand();

    // Puts a new block on top of the stack: a command file, "-" for standard
    // input, or an unnamed block for an empty or null name.
    void createBlock(const QString& fileName);

    // The input loop: reads up to the next server command, a pause, a halt or
    // the end of all input.
    void nextCommand();

    QString substitute(const QString& text) const;
    bool assignVariable(const QString& spec, bool newInstance);
    bool deleteVariable(const QString& name);

    // Carries out a line unless it is a server command (then false).
    bool interpretLine(QString& line);

    void callFunction(const QStringList& words);

public slots:
    // A line typed in the window: lifts a halt, drops a loaded command and
    // reads on 100 ms later with the line on top of the stack.
    void insertCommand(const QString& text);
    void setLineNumber(int lineno);
    void setFileName(const QString& filename);

signals:
    // A line to show, with its font attribute: client-command lines here,
    // server commands from the connection.
    void sentText(const QString& t, const QString& f);

protected:
    QMap<QString, QStringList> functions;
    VariableStore variables;
    QStringList arguments;
    QString command;
    QList<InputBlock*> blocks;
    QTimer resumeTimer;
    bool waiting = false;
    bool halted = false;
    bool lastReplyNegative = false;

private:
    // Input loop.
    void removeUsedUpBlocks();
    bool takeArguments();
    InputBlock* currentBlock() const { return blocks.first(); }

    // Dispatch and the plain commands.
    void dispatch(const ClientCommand& cmd);
    void waitCommand(const ClientCommand& cmd);
    void promptCommand(const ClientCommand& cmd);
    void newCommand(const ClientCommand& cmd);
    void setCommand(const ClientCommand& cmd);
    void includeCommand(const ClientCommand& cmd);
    void blockMarkerCommand(const ClientCommand& cmd);
    void exitCommand(const ClientCommand& cmd);
    void unsetCommand(const ClientCommand& cmd);
    void deleteCommand(const ClientCommand& cmd);
    void printCommand(const ClientCommand& cmd);
    void unknownCommand(const ClientCommand& cmd);

    // Conditions, branches and loops.
    void conditionalCommand(const ClientCommand& cmd);
    void forCommand(const ClientCommand& cmd);
    void foreachCommand(const ClientCommand& cmd);
    bool isValidLoopVariable(const ClientCommand& cmd) const;
    void repeatBody(const QStringList& body, const QString& turningLine);

    // Functions.
    void functionCommand(const ClientCommand& cmd);
    void callCommand(const ClientCommand& cmd);
    void returnCommand(const ClientCommand& cmd);

    // Listings and replacement.
    void showCommand(const ClientCommand& cmd);
    void replaceCommand(const ClientCommand& cmd);
    void listVariables() const;
    void listBlocks() const;
    void listFunctions() const;
};
