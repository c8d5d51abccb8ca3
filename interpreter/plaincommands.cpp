#include "interpreter/interpreter.h"

#include "common/endofrun.h"
#include "common/localeencoding.h"
#include "common/output.h"
#include "common/settings.h"
#include "interpreter/linereader.h"
#include "interpreter/numbers.h"

#include <QtGlobal>

namespace {

constexpr int defaultPauseMs = 1000;

// One answer line from standard input: CRs are skipped and LF ends it. Its
// bytes are decoded as script lines are, so that a typed answer and the same
// text in a command file are the same text.
QString readAnswer()
{
    LineReader& input = LineReader::standardInput();
    QByteArray answer;
    for (int byte = input.readByte(); byte >= 0 && byte != '\n'; byte = input.readByte()) {
        if (byte != '\r')
            answer.append(static_cast<char>(byte));
    }
    return fromLocaleBytes(answer);
}

} // namespace

void Interpreter::waitCommand(const ClientCommand& cmd)
{
    const int pause = cmd.count() >= 2 ? pauseMilliseconds(leadingNumber(cmd.words.at(1))) : defaultPauseMs;
    waiting = true;
    // A negative interval would not start the timer at all; zero makes it
    // fire at the next pass of the event loop, as any non-positive pause should.
    resumeTimer.start(qMax(pause, 0));
}

void Interpreter::promptCommand(const ClientCommand& cmd)
{
    writeOutput(cmd.argumentText(), true);
    const QString answer = readAnswer();
    static const QString key = QStringLiteral("{ANSWER}");
    if (variables.contains(key))
        variables.setValue(key, answer);
    if (debugLevel >= 1)
        writeMessage(QStringLiteral("ANSWER=(") + answer + QStringLiteral(")\n"));
}

void Interpreter::newCommand(const ClientCommand& cmd)
{
    if (cmd.count() >= 2)
        assignVariable(cmd.argumentText(), true);
}

void Interpreter::setCommand(const ClientCommand& cmd)
{
    if (cmd.count() >= 2)
        assignVariable(cmd.argumentText(), false);
}

void Interpreter::includeCommand(const ClientCommand& cmd)
{
    createBlock(cmd.argumentText());
}

// "!begin" and "!end" only shape command blocks when bodies are read.
void Interpreter::blockMarkerCommand(const ClientCommand&)
{
}

void Interpreter::exitCommand(const ClientCommand& cmd)
{
    bool isNumber = false;
    const int status = cmd.count() >= 2 ? cmd.words.at(1).toInt(&isNumber, 10) : 0;
    terminateSession(isNumber ? status : 0);
}

void Interpreter::unsetCommand(const ClientCommand& cmd)
{
    deleteVariable(cmd.argumentText());
}

void Interpreter::deleteCommand(const ClientCommand& cmd)
{
    for (qsizetype i = 1; i < cmd.count(); ++i)
        deleteVariable(cmd.words.at(i));
}

void Interpreter::printCommand(const ClientCommand& cmd)
{
    writeOutput(cmd.argumentText() + QLatin1Char('\n'), true);
}

void Interpreter::unknownCommand(const ClientCommand& cmd)
{
    writeMessage(clientTr("Unknown client command: %1\n").arg(cmd.rawLine));
}
