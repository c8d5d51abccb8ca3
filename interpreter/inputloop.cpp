#include "interpreter/interpreter.h"

#include "common/endofrun.h"
#include "common/settings.h"
#include "common/terminationsignals.h"
#include "interpreter/inputblock.h"

void Interpreter::createBlock(const QString& fileName)
{
    if (debugLevel > 1)
        writeMessage(clientTr("Creating block %1.\n").arg(blocks.size()));
    auto* block = new InputBlock(fileName);
    // The block beneath waits until this one is used up, perhaps through a
    // long chain of calls, one block for each.
    if (!blocks.isEmpty())
        currentBlock()->releaseUnusedRoom();
    blocks.prepend(block);
    connect(block, &InputBlock::lineNumber, this, &Interpreter::setLineNumber);
    connect(block, &InputBlock::fileName, this, &Interpreter::setFileName);
    block->announce();
}

// Each pass removes used-up blocks, takes command-line words when no block is
// left, and reads; a new pass starts in the same loop rather than by
// recursion, since one call may use up any number of blocks.
//
// An end of the run requested while the loop runs (!exit) lets it read on up
// to the next server command, pause or end of input; once an end has been
// requested, nothing more is read.
//
// A script can run for ever without a server command (an endless !while),
// and the event loop, which ends the run for a caught signal, gets no turn
// meanwhile; so the loop asks before every line. Once a signal has come,
// no further line runs: the run is ending, and a script that went on while
// a launched server stops would only delay the end.
void Interpreter::nextCommand()
{
    if (endRequested())
        return;
    for (;;) {
        if (endRunIfSignalCaught()) {
            command = QString();
            return;
        }
        if (waiting || halted || !command.isNull())
            return;
        removeUsedUpBlocks();
        if (blocks.isEmpty() && !takeArguments())
            return;
        while (!blocks.isEmpty() && !endRunIfSignalCaught() && !currentBlock()->atEnd()) {
            command = currentBlock()->readLine();
            if (!interpretLine(command))
                return;
            if (waiting || halted)
                break;
        }
        command = QString();
        if (waiting || halted)
            return;
    }
}

void Interpreter::removeUsedUpBlocks()
{
    while (!blocks.isEmpty() && currentBlock()->atEnd()) {
        InputBlock* block = blocks.takeFirst();
        if (verbose && !block->currentFileName().isEmpty())
            writeMessage(clientTr("Closing file %1.\n").arg(block->currentFileName()));
        if (debugLevel > 1)
            writeMessage(clientTr("Deleting block %1.\n").arg(blocks.size()));
        delete block;
    }
}

// Takes words until one names a file; true when it has opened one.
bool Interpreter::takeArguments()
{
    while (!arguments.isEmpty()) {
        const QString word = arguments.takeFirst();
        if (debugLevel > 1)
            writeMessage(clientTr("command line argument: %1\n").arg(word));
        if (!word.contains(QLatin1Char('='))) {
            createBlock(word);
            return true;
        }
        assignVariable(word, false);
    }
    return false;
}
