#include "interpreter/interpreter.h"

#include "common/settings.h"
#include "interpreter/inputblock.h"
#include "interpreter/numbers.h"

#include <initializer_list>

// Conditions and loops never run a body themselves: they put lines back in
// front of the current block's pending lines, and the input loop reads them.
// A loop turns by putting back its body, the line that stands for the loop,
// and the body again, which that line takes as its own body when it is read.

namespace {

// One operand: its number in single precision is not 0 (a NaN is not 0), or
// it says "yes". Two operands: compared as texts or as numbers.
bool conditionHolds(const QStringList& words)
{
    if (words.size() < 2)
        return false;
    if (words.size() == 2) {
        const float value = static_cast<float>(leadingNumber(words.at(1)));
        return value != 0.0f || words.at(1).toLower() == QLatin1String("yes");
    }
    const QString& left = words.at(1);
    const QString& op = words.at(2);
    const QString right = words.size() > 3 ? words.at(3) : QString();
    if (op == QLatin1String("=="))
        return left == right;
    if (op == QLatin1String("!="))
        return left != right;
    const double l = leadingNumber(left);
    const double r = leadingNumber(right);
    if (op == QLatin1String("="))
        return l == r;
    if (op == QLatin1String(">"))
        return l > r;
    if (op == QLatin1String("<"))
        return l < r;
    if (op == QLatin1String(">="))
        return l >= r;
    if (op == QLatin1String("<="))
        return l <= r;
    if (op == QLatin1String("<>"))
        return !(l == r);
    return false;
}

// The words with one blank between each two, an empty word included; built
// in one piece, as a loop turns on every pass.
QString joinedWithBlanks(std::initializer_list<QStringView> words)
{
    qsizetype size = 0;
    for (const QStringView word : words)
        size += word.size() + 1;
    QString line;
    line.reserve(size);
    for (const QStringView word : words)
        line.append(word).append(QLatin1Char(' '));
    line.chop(1);
    return line;
}

} // namespace

void Interpreter::conditionalCommand(const ClientCommand& cmd)
{
    InputBlock* block = currentBlock();
    bool holds;
    if (cmd.word == QLatin1String("iferror")) {
        holds = lastReplyNegative;
        lastReplyNegative = false;
    } else {
        holds = conditionHolds(cmd.words);
    }
    const QStringList body = block->readCommandBlock();

    if (cmd.word == QLatin1String("while")) {
        if (holds && !body.isEmpty())
            repeatBody(body, cmd.rawLine);
        return;
    }

    QStringList elsePart;
    if (!block->atEnd()) {
        const QString ahead = block->readLine();
        if (elsePattern.exactMatch(ahead))
            elsePart = block->readCommandBlock();
        else
            block->unreadLine(ahead);
    }
    if (holds)
        block->insertLines(body);
    else
        block->insertLines(elsePart);
}

void Interpreter::forCommand(const ClientCommand& cmd)
{
    if (cmd.count() < 4 || !isValidLoopVariable(cmd))
        return;
    const QString& name = cmd.words.at(1);
    const double first = leadingNumber(cmd.words.at(2));
    const double limit = leadingNumber(cmd.words.at(3));
    const QString stepWord = cmd.count() >= 5 ? cmd.words.at(4) : QString();
    const double step = cmd.count() >= 5 ? leadingNumber(stepWord) : 1.0;
    const QStringList body = currentBlock()->readCommandBlock();

    const bool passRuns = !body.isEmpty() && ((step > 0 && first <= limit) || (step < 0 && first >= limit));
    if (!passRuns)
        return;
    variables.setValue(VariableStore::keyOf(name), cmd.words.at(2));

    const double next = first + step;
    const QString nextText = sixDigitText(next);
    if (leadingNumber(nextText) == first) {
        // Six digits cannot tell the next value from this one: counting on
        // would repeat this value for ever, so this pass is the last. That is
        // worth a word only when the loop had not reached its limit anyway.
        currentBlock()->insertLines(body);
        if ((step > 0 && next <= limit) || (step < 0 && next >= limit))
            writeMessage(clientTr("Loop variable %1 cannot count on from %2: %3\n").arg(name, cmd.words.at(2), cmd.rawLine));
        return;
    }
    repeatBody(body, joinedWithBlanks({u"!for", name, nextText, cmd.words.at(3), stepWord}));
}

void Interpreter::foreachCommand(const ClientCommand& cmd)
{
    if (cmd.count() < 3 || !isValidLoopVariable(cmd))
        return;
    const QString& name = cmd.words.at(1);
    const QStringList body = currentBlock()->readCommandBlock();
    if (body.isEmpty())
        return;
    variables.setValue(VariableStore::keyOf(name), cmd.words.at(2));
    if (cmd.count() == 3) {
        currentBlock()->insertLines(body);
        return;
    }
    QString turningLine = QStringLiteral("!foreach %1").arg(name);
    for (qsizetype i = 3; i < cmd.count(); ++i)
        turningLine += QLatin1Char(' ') + cmd.words.at(i);
    repeatBody(body, turningLine);
}

bool Interpreter::isValidLoopVariable(const ClientCommand& cmd) const
{
    if (identifierPattern.exactMatch(cmd.words.at(1)))
        return true;
    writeMessage(clientTr("Invalid loop variable %1: %2\n").arg(cmd.words.at(1), cmd.rawLine));
    return false;
}

void Interpreter::repeatBody(const QStringList& body, const QString& turningLine)
{
    InputBlock* block = currentBlock();
    block->insertLines(body);
    block->unreadLine(turningLine);
    block->insertLines(body);
}
