/*
 * Starts the interpreter reading: new command-line words run the input loop at once. A typed line
 * goes into a fresh unnamed block and sets `waiting`, so nextCommand returns immediately until the
 * single-shot resumeTimer's 100 ms pass.
 */
#include "interpreter/interpreter.h"

#include "common/whitespace.h"
#include "interpreter/inputblock.h"

namespace {
constexpr int typedLineDelayMs = 100;
}

Interpreter::Interpreter()
{
    resumeTimer.setSingleShot(true);
}

Interpreter::~Interpreter()
{
    qDeleteAll(blocks);
}

void Interpreter::addArgument(const QString& word)
{
    arguments.append(word);
    nextCommand();
}

void Interpreter::setArguments(const QStringList& words)
{
    arguments = words;
    nextCommand();
}

bool Interpreter::hasCommand()
{
    if (waiting || halted)
        return false;
    nextCommand();
    return !command.isEmpty();
}

void Interpreter::insertCommand(const QString& text)
{
    halted = false;
    lastReplyNegative = false;
    command = QString();
    // A blank typed line creates no block but still drops the loaded command and pauses.
    if (!stripWhiteSpace(text).isEmpty()) {
        createBlock(QString());
        currentBlock()->unreadLine(text);
    }
    waiting = true;
    resumeTimer.start(typedLineDelayMs);
}
