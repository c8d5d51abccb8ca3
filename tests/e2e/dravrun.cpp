#include "dravrun.h"

#include "binaries.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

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

// Runs in the child, between fork and exec: system calls only.
void replaceStandardOutput(DravRun::StandardOutput standardOutput)
{
    if (standardOutput == DravRun::StandardOutput::Closed) {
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

// QProcess passes arguments as UTF-8 text. Other bytes need an exec of our
// own, made in the child just before the one QProcess would make; everything
// it needs is prepared beforehand, in the parent.
class ByteCommandLine
{
public:
    ByteCommandLine(const QByteArray& program, const QList<QByteArray>& arguments, const QProcessEnvironment& environment)
        : words(QList<QByteArray>{program} + arguments)
    {
        for (const QString& setting : environment.toStringList())
            settings.append(setting.toLocal8Bit());
        argv = pointersTo(words);
        envp = pointersTo(settings);
    }

    // Returns only when the exec fails, and then ends the child.
    void exec() const
    {
        ::execve(argv.front(), argv.data(), envp.data());
        ::_exit(127);
    }

private:
    static std::vector<char*> pointersTo(QList<QByteArray>& texts)
    {
        std::vector<char*> pointers;
        for (QByteArray& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    QList<QByteArray> words;
    QList<QByteArray> settings;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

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
    const QProcessEnvironment environment = environmentFor(run);
    const ByteCommandLine byteCommandLine(dravBinary().toLocal8Bit(), run.argumentBytes, environment);
    const bool passBytes = !run.argumentBytes.isEmpty();
    // drav and whatever it starts get a process group of their own, so that a
    // hung run is stopped together with its server; drav dies with the test.
    const DravRun::StandardOutput standardOutput = run.standardOutput;
    process.setChildProcessModifier([standardOutput, &byteCommandLine, passBytes] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // As a shell starts it: the test process may ignore the signal.
        ::signal(SIGPIPE, SIG_DFL);
        replaceStandardOutput(standardOutput);
        if (passBytes)
            byteCommandLine.exec();
    });
    if (run.standardOutput == DravRun::StandardOutput::FullDevice)
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.setProcessEnvironment(environment);
    if (!run.workingDirectory.isEmpty())
        process.setWorkingDirectory(run.workingDirectory);
    process.start(dravBinary(), run.arguments);

    RunResult result;
    result.started = process.waitForStarted();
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
