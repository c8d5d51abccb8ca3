#pragma once

// Drives an Interpreter the way the session does: command-line words are
// handed over one by one, each server command the loop leaves is taken as
// sent and answered at once, and pauses are cut short, while everything
// printed, every message and every echoed line is collected.

#include "qtprinters.h"
#include "scratchdirectory.h"
#include "standardstreams.h"

#include "interpreter/interpreter.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class TestInterpreter : public Interpreter
{
public:
    using Interpreter::arguments;
    using Interpreter::blocks;
    using Interpreter::command;
    using Interpreter::functions;
    using Interpreter::halted;
    using Interpreter::lastReplyNegative;
    using Interpreter::resumeTimer;
    using Interpreter::variables;
    using Interpreter::waiting;
};

class InterpreterTest : public testing::Test
{
protected:
    using Echo = QPair<QString, QString>;

    InterpreterTest();

    // Writes the script to "script.cmd" and hands that name over, which reads
    // up to its first server command or pause.
    void load(const QString& script);
    QStringList runScript(const QString& script);
    // Hands the words over in order, then answers every server command.
    QStringList run(const QStringList& words);
    // Answers the waiting server command and resumes paused reading until
    // nothing is left; returns the commands as the server receives them.
    QStringList serve();
    // Carries out one line on its own, as the input loop hands it over.
    bool interpret(const QString& line);

    void writeFile(const QString& name, const QString& content);
    QString printed() { return streams.output(); }
    QString messages() { return streams.messages(); }
    QString valueOf(const QString& name) const;

    ScratchDirectory scratch{ScratchDirectory::Use::AsCurrentDirectory};
    CapturedStreams streams;
    TestInterpreter interpreter;
    QList<Echo> echoes;
};

// For tests whose statements end the process they run in; GoogleTest runs
// suites with this suffix first.
using InterpreterDeathTest = InterpreterTest;

// A row of a table of scripts that are judged by what they print and say.
struct ScriptCase
{
    const char* name;
    QString script;
    QString output;
    QString messages = {};  // most scripts give none
};

// The fixture of such tables: each suite is an alias of it, named after what
// its table shows, whose test runs the row.
class ScriptTest : public InterpreterTest, public testing::WithParamInterface<ScriptCase>
{
protected:
    // Runs the row's script and compares the output and the messages.
    void runRow();
};
