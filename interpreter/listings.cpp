/*
 * Answers the !show and !replace commands. showCommand picks one of three listings by a word
 * prefix: the variables with their first instance, each block of the stack with its pending lines,
 * or each function with its stored header and body. replaceCommand rewrites a variable's first
 * instance with every match of a pattern replaced.
 */
#include "interpreter/interpreter.h"

#include "common/output.h"
#include "common/settings.h"
#include "interpreter/inputblock.h"
#include "interpreter/regexpreplacement.h"

#include <QRegExp>

void Interpreter::showCommand(const ClientCommand& cmd)
{
    if (cmd.count() < 2)
        return;
    // Only the first three letters count, so "variables", "vars" and "var" all list variables;
    // matching is case-sensitive, and an unrecognised word does nothing.
    const QString what = cmd.words.at(1).left(3);
    if (what == QLatin1String("var"))
        listVariables();
    else if (what == QLatin1String("sta"))
        listBlocks();
    else if (what == QLatin1String("fun"))
        listFunctions();
}

void Interpreter::listVariables() const
{
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        const QString name = it.key().mid(1, it.key().size() - 2);
        // A variable holds a list of instances; only the first is shown, with a count when there
        // is more than one.
        const QString suffix = it.value().size() > 1
            ? QStringLiteral("    [%1 instances!]").arg(it.value().size())
            : QString();
        writeOutput(QStringLiteral("%1=%2 %3\n").arg(name, it.value().first(), suffix), false);
    }
}

void Interpreter::listBlocks() const
{
    for (qsizetype index = 0; index < blocks.size(); ++index) {
        InputBlock* block = blocks.at(index);
        const QStringList pending = block->pendingLines();
        writeOutput(clientTr("Block %1: file=%2 line=%3 pending=%4\n")
                        .arg(QString::number(index), block->currentFileName(),
                             QString::number(block->currentLineNumber()), QString::number(pending.size())),
                    false);
        for (qsizetype i = 0; i < pending.size(); ++i) {
            // The first pending line is labelled "pending:" and the rest are indented eight
            // spaces, the label's width, so the lines align.
            const QString label = i == 0 ? QStringLiteral("pending:") : QString(8, QLatin1Char(' '));
            writeOutput(clientTr("%1 %2\n").arg(label, pending.at(i)), false);
        }
    }
}

void Interpreter::listFunctions() const
{
    for (auto it = functions.cbegin(); it != functions.cend(); ++it) {
        const QStringList& definition = it.value();
        // The stored first line is the header without the word "function", so the word is written
        // back in front of it.
        writeOutput(clientTr("function ") + definition.first() + QLatin1Char('\n'), false);
        for (qsizetype i = 1; i < definition.size(); ++i)
            writeOutput(definition.at(i) + QLatin1Char('\n'), false);
        writeOutput(QStringLiteral("\n"), false);
    }
}

// Qt 3 regular expressions: greedy and case-sensitive; the current instance
// is changed in place.
void Interpreter::replaceCommand(const ClientCommand& cmd)
{
    // Fewer than three words, or a variable that does not exist, end the command with no message.
    if (cmd.count() < 3)
        return;
    const auto variable = variables.find(VariableStore::keyOf(cmd.words.at(1)));
    if (variable == variables.end())
        return;
    // Words are split at white space, so a replacement cannot contain blanks; without a fourth
    // word a single space is used.
    const QString replacement = cmd.count() >= 4 ? cmd.words.at(3) : QStringLiteral(" ");
    const QRegExp expression(cmd.words.at(2));
    // An invalid pattern is reported and leaves the variable unchanged.
    if (!expression.isValid()) {
        writeMessage(clientTr("Invalid regular expression /%1/!\n").arg(cmd.words.at(2)));
        return;
    }
    QString& value = variable->first();
    value = replaceMatches(expression, value, replacement);
}
