/*
 * Turns a line that starts with "!" into a client command and runs its handler. interpretLine
 * classifies the stripped line, fills a ClientCommand in order (raw line, expanded text, words,
 * lower-case word), echoes the raw line through sentText, and passes the command to dispatch.
 * dispatch finds the handler in a static table of member pointers and falls back to
 * unknownCommand.
 */
#include "interpreter/interpreter.h"

#include "common/settings.h"
#include "common/whitespace.h"

namespace {

const QString clientCommandColour = QStringLiteral("COLOR=#00FF00");

// The "!" and the blanks and tabs right after it.
qsizetype commandPrefixLength(const QString& strippedLine)
{
    // Starts just past the "!": for "!  set x" it skips the two blanks and returns 3, so mid(3)
    // gives "set x".
    qsizetype length = 1;
    while (length < strippedLine.size()
           && (strippedLine.at(length) == QLatin1Char(' ') || strippedLine.at(length) == QLatin1Char('\t')))
        ++length;
    return length;
}

} // namespace

// Whether a line is blank, a comment, a client command or a server command is
// decided on the line as read, before anything is expanded.
bool Interpreter::interpretLine(QString& line)
{
    const QString stripped = stripWhiteSpace(line);
    if (stripped.isEmpty() || stripped.startsWith(QLatin1Char('#')))
        return true;
    if (!stripped.startsWith(QLatin1Char('!')))
        return false;

    ClientCommand cmd;
    cmd.rawLine = line;
    // Expansion runs once, on the text after the prefix, so the "!" itself is never substituted.
    cmd.text = substitute(stripped.mid(commandPrefixLength(stripped)));
    emit sentText(cmd.rawLine, clientCommandColour);
    cmd.words = splitWords(cmd.text);
    // A line whose expansion holds no words is still echoed and counts as handled, not as a server
    // command.
    if (cmd.words.isEmpty())
        return true;
    if (debugLevel >= 2)
        writeMessage(clientTr("client command: %1\n").arg(cmd.rawLine));
    // Lower-casing lets "SET" or "Set" match the lower-case table entries.
    cmd.word = cmd.words.first().toLower();
    dispatch(cmd);
    return true;
}

void Interpreter::dispatch(const ClientCommand& cmd)
{
    using Handler = void (Interpreter::*)(const ClientCommand&);
    struct Entry {
        const char* word;
        Handler handler;
    };
    // Several words share one handler (if/while/iferror, begin/end), so those handlers must tell
    // them apart by cmd.word; the first matching entry wins.
    static const Entry table[] = {
        {"wait", &Interpreter::waitCommand},
        {"function", &Interpreter::functionCommand},
        {"if", &Interpreter::conditionalCommand},
        {"while", &Interpreter::conditionalCommand},
        {"iferror", &Interpreter::conditionalCommand},
        {"for", &Interpreter::forCommand},
        {"foreach", &Interpreter::foreachCommand},
        {"prompt", &Interpreter::promptCommand},
        {"call", &Interpreter::callCommand},
        {"new", &Interpreter::newCommand},
        {"set", &Interpreter::setCommand},
        {"include", &Interpreter::includeCommand},
        {"begin", &Interpreter::blockMarkerCommand},
        {"end", &Interpreter::blockMarkerCommand},
        {"exit", &Interpreter::exitCommand},
        {"unset", &Interpreter::unsetCommand},
        {"delete", &Interpreter::deleteCommand},
        {"show", &Interpreter::showCommand},
        {"return", &Interpreter::returnCommand},
        {"replace", &Interpreter::replaceCommand},
        {"print", &Interpreter::printCommand},
    };
    for (const Entry& entry : table) {
        if (cmd.word == QLatin1String(entry.word)) {
            (this->*entry.handler)(cmd);
            return;
        }
    }
    unknownCommand(cmd);
}
