#include "common/endofrun.h"
#include "common/localeencoding.h"
#include "common/output.h"
#include "common/settings.h"
#include "common/spawnedprocess.h"
#include "common/terminationsignals.h"
#include "session/client.h"
#include "session/displayprobe.h"
#include "session/launcher.h"
#include "session/options.h"
#include "session/usage.h"
#include "terminal/terminal.h"

#include <QApplication>

#include <clocale>

namespace {

// Decoded in the locale's encoding, like script lines, so that a word keeps
// its bytes: a file name names the file on disk, a setting reaches the server.
QStringList remainingArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(fromLocaleBytes(argv[i]));
    return withoutToolkitOptions(args);
}

void openWindow(Client* client)
{
    auto* window = new Terminal(nullptr, QString());
    QObject::connect(client, &Client::receivedText, window, &Terminal::append);
    QObject::connect(client, &Client::sentText, window,
                     qOverload<const QString&, const QString&>(&Terminal::appendFormattedLine));
    QObject::connect(window, &Terminal::textAdded, client, &Client::insertCommand);
    window->show();
}

} // namespace

int main(int argc, char** argv)
{
    prepareStandardStreams();
    reserveDescriptorsForTheEnd();
    catchTerminationSignals();
    sendToolkitMessagesToTheMessageStream();
    // Connecting to the display can wait for good on an X server that does
    // not answer; nothing needs to be kept or stopped yet.
    endAtOnceOnSignals(true);
    // The locale decides how words, names and messages are encoded from the
    // first message on; the application object would take it only later.
    std::setlocale(LC_ALL, "");
    useLocaleEncoding();
    DisplayProbe display(argc, argv);
    if (!display.displayAvailable())
        return 1;
    // Qt's own event dispatcher rather than glib's: it needs fewer system
    // calls to wake up, which a lock-step exchange pays once per command. The
    // setting lasts only while the application object is made, so that a
    // launched server does not inherit it.
    const bool dispatcherChosen = qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (!dispatcherChosen)
        qputenv("QT_NO_GLIB", "1");
    QApplication application(argc, argv);
    display.release();
    if (!dispatcherChosen)
        qunsetenv("QT_NO_GLIB");
    endRunOnCaughtSignals();
    endAtOnceOnSignals(false);
    // Only the window's "Close" ends the run, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    // Numbers in scripts follow the "C" conventions whatever the locale.
    std::setlocale(LC_NUMERIC, "C");

    setVersionStrings();

    const Options options = readOptions(remainingArguments(argc, argv));
    if (options.helpRequested) {
        writeOutput(usageText(), true);
        return statusAfterFlushing(0);
    }
    if (options.errorStatus != 0)
        errorExit(options.errorMessage, options.errorStatus);

    if (launchServer)
        launchServerProgram(options.serverProgram);
    if (serverPort == 0)
        serverPort = defaultServerPort;
    // Lives as long as the process; held in a static, it is no leak to a
    // leak checker when main returns.
    static Client* const theClient = new Client(serverHost, static_cast<int>(serverPort), options.timeBudget);
    setWorkBeforeTheEnd([] { theClient->handleReceivedLines(); });
    if (serverProcess) {
        QObject::connect(theClient, &QObject::destroyed, serverProcess, &SpawnedProcess::kill);
        QObject::connect(serverProcess, &SpawnedProcess::finished, theClient, &Client::exitDrav);
    }

    if (options.words.isEmpty())
        interactive = true;
    for (const QString& word : options.words)
        theClient->addArgument(word);
    if (!interactive)
        quitWhenDone = true;
    if (interactive)
        openWindow(theClient);

    return statusAfterFlushing(QApplication::exec());
}
