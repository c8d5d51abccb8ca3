/*
 * Parses the server's option words into a ServerOptions. OptionReader walks the words with one
 * cursor and looks each option up in a table of handlers; each handler takes its argument through
 * argument() and stores the parsed value. The first failure puts a message in the caller's error
 * string and ends parsing with no result, while --help stops reading the remaining words.
 */
#include "serveroptions.h"

#include "escapes.h"
#include "replyscript.h"

#include <functional>
#include <limits>
#include <map>

namespace {

// Reads the options one word at a time; an option's argument is the next
// word, whatever it looks like.
class OptionReader
{
public:
    OptionReader(const QStringList& words, QString& error) : words(words), error(error) { }

    std::optional<ServerOptions> read()
    {
        // A repeated option overwrites the earlier value, so words from the environment variable,
        // which main appends after the command line, win.
        const std::map<QString, std::function<bool()>> handlers = {
            {"--help", [this] { options.helpRequested = true; return true; }},
            {"-q", [this] { options.quiet = true; return true; }},
            {"-S", [this] { return readPort(); }},
            {"--port-file", [this] { return readText(options.portFile); }},
            {"--log", [this] { return readText(options.commandLog); }},
            {"--raw-log", [this] { return readText(options.rawLog); }},
            {"--args-file", [this] { return readText(options.argumentsFile); }},
            {"--greeting", [this] { return readGreeting(false); }},
            {"--greeting-raw", [this] { return readGreeting(true); }},
            {"--greeting-delay", [this] { return readCount(options.greetingDelayMs); }},
            {"--close-at-once", [this] { options.closeAtOnce = true; return true; }},
            {"--reset-at-once", [this] { options.resetAtOnce = true; return true; }},
            {"--ignore-term", [this] { options.ignoreTerminate = true; return true; }},
            {"--last-words", [this] { return readEscaped(options.lastWords); }},
            {"--last-line", [this] { return readLastLine(); }},
            {"--die-with-parent", [this] { options.dieWithParent = true; return true; }},
            {"--exit-after", [this] { return readCount(options.exitAfterMs); }},
            {"--listen-delay", [this] { return readCount(options.listenDelayMs); }},
            {"--chatter", [this] { return readCount(options.chatterBytes); }},
        };
        // Stopping at --help means words after it, even unknown ones, are never checked.
        while (next < words.size() && !options.helpRequested) {
            option = words[next++];
            const auto handler = handlers.find(option);
            const bool known = handler != handlers.end();
            if (!known)
                fail(QStringLiteral("unknown option %1").arg(option));
            // Unknown words have already set the error above; a known handler sets it itself
            // before returning false.
            if (!known || !handler->second())
                return std::nullopt;
        }
        return options;
    }

private:
    bool fail(const QString& why)
    {
        error = why;
        return false;
    }

    std::optional<QString> argument()
    {
        // The next word is taken even when it starts with a dash, so "--log -q" logs to a file
        // named -q.
        if (next < words.size())
            return words[next++];
        fail(QStringLiteral("missing argument for %1").arg(option));
        return std::nullopt;
    }

    bool readText(QString& target)
    {
        const auto word = argument();
        if (word)
            target = *word;
        return word.has_value();
    }

    // Like drav, the server takes the low 16 bits of a larger number.
    bool readPort()
    {
        const auto word = argument();
        if (!word)
            return false;
        bool ok = false;
        // Example: "65537" keeps its low 16 bits and gives port 1; words that are not an unsigned
        // 32-bit number, such as "-1", are refused.
        const quint32 number = word->toUInt(&ok);
        if (!ok)
            return fail(QStringLiteral("invalid port %1").arg(*word));
        options.port = static_cast<quint16>(number & 0xFFFF);
        return true;
    }

    // A time in milliseconds or a number of bytes: a whole number from 0 up.
    template <typename Number>
    bool readCount(Number& target)
    {
        const auto word = argument();
        if (!word)
            return false;
        bool ok = false;
        const qlonglong value = word->toLongLong(&ok);
        // The upper bound is the target's own type, so an int field refuses 3000000000 while a
        // qint64 field takes it; a negative word never passes.
        if (!ok || value < 0 || value > std::numeric_limits<Number>::max())
            return fail(QStringLiteral("invalid number %1 for %2").arg(*word, option));
        target = static_cast<Number>(value);
        return true;
    }

    bool readEscaped(QByteArray& target)
    {
        const auto word = argument();
        if (word)
            target = unescape(word->toLatin1());
        return word.has_value();
    }

    bool readLastLine()
    {
        qint64 length = 0;
        if (!readCount(length))
            return false;
        // The line, digits plus CR LF, becomes the last words themselves.
        options.lastWords = digitLine(length);
        return true;
    }

    bool readGreeting(bool raw)
    {
        const auto word = argument();
        if (!word)
            return false;
        const QByteArray text = word->toLatin1();
        // A plain greeting gets CR LF appended; a raw one is sent as decoded, so an empty raw
        // greeting is empty bytes.
        options.greeting = raw ? unescape(text) : text + "\r\n";
        return true;
    }

    const QStringList& words;
    QString& error;
    ServerOptions options;
    QString option;
    int next = 0;
};

} // namespace

std::optional<ServerOptions> parseServerOptions(const QStringList& words, QString& error)
{
    return OptionReader(words, error).read();
}
