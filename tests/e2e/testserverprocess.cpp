/*
 * Starts the test server binary as a child process with fixed options that make it listen on a
 * port it chooses and write that port, a line-per-command log and a raw byte log into its own
 * scratch directory, then blocks until the port file shows the port. The other methods read those
 * files when called: receivedCommands splits the command log into lines, receivedBytes returns the
 * raw log, and waitForCommands polls receivedCommands until enough lines exist. The destructor
 * kills a server that is still running. unusedPort and serverOptionsSetting are helpers for tests
 * that start a server themselves.
 */
#include "testserverprocess.h"

#include "binaries.h"
#include "server/extraoptions.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

namespace e2e {

namespace {

// Bounds both the start of the process and the wait for its port file.
constexpr int startTimeoutMs = 10000;
constexpr int pollIntervalMs = 10;

const QString portFileName = QStringLiteral("port");
const QString commandLogName = QStringLiteral("commands.log");
const QString rawLogName = QStringLiteral("received.raw");
const QString outputFileName = QStringLiteral("server-stdout.txt");
const QString errorFileName = QStringLiteral("server-stderr.txt");

std::vector<std::string> splitLines(const std::string& text)
{
    // Only text followed by '\n' counts as a line, so a last line still being written is left out:
    // "a\nb" gives {"a"}, and "" gives none.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

QString quoted(const QString& word)
{
    return QLatin1Char('"') + word + QLatin1Char('"');
}

} // namespace

TestServerProcess::TestServerProcess(const QStringList& options)
{
    process.setStandardInputFile(QProcess::nullDevice());
    // Output goes to files in the scratch directory; the error file is quoted when the server
    // fails to start.
    process.setStandardOutputFile(files.filePath(outputFileName));
    process.setStandardErrorFile(files.filePath(errorFileName));
    // -S 0 lets the server pick the port, which is learned only from the port file.
    process.start(testServerBinary(),
                  QStringList{"-q", "-S", "0", "--die-with-parent", "--port-file", files.filePath(portFileName), "--log",
                              files.filePath(commandLogName), "--raw-log", files.filePath(rawLogName)}
                      + options);
    // A failed start is recorded without stopping the test; port() then returns 0.
    if (!waitUntilListening())
        ADD_FAILURE() << "the test server did not start listening; its messages: " << files.read(errorFileName);
}

TestServerProcess::~TestServerProcess()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(-1);
}

bool TestServerProcess::waitUntilListening()
{
    if (!process.waitForStarted(startTimeoutMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    // Polls the port file until it holds text, the server ends or the time runs out; text that is
    // not a nonzero port number gives 0 and false.
    while (clock.elapsed() < startTimeoutMs && process.state() == QProcess::Running) {
        const QString text = QString::fromStdString(files.read(portFileName)).trimmed();
        if (!text.isEmpty()) {
            listeningPort = text.toUShort();
            return listeningPort != 0;
        }
        // Used as a 10 ms sleep that returns early if the server ends.
        process.waitForFinished(pollIntervalMs);
    }
    return false;
}

quint16 TestServerProcess::port() const
{
    return listeningPort;
}

QString TestServerProcess::portText() const
{
    return QString::number(listeningPort);
}

std::vector<std::string> TestServerProcess::receivedCommands() const
{
    return splitLines(files.read(commandLogName));
}

std::string TestServerProcess::receivedBytes() const
{
    return files.read(rawLogName);
}

bool TestServerProcess::waitForCommands(std::size_t count, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    // Re-reads the whole log on each pass; the time is checked only after a read, so a zero
    // timeout still checks once.
    while (receivedCommands().size() < count) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(pollIntervalMs);
    }
    return true;
}

bool TestServerProcess::isRunning() const
{
    return process.state() == QProcess::Running;
}

quint16 unusedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        ADD_FAILURE() << "cannot find a free port: " << probe.errorString().toStdString();
        return 0;
    }
    // The probe stops listening when it goes out of scope here, so the number returned had nothing
    // listening on it at the moment of the check.
    return probe.serverPort();
}

QString serverOptionsSetting(const QStringList& options)
{
    QStringList words;
    for (const QString& option : options)
        words += quoted(option);
    // Each option is put in double quotes and joined with spaces after the variable name and '=',
    // so {"--port-file", "p"} becomes the name, then ="--port-file" "p".
    return QString::fromLatin1(extraOptionsVariable) + QLatin1Char('=') + words.join(QLatin1Char(' '));
}

} // namespace e2e
