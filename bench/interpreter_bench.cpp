// Throughput of the command interpreter: expansion of references with few
// and with many variables, loops that turn through the input loop, a loop
// inside a long block, deep chains of function calls, and the peak memory of
// long loops and deep recursion.

#include "common/output.h"
#include "common/settings.h"
#include "interpreter/inputblock.h"
#include "interpreter/interpreter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <optional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a script through the input loop to its end, answering every server
// command at once, as a server on a fast connection would.
class ScriptRunner : public Interpreter
{
public:
    int run(const QString& fileName)
    {
        int serverCommands = 0;
        addArgument(fileName);
        while (!command.isNull()) {
            ++serverCommands;
            command = QString();
            nextCommand();
        }
        return serverCommands;
    }

    // Creates `count` variables var0, var1, ... besides any there are.
    void defineVariables(int count)
    {
        for (int i = 0; i < count; ++i)
            variables.setValue(QStringLiteral("{var%1}").arg(i), QStringLiteral("value%1").arg(i));
    }

    // An unnamed block on top of the stack holding the lines as pending lines.
    void pushLines(const QStringList& lines)
    {
        createBlock(QString());
        blocks.first()->insertLines(lines);
    }
};

QString writeScript(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("script.cmd"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    return path;
}

void runScript(benchmark::State& state, const QByteArray& script, qint64 linesPerRun)
{
    QTemporaryDir dir;
    const QString path = writeScript(dir, script);
    QFile sink(QStringLiteral("/dev/null"));
    sink.open(QIODevice::WriteOnly);
    useOutputDescriptor(sink.handle(), sink.fileName());
    for (auto _ : state) {
        ScriptRunner runner;
        benchmark::DoNotOptimize(runner.run(path));
    }
    state.SetItemsProcessed(state.iterations() * linesPerRun);
    useStandardOutput();
}

void BM_Substitute(benchmark::State& state)
{
    ScriptRunner runner;
    const int variableCount = static_cast<int>(state.range(0));
    runner.defineVariables(variableCount);
    const QString text = QStringLiteral("send {var0} and {var%1} and {missing}").arg(variableCount - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(runner.substitute(text));
}
BENCHMARK(BM_Substitute)->Arg(1)->Arg(4)->Arg(16)->Arg(256)->Arg(10000);

// One "!set" line, interpreted over and over, while 10 or 10,000 variables
// are defined: the cost should not depend on how many there are.
void BM_SetWithVariables(benchmark::State& state)
{
    ScriptRunner runner;
    runner.defineVariables(static_cast<int>(state.range(0)));
    const QString line = QStringLiteral("!set x={var5}");
    QString command;
    for (auto _ : state) {
        command = line;
        benchmark::DoNotOptimize(runner.interpretLine(command));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetWithVariables)->Arg(10)->Arg(10000);

// Interpreted lines per second: every pass re-reads the loop's continuation
// line and its body.
void BM_ForLoop(benchmark::State& state)
{
    const qint64 passes = state.range(0);
    const QByteArray script = "!for i 1 " + QByteArray::number(passes) + "\n!set x={i}\n";
    runScript(state, script, passes * 2);
}
BENCHMARK(BM_ForLoop)->Arg(10000)->Unit(benchmark::kMillisecond);

// Seconds per item, shown next to the rate.
benchmark::Counter timePer(int64_t items)
{
    return benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A loop at the front of a block that holds many more lines: the cost of a
// pass should not depend on how many lines wait behind the loop. The server
// command after the loop stops the reading before the waiting lines.
void BM_LoopInsideLongBlock(benchmark::State& state)
{
    constexpr int passes = 1000;
    QStringList lines{QStringLiteral("!for i 1 %1").arg(passes), QStringLiteral("!set x={i}"), QStringLiteral("stop")};
    for (qint64 i = 0; i < state.range(0); ++i)
        lines.append(QStringLiteral("# waiting behind the loop"));
    std::optional<ScriptRunner> runner;
    for (auto _ : state) {
        state.PauseTiming();
        runner.emplace();
        runner->pushLines(lines);
        state.ResumeTiming();
        runner->nextCommand();
        state.PauseTiming();
        runner.reset();
        state.ResumeTiming();
    }
    state.counters["per_pass"] = timePer(state.iterations() * passes);
}
BENCHMARK(BM_LoopInsideLongBlock)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A function that calls itself under a condition, one block per level: each
// call takes one "x" off n until none is left.
QByteArray recursionScript(qint64 depth)
{
    return "!set n=" + QByteArray(depth, 'x') + "\n"
           "!function down\n"
           "!begin\n"
           "!replace n ^x(x*)$ \\1\n"
           "!if {n} !=\n"
           "!call down\n"
           "!end\n"
           "!call down\n";
}

void BM_Recursion(benchmark::State& state)
{
    const qint64 depth = state.range(0);
    runScript(state, recursionScript(depth), depth);
}
BENCHMARK(BM_Recursion)->Arg(1000)->Unit(benchmark::kMillisecond);

// Server commands handed out one at a time, as the exchange asks for them.
void BM_ServerCommands(benchmark::State& state)
{
    const qint64 count = state.range(0);
    QByteArray script = "!set who=world\n";
    for (qint64 i = 0; i < count; ++i)
        script += "hello {who}\n";
    runScript(state, script, count);
}
BENCHMARK(BM_ServerCommands)->Arg(10000)->Unit(benchmark::kMillisecond);

// Given this option and a file name, the program runs that script to its end
// and exits, so that each peak-memory figure comes from a fresh process.
const char runScriptOption[] = "--run-script";

// The peak resident memory, in kilobytes, of a fresh process of this program
// that runs the script.
long childPeakKilobytes(const QString& path)
{
    const QByteArray fileName = QFile::encodeName(path);
    const pid_t child = fork();
    if (child == 0) {
        execl("/proc/self/exe", "interpreter_bench", runScriptOption, fileName.constData(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

// What running the script adds to the peak memory of an empty run.
void measurePeakMemory(benchmark::State& state, const QByteArray& script)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.cmd"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString path = writeScript(dir, script);
    long growth = 0;
    for (auto _ : state)
        growth = childPeakKilobytes(path) - childPeakKilobytes(empty);
    state.counters["peak_growth_kB"] = static_cast<double>(growth);
}

// Flat: a loop keeps the same few lines pending whatever its length.
void BM_PeakMemoryOfLoop(benchmark::State& state)
{
    measurePeakMemory(state, "!for i 1 " + QByteArray::number(state.range(0)) + "\n!set x={i}\n");
}
BENCHMARK(BM_PeakMemoryOfLoop)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One block per level of calls, so this grows with the depth; what counts is
// that each level stays small.
void BM_PeakMemoryOfRecursion(benchmark::State& state)
{
    measurePeakMemory(state, recursionScript(state.range(0)));
    state.counters["per_level_kB"] = state.counters["peak_growth_kB"].value / static_cast<double>(state.range(0));
}
BENCHMARK(BM_PeakMemoryOfRecursion)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], runScriptOption) == 0) {
        ScriptRunner runner;
        runner.run(QFile::decodeName(argv[2]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
