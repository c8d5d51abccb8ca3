/*
 * Turns the command-line words into an Options value and into the global settings it sets as it
 * goes. Letters after a leading '-' are read one at a time, and several may share one word. An
 * option that takes an argument takes the next whole word. Reading stops at the first word that
 * does not start with '-', at -h, or at an error; whatever is left becomes the words. main strips
 * the toolkit options with withoutToolkitOptions before it calls readOptions.
 */
#include "session/options.h"

#include "common/output.h"
#include "common/settings.h"
#include "session/usage.h"

namespace {

// Added once for each -l or -L, repeats included: "-l -L x" gives 10 + 5000 + 5000 = 10010 ms.
constexpr int serverLaunchBudgetMs = 5000;

class OptionReader
{
public:
    explicit OptionReader(const QStringList& args)
        : args(args)
    {
    }

    Options read()
    {
        // A lone "-" is consumed and sets nothing. In "--", the second '-' is read as a letter and
        // ends in the invalid-option error.
        while (next < args.size() && args.at(next).startsWith(QLatin1Char('-'))) {
            const QString word = args.at(next++);
            for (qsizetype i = 1; i < word.size(); ++i) {
                // Each argument option in one word takes the next word in turn: "-ps 9000 host"
                // gives -p the word "9000" and -s the word "host".
                if (!readLetter(word.at(i)))
                    return options;
            }
        }
        // After an early return, words stays empty; main ends the run on help or on an error
        // before it uses them.
        options.words = args.mid(next);
        return options;
    }

private:
    // False when the letter ends the reading: help, or an error.
    bool readLetter(QChar letter)
    {
        switch (letter.unicode()) {
        case 'd': ++debugLevel; return true;
        case 'e': stopOnError = false; return true;
        case 'h': options.helpRequested = true; return false;
        case 'i': interactive = true; return true;
        case 'l': return launch();
        // -L stores the name and then counts as a -l, both for launchServer and for the time
        // budget.
        case 'L': return argument(clientTr("Missing argument: program name!"), 3, [this](const QString& name) {
                      options.serverProgram = name;
                      return launch();
                  });
        case 'o': return argument(clientTr("Missing argument: output file name!"), 4,
                                  [this](const QString& name) { return useOutputFile(name); });
        case 'p': return argument(clientTr("Missing argument: TCP port!"), 2,
                                  [this](const QString& word) { return readPort(word); });
        case 'q': quitWhenDone = true; return true;
        case 's': return argument(clientTr("Missing argument: host name!"), 1, [](const QString& host) {
                      serverHost = host;
                      return true;
                  });
        case 'v': verbose = true; return true;
        default:
            // The message carries the bad letter and the full usage text, and the run ends with
            // status 9.
            return fail(clientTr("Invalid option %1!\n\n%2").arg(QString(letter), usageText()), 9);
        }
    }

    // The argument is the next word of the command line, whatever it looks like.
    template <typename Use>
    bool argument(const QString& missingMessage, int status, Use use)
    {
        // Each option has its own exit status for a missing argument: 1 for -s, 2 for -p, 3 for
        // -L, 4 for -o.
        if (next >= args.size())
            return fail(missingMessage, status);
        return use(args.at(next++));
    }

    bool launch()
    {
        launchServer = true;
        options.timeBudget += serverLaunchBudgetMs;
        return true;
    }

    bool useOutputFile(const QString& name)
    {
        if (!openOutputFile(name))
            return fail(clientTr("Invalid output file name!"), 5);
        return true;
    }

    bool readPort(const QString& word)
    {
        bool isNumber = false;
        // "12ab" is not a number and fails with status 6. A "0" passes, and main then replaces a
        // serverPort of 0 with defaultServerPort.
        const int port = word.toInt(&isNumber, 10);
        if (!isNumber)
            return fail(clientTr("Invalid TCP port %1!").arg(word), 6);
        serverPort = static_cast<quint32>(port);
        return true;
    }

    bool fail(const QString& message, int status)
    {
        options.errorMessage = message;
        options.errorStatus = status;
        return false;
    }

    // A reference to the caller's list: the reader must not outlive it, as in readOptions, where
    // both live within one expression.
    const QStringList& args;
    qsizetype next = 0;
    Options options;
};

} // namespace

Options readOptions(const QStringList& args)
{
    return OptionReader(args).read();
}

QStringList withoutToolkitOptions(const QStringList& args)
{
    static const QStringList optionsWithArgument = {
        QStringLiteral("-display"), QStringLiteral("-geometry"), QStringLiteral("-name"), QStringLiteral("-title"),
    };
    QStringList kept;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Works on every word, even after the first non-option word. A listed option that is the
        // last word has no argument and is kept: {"-display", ":1", "x.cmd"} becomes {"x.cmd"},
        // while {"x.cmd", "-title"} stays as it is.
        if (optionsWithArgument.contains(args.at(i)) && i + 1 < args.size())
            ++i;
        else
            kept.append(args.at(i));
    }
    return kept;
}
