/*
 * Maps a command line to a Reply: replyTo splits off the first word, looks it up in a table of
 * handlers and passes them the rest of the line, answering a bare OK for unknown words. Each
 * handler parses its arguments and either builds output lines plus an OK or KO status into the
 * bytes or sets the Reply fields that Connection acts on; an unreadable number becomes a KO with a
 * line naming the whole command.
 */
#include "replyscript.h"

#include "escapes.h"

#include <functional>
#include <limits>
#include <map>
#include <optional>

namespace {

const QByteArray lineEnd = "\r\n";
const QByteArray positive = "OK\r\n";
const QByteArray negative = "KO\r\n";

// A command split at its first blank: the command word and the rest.
struct Words
{
    QByteArray word;
    QByteArray rest;
};

Words splitFirstWord(const QByteArray& text)
{
    const qsizetype blank = text.indexOf(' ');
    // With no blank the whole text is the word and the rest is empty, so "lines" alone and "lines
    // " both pass an empty rest.
    if (blank < 0)
        return {text, {}};
    return {text.left(blank), text.mid(blank + 1)};
}

std::optional<int> count(const QByteArray& text)
{
    bool ok = false;
    // Surrounding whitespace is allowed; negative values or values beyond int fail, as "-1" or
    // "3000000000" do.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

Reply outputThen(const QByteArray& output, const QByteArray& status)
{
    // Reply's first member is bytes, so this brace form sets only the bytes and leaves every other
    // field at its default.
    return Reply{output + status};
}

// A malformed argument is answered, not ignored, so that a wrong test script
// shows up in the output instead of passing by chance.
Reply badArgument(const QByteArray& command)
{
    return outputThen("test server: bad argument in: " + command + lineEnd, negative);
}

Reply lines(const QByteArray& arguments, const QByteArray& command)
{
    const Words words = splitFirstWord(arguments);
    const auto number = count(words.word);
    if (!number)
        return badArgument(command);
    const QByteArray text = words.rest.isEmpty() ? QByteArray("line") : words.rest;
    QByteArray output;
    for (int i = 1; i <= *number; ++i)
        output += text + ' ' + QByteArray::number(i) + lineEnd;
    return outputThen(output, positive);
}

Reply longLine(const QByteArray& arguments, const QByteArray& command)
{
    const auto length = count(arguments);
    if (!length)
        return badArgument(command);
    return outputThen(digitLine(*length), positive);
}

Reply fail(const QByteArray& arguments)
{
    return outputThen(arguments.isEmpty() ? QByteArray() : arguments + lineEnd, negative);
}

// The commands whose one argument is a count that a positive reply carries
// in one of its fields (sleep, chatter).
template <typename Field>
Reply positiveWithCount(Field Reply::*field, const QByteArray& arguments, const QByteArray& command)
{
    const auto number = count(arguments);
    if (!number)
        return badArgument(command);
    // The member pointer picks which field receives the count: delayMs for sleep, chatterBytes for
    // chatter.
    Reply reply{positive};
    reply.*field = *number;
    return reply;
}

Reply close(const QByteArray& arguments)
{
    Reply reply{unescape(arguments)};
    reply.closeConnection = true;
    return reply;
}

Reply reset(const QByteArray& arguments)
{
    Reply reply{unescape(arguments)};
    reply.resetConnection = true;
    return reply;
}

Reply halfClose(const QByteArray& arguments)
{
    Reply reply{unescape(arguments)};
    reply.halfClose = true;
    return reply;
}

Reply later(const QByteArray& arguments, const QByteArray& command)
{
    const Words words = splitFirstWord(arguments);
    const auto delay = count(words.word);
    if (!delay)
        return badArgument(command);
    Reply reply{positive};
    reply.laterBytes = unescape(words.rest);
    reply.laterMs = *delay;
    return reply;
}

Reply flood(const QByteArray& arguments)
{
    Reply reply;
    // The bytes stay empty: a flood sends only its lines and never a status.
    reply.floodText = arguments.isEmpty() ? QByteArray("flood") : arguments;
    return reply;
}

Reply exitServer(const QByteArray& arguments, const QByteArray& command)
{
    // Without an argument the status is 0; a given one must be a valid count, so exit never
    // carries the -1 that means no exit.
    const auto status = arguments.isEmpty() ? std::optional<int>(0) : count(arguments);
    if (!status)
        return badArgument(command);
    Reply reply;
    reply.exitStatus = *status;
    return reply;
}

} // namespace

QByteArray digitLine(qint64 length)
{
    // Filled digit by digit, so digitLine(12) gives "012345678901" followed by CR LF.
    QByteArray line(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        line[i] = static_cast<char>('0' + i % 10);
    return line + lineEnd;
}

Reply replyTo(const QByteArray& command)
{
    using Script = std::function<Reply(const QByteArray& arguments)>;
    // The table is built on each call; the handlers that can report a bad argument capture the
    // full command by reference to name it in the KO line.
    const std::map<QByteArray, Script> scripts = {
        {"lines", [&](const QByteArray& a) { return lines(a, command); }},
        {"echo", [](const QByteArray& a) { return outputThen(a + lineEnd, positive); }},
        {"fail", [](const QByteArray& a) { return fail(a); }},
        {"close", [](const QByteArray& a) { return close(a); }},
        {"raw", [](const QByteArray& a) { return Reply{unescape(a)}; }},
        {"reset", [](const QByteArray& a) { return reset(a); }},
        {"halfclose", [](const QByteArray& a) { return halfClose(a); }},
        {"later", [&](const QByteArray& a) { return later(a, command); }},
        {"sleep", [&](const QByteArray& a) { return positiveWithCount(&Reply::delayMs, a, command); }},
        {"long", [&](const QByteArray& a) { return longLine(a, command); }},
        {"chatter", [&](const QByteArray& a) { return positiveWithCount(&Reply::chatterBytes, a, command); }},
        {"exit", [&](const QByteArray& a) { return exitServer(a, command); }},
        {"flood", [](const QByteArray& a) { return flood(a); }},
    };
    const Words words = splitFirstWord(command);
    const auto script = scripts.find(words.word);
    if (script == scripts.end())
        return Reply{positive};
    return script->second(words.rest);
}
