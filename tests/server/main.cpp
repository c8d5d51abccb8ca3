// ruzo-test-server: a stand-in for the Ruzo server, for drav's end-to-end
// tests and demos. It listens on 127.0.0.1, greets each connection with a
// status line and answers each command line (ended by CR LF, or a bare LF)
// with zero or more output lines and a status line "OK" or "KO", every line
// ended by CR LF. Each reply goes out in a single write, so that lines meant
// to arrive together arrive in one read on loopback. Several connections are
// served at once; each answers its commands in order of arrival.
//
// Command line: ruzo-test-server [option ...]
//   --help                write this text to standard output and end
//   -q                    quiet: no "listening" line on standard output
//   -S <port>             port to listen on; 0 (the default) picks a free one;
//                         like drav, only the low 16 bits of the number count
//   --port-file <file>    once listening, write the port there (atomically)
//   --log <file>          append each command line received, without its
//                         line end, plus "\n"; written at once on receipt
//   --raw-log <file>      append every byte received, as it came
//   --args-file <file>    write the server's own argv there, one per line
//   --greeting <text>     greet with this status line instead of "OK"
//   --greeting-raw <esc>  greet with exactly these bytes (escapes as for
//                         "raw" below); an empty text sends no greeting
//   --greeting-delay <ms> greet each connection only after that time; commands
//                         that come earlier are answered after the greeting
//   --close-at-once       close each connection at once, without a greeting
//   --reset-at-once       reset each connection (TCP RST) at once, without a
//                         greeting
//   --ignore-term         ignore SIGTERM (otherwise it ends the server with 0)
//   --last-words <esc>    on SIGTERM, first send these bytes (escapes as for
//                         "raw" below) to every client and reset its
//                         connection once they have reached the client's system
//   --last-line <n>       the same with one output line of n characters (as
//                         "long <n>" sends it)
//   --die-with-parent     get killed when the parent process ends
//   --exit-after <ms>     end on its own after that time
//   --listen-delay <ms>   start listening only after that time
//   --chatter <bytes>     before listening, write that many bytes to stdout
//                         and as many to stderr, blocking until they are read
//
// Options from drav: drav starts the server with "-q -S <port>" only. More
// options reach it through the environment variable RUZO_TEST_SERVER_OPTIONS,
// read after the command line's own; blanks separate its words and double
// quotes group them (as QProcess::splitCommand does).
//
// Command words (case-sensitive; the rest of the line follows one blank):
//   lines <n> [text]   n output lines "<text> 1" .. "<text> n" (text
//                      defaults to "line"), then OK
//   echo <rest>        the rest as one output line, then OK
//   fail [text]        the text as an output line when given, then KO
//   close [escaped]    exactly these bytes (none by default), then the end
//                      of what the server sends (FIN) and a close: what the
//                      client sends afterwards is answered with a reset
//   reset [escaped]    exactly these bytes (escapes as for "raw"), then, once
//                      they have reached the client's system, a reset of the
//                      connection (TCP RST), as a crashed server's system
//                      sends it
//   halfclose [escaped] exactly these bytes, then the end of what the server
//                      sends (a half-close): it still reads, and records, what
//                      comes, but answers nothing more
//   later <ms> <escaped> OK at once, and these bytes after that delay; later
//                      commands are answered meanwhile
//   raw <escaped>      exactly these bytes and nothing else; the escapes are
//                      \r \n \t \\ and \xHH, any other backslash stays as is
//   sleep <ms>         OK after that delay; later commands wait behind it,
//                      while other connections and signals are served
//   long <n>           one output line of n characters "0123456789012...",
//                      then OK
//   chatter <bytes>    write that many bytes to stdout and to stderr, then OK
//   exit [status]      end the server process with that status (0 by
//                      default), without replying
//   flood [text]       output lines "<text> 1", "<text> 2", ... (text
//                      defaults to "flood") for as long as the connection
//                      lasts, as fast as the client takes them; no status
//                      line, so later commands are never answered
// Any other command, the empty one included, is answered with OK. A number
// that cannot be read gives an output line naming the command, then KO.

// The comment above is also the text of --help: the build copies it
// (usagetext.cmake).

#include "chatter.h"
#include "serveroptions.h"
#include "testserver.h"
#include "usagetext.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

extern "C" void endOnSignal(int)
{
    _exit(0);
}

sigset_t terminateSignal()
{
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    return terminate;
}

// With last words to say, SIGTERM is held back, to be read from a
// descriptor once the server runs (sayLastWordsOnTerminate).
void setUpProcess(const ServerOptions& options)
{
    const sigset_t terminate = terminateSignal();
    if (options.ignoreTerminate)
        std::signal(SIGTERM, SIG_IGN);
    else if (!options.lastWords.isEmpty())
        sigprocmask(SIG_BLOCK, &terminate, nullptr);
    else
        std::signal(SIGTERM, endOnSignal);
    if (options.dieWithParent)
        prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// The held-back SIGTERM is read from a descriptor, so that the last words go
// out from the event loop, through each client's own socket.
void sayLastWordsOnTerminate(TestServer& server)
{
    const sigset_t terminate = terminateSignal();
    auto* notifier = new QSocketNotifier(signalfd(-1, &terminate, SFD_CLOEXEC), QSocketNotifier::Read, &server);
    QObject::connect(notifier, &QSocketNotifier::activated, &server, [&server] {
        server.sayLastWords();
        QCoreApplication::exit(0);
    });
}

// The raw argv, so that a test sees exactly the words its client passed.
bool writeArguments(const QString& fileName, int argc, char* argv[])
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < argc; ++i)
        file.write(QByteArray(argv[i]) + '\n');
    return file.commit();
}

int fail(const QString& why, int status)
{
    std::fprintf(stderr, "ruzo-test-server: %s\n", qPrintable(why));
    return status;
}

void listenOrExit(TestServer& server)
{
    QString error;
    if (!server.listen(error))
        QCoreApplication::exit(fail(error, 1));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList words = app.arguments().mid(1) + QProcess::splitCommand(qEnvironmentVariable(extraOptionsVariable));
    QString error;
    const auto options = parseServerOptions(words, error);
    if (!options)
        return fail(error, 2);
    if (options->helpRequested) {
        std::fputs(usageText, stdout);
        return 0;
    }
    setUpProcess(*options);
    if (!options->argumentsFile.isEmpty() && !writeArguments(options->argumentsFile, argc, argv))
        return fail(QStringLiteral("cannot write %1").arg(options->argumentsFile), 1);

    TestServer server(*options);
    if (!server.openLogs(error))
        return fail(error, 1);
    if (!options->lastWords.isEmpty() && !options->ignoreTerminate)
        sayLastWordsOnTerminate(server);
    chatter(options->chatterBytes);
    QTimer::singleShot(options->listenDelayMs, &server, [&server] { listenOrExit(server); });
    if (options->exitAfterMs >= 0)
        QTimer::singleShot(options->exitAfterMs, &app, &QCoreApplication::quit);
    return app.exec();
}
