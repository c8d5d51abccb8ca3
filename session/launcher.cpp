#include "session/launcher.h"

#include "common/endofrun.h"
#include "common/localeencoding.h"
#include "common/settings.h"
#include "common/spawnedprocess.h"
#include "common/terminationsignals.h"
#include "common/whitespace.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <memory>
#include <unistd.h>

namespace {

const QString serverProgramName = QStringLiteral("ruzo");
const QString portFileName = QStringLiteral("useport");

// A directory named by an environment variable, decoded like every other
// name, so that the candidate built on it names the file on disk.
QString directoryFromEnvironment(const char* variable)
{
    return fromLocaleBytes(qgetenv(variable));
}

// Where an installation keeps the server: below RUZOPATH (bin/ or the top)
// and below KOLTA. A variable that is set counts even when it is empty.
QStringList serverProgramCandidates()
{
    QStringList candidates;
    if (qEnvironmentVariableIsSet("RUZOPATH")) {
        const QString root = directoryFromEnvironment("RUZOPATH");
        candidates << root + QStringLiteral("/bin/") + serverProgramName
                   << root + QLatin1Char('/') + serverProgramName;
    }
    if (qEnvironmentVariableIsSet("KOLTA"))
        candidates << directoryFromEnvironment("KOLTA") + QStringLiteral("/ruzo/") + serverProgramName;
    return candidates;
}

// Exists and may be executed (a directory that may be entered counts too).
bool isExecutable(const QString& path)
{
    return ::access(toLocaleBytes(path).constData(), X_OK) == 0;
}

// Reads the integer at the start of the text the way a C-like stream with an
// unset base does: blanks first, then "0x" hex, "0b" binary, "0" octal, or an
// optionally signed decimal number; anything else reads as 0. The number
// wraps around like a 32-bit integer instead of overflowing.
class IntegerReader
{
public:
    explicit IntegerReader(const QByteArray& text) : text(text) {}

    int read()
    {
        skipWhiteSpace();
        if (peek() == '0')
            return readWithPrefix();
        if (peek() == '+' || peek() == '-')
            return readSigned();
        return static_cast<int>(readDigits(10));
    }

private:
    int readWithPrefix()
    {
        ++position;
        const char marker = peek();
        if (marker == 'x' || marker == 'X')
            return skipMarkerAndRead(16);
        if (marker == 'b' || marker == 'B')
            return skipMarkerAndRead(2);
        return static_cast<int>(readDigits(8));
    }

    int skipMarkerAndRead(int base)
    {
        ++position;
        return static_cast<int>(readDigits(base));
    }

    int readSigned()
    {
        const bool negative = peek() == '-';
        ++position;
        const quint32 magnitude = readDigits(10);
        return static_cast<int>(negative ? 0u - magnitude : magnitude);
    }

    // Reads digits of the base as long as they come; none gives 0.
    quint32 readDigits(int base)
    {
        quint32 value = 0;
        for (int digit; (digit = digitValue(peek())) >= 0 && digit < base; ++position)
            value = value * static_cast<quint32>(base) + static_cast<quint32>(digit);
        return value;
    }

    static int digitValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void skipWhiteSpace()
    {
        while (isWhiteSpace(QChar(static_cast<uchar>(peek()))))
            ++position;
    }

    char peek() const { return position < text.size() ? text.at(position) : '\0'; }

    const QByteArray text;
    qsizetype position = 0;
};

// Takes the number from the port file and leaves the next one in its place,
// so that consecutive launches in the same directory get different ports.
// The file is never created or truncated: a longer number simply overwrites
// what follows it. Returns 0 when there is no usable file or no number.
int takePortFromFile()
{
    QFile file(portFileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return 0;
    const int port = IntegerReader(file.readAll()).read();
    if (port > 0) {
        file.seek(0);
        file.write(QByteArray::number(static_cast<qint64>(port) + 1));
    }
    return port;
}

QString portText(quint32 port)
{
    return QString::number(port);
}

void announcePort()
{
    if (verbose || debugLevel != 0)
        writeMessage(clientTr("Using port %1.\n").arg(portText(serverPort)));
}

// The program is started from the bytes of the name as given, so that it is
// the file the user named. Its output is of no interest and goes nowhere.
std::unique_ptr<SpawnedProcess> startServer(const QString& program)
{
    return SpawnedProcess::start(toLocaleBytes(program), {"-q", "-S", portText(serverPort).toLatin1()});
}

} // namespace

QString findServerProgram()
{
    for (const QString& candidate : serverProgramCandidates()) {
        if (debugLevel > 1)
            writeMessage(clientTr("Trying %1...\n").arg(candidate));
        if (isExecutable(candidate))
            return candidate;
    }
    return serverProgramName;
}

int allocatePort(int defaultPort)
{
    const int port = takePortFromFile();
    if (port != 0)
        return port;
    return defaultPort != 0 ? defaultPort : defaultServerPort;
}

void launchServerProgram(const QString& programGivenWithL)
{
    const QString program = programGivenWithL.isNull() ? findServerProgram() : programGivenWithL;
    if (serverPort == 0) {
        serverPort = static_cast<quint32>(allocatePort(defaultServerPort));
        announcePort();
    }
    std::unique_ptr<SpawnedProcess> process = startServer(program);
    if (!process) {
        errorExit(clientTr("Cannot launch Ruzo using %1!").arg(program), 7);
        return;
    }
    serverProcess = process.release();
    // Not even a run that a second signal ends at once may leave it running.
    killAtImmediateEnd(serverProcess->processDescriptor());
    if (verbose)
        writeMessage(clientTr("Programm %1 launched.\n").arg(program));
}
