#include "dravrun.h"

#include "binaries.h"

#include <QProcess>
#include <QPair>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace e2e {

namespace {

// One 0700 directory for all runs of the test process; Qt insists on it.
QString privateRuntimeDirectory()
{
    static const QTemporaryDir directory;
    return directory.path();
}

QProcessEnvironment environmentFor(const DravRun& run)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), privateRuntimeDirectory());
    for (const QString& setting : run.environment) {
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        environment.insert(setting.left(equals), equals < 0 ? QString() : setting.mid(equals + 1));
    }
    for (const QString& name : run.removedEnvironment)
        environment.remove(name);
    return environment;
}

// The pipe of StandardOutput::PipeNeverRead and StandardError::PipeNeverRead.
// Both ends are closed on exec: drav gets the write end as its standard
// output or error, and the test keeps the read end until the run is over.
class UnreadPipe
{
public:
    explicit UnreadPipe(bool wanted)
    {
        if (wanted && ::pipe2(ends, O_CLOEXEC) != 0)
            ends[0] = ends[1] = -1;
    }
    ~UnreadPipe()
    {
        closeWriteEnd();
        if (ends[0] >= 0)
            ::close(ends[0]);
    }
    UnreadPipe(const UnreadPipe&) = delete;
    UnreadPipe& operator=(const UnreadPipe&) = delete;

    int writeEnd() const { return ends[1]; }
    void closeWriteEnd()
    {
        if (ends[1] >= 0)
            ::close(ends[1]);
        ends[1] = -1;
    }

private:
    int ends[2] = {-1, -1};
};

// Runs in the child, between fork and exec: system calls only. An unread
// pipe's write end is -1 when there is none.
void replaceStandardStreams(DravRun::StandardOutput standardOutput, int unreadOutputPipe, int unreadErrorPipe)
{
    if (unreadErrorPipe >= 0)
        ::dup2(unreadErrorPipe, STDERR_FILENO);
    if (standardOutput == DravRun::StandardOutput::PipeNeverRead) {
        ::dup2(unreadOutputPipe, STDOUT_FILENO);
    } else if (standardOutput == DravRun::StandardOutput::Closed) {
        ::close(STDOUT_FILENO);
    } else if (standardOutput == DravRun::StandardOutput::PipeWithoutReader) {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[1]);
        }
    }
}

// Runs in the child too.
void limitFileSize(qint64 bytes)
{
    if (bytes < 0)
        return;
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The program and arguments that start drav with the run's words: through
// exec-bytes when they are bytes rather than text.
QPair<QString, QStringList> commandLineFor(const DravRun& run)
{
    if (run.argumentBytes.isEmpty())
        return {dravBinary(), run.arguments};
    QStringList hexWords{QString::fromLatin1(dravBinary().toLocal8Bit().toHex())};
    for (const QByteArray& word : run.argumentBytes)
        hexWords.append(QString::fromLatin1(word.toHex()));
    return {execBytesBinary(), hexWords};
}

} // namespace

bool RunResult::finished() const
{
    return started && !crashed && !timedOut;
}

std::string RunResult::summary() const
{
    std::string how;
    if (!started)
        how = "drav could not be started";
    else if (timedOut)
        how = "drav hung and was killed";
    else if (crashed)
        how = "drav crashed";
    else
        how = "drav ended with status " + std::to_string(exitStatus);
    return how + "; standard error:\n" + standardError;
}

RunResult runDrav(const DravRun& run)
{
    QProcess process;
    // drav and whatever it starts get a process group of their own, so that a
    // hung run is stopped together with its server; drav dies with the test.
    const DravRun::StandardOutput standardOutput = run.standardOutput;
    UnreadPipe unreadOutput(standardOutput == DravRun::StandardOutput::PipeNeverRead);
    UnreadPipe unreadError(run.standardError == DravRun::StandardError::PipeNeverRead);
    const int unreadOutputWriteEnd = unreadOutput.writeEnd();
    const int unreadErrorWriteEnd = unreadError.writeEnd();
    const qint64 fileSizeLimit = run.fileSizeLimit;
    process.setChildProcessModifier([standardOutput, unreadOutputWriteEnd, unreadErrorWriteEnd, fileSizeLimit] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // As a shell starts it: the test process may ignore the signal.
        ::signal(SIGPIPE, SIG_DFL);
        replaceStandardStreams(standardOutput, unreadOutputWriteEnd, unreadErrorWriteEnd);
        limitFileSize(fileSizeLimit);
    });
    if (run.standardOutput == DravRun::StandardOutput::FullDevice)
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.setProcessEnvironment(environmentFor(run));
    if (!run.workingDirectory.isEmpty())
        process.setWorkingDirectory(run.workingDirectory);
    const auto [program, arguments] = commandLineFor(run);
    process.start(program, arguments);

    RunResult result;
    result.started = process.waitForStarted();
    unreadOutput.closeWriteEnd();
    unreadError.closeWriteEnd();
    if (!result.started)
        return result;
    process.write(run.standardInput);
    if (run.whileRunning) {
        process.waitForBytesWritten(run.timeoutMs);
        run.whileRunning(process.processId());
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(run.timeoutMs)) {
        result.timedOut = true;
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(-1);
    }
    result.crashed = !result.timedOut && process.exitStatus() == QProcess::CrashExit;
    result.exitStatus = process.exitCode();
    result.standardOutput = process.readAllStandardOutput().toStdString();
    result.standardError = process.readAllStandardError().toStdString();
    return result;
}

RunResult runDrav(const QStringList& arguments)
{
    DravRun run;
    run.arguments = arguments;
    return runDrav(run);
}

} // namespace e2e
