#include "interpreter/interpreter.h"

#include "common/settings.h"
#include "interpreter/inputblock.h"

namespace {

constexpr qsizetype headerPosition = 9; // behind "function" and one separator

// Replaces each parameter reference by its argument, in header order, each
// over the line as the parameters before it left it.
QString bindParameters(QString line, const QStringList& parameters, const QStringList& callWords)
{
    if (!line.contains(QLatin1Char('{')))
        return line;
    for (qsizetype j = 0; j < parameters.size(); ++j) {
        const qsizetype argumentIndex = j + 2;
        const QString argument = argumentIndex < callWords.size() ? callWords.at(argumentIndex) : QString();
        line.replace(QLatin1Char('{') + parameters.at(j) + QLatin1Char('}'), argument);
    }
    return line;
}

} // namespace

void Interpreter::functionCommand(const ClientCommand& cmd)
{
    const QString header = cmd.text.mid(headerPosition);
    const QStringList body = currentBlock()->readCommandBlock();
    if (cmd.count() < 2)
        return;
    const QString& name = cmd.words.at(1);
    functions.insert(name, QStringList(header) + body);
    if (debugLevel >= 1)
        writeMessage(clientTr("Function %1 defined (%2 lines).\n").arg(name, QString::number(body.size() + 1)));
}

void Interpreter::callCommand(const ClientCommand& cmd)
{
    callFunction(cmd.words);
}

void Interpreter::callFunction(const QStringList& words)
{
    const auto found = words.size() >= 2 ? functions.constFind(words.at(1)) : functions.constEnd();
    if (found == functions.constEnd()) {
        if (verbose)
            writeMessage(clientTr("Function %1 not defined!\n").arg(words.size() >= 2 ? words.at(1) : QString()));
        return;
    }
    if (debugLevel >= 3)
        writeMessage(clientTr("Calling function %1.\n").arg(words.at(1)));

    // A copy, so that a redefinition during the call changes only later calls.
    const QStringList definition = found.value();
    QStringList parameters = definition.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!parameters.isEmpty())
        parameters.removeFirst();

    QStringList prepared;
    for (qsizetype i = 1; i < definition.size(); ++i) {
        prepared.append(bindParameters(definition.at(i), parameters, words));
        if (debugLevel >= 4)
            writeMessage(clientTr("line %1: %2\n").arg(QString::number(i), prepared.last()));
    }
    createBlock(QString());
    currentBlock()->insertLines(prepared);
}

// Leaves a function call (or a typed line); a named block is never left.
void Interpreter::returnCommand(const ClientCommand&)
{
    InputBlock* block = currentBlock();
    if (!block->currentFileName().isEmpty())
        return;
    blocks.removeFirst();
    delete block;
}
