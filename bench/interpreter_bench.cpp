// Throughput of the command interpreter: expansion of references, loops that
// turn through the input loop, and deep chains of function calls.

#include "common/settings.h"
#include "interpreter/interpreter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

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

    VariableStore& store() { return variables; }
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
    for (int i = 0; i < variableCount; ++i)
        runner.store().setValue(QStringLiteral("{var%1}").arg(i), QStringLiteral("value%1").arg(i));
    const QString text = QStringLiteral("send {var0} and {var%1} and {missing}").arg(variableCount - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(runner.substitute(text));
}
BENCHMARK(BM_Substitute)->Arg(1)->Arg(16)->Arg(256);

// Every pass re-reads the loop's continuation line and its body.
void BM_ForLoop(benchmark::State& state)
{
    const qint64 passes = state.range(0);
    const QByteArray script = "!for i 1 " + QByteArray::number(passes) + "\n!set x={i}\n";
    runScript(state, script, passes * 2);
}
BENCHMARK(BM_ForLoop)->Arg(10000)->Unit(benchmark::kMillisecond);

// A function that calls itself under a condition, one block per level: each
// call takes one "x" off n until none is left.
void BM_Recursion(benchmark::State& state)
{
    const qint64 depth = state.range(0);
    const QByteArray script = "!set n=" + QByteArray(depth, 'x') + "\n"
                              "!function down\n"
                              "!begin\n"
                              "!replace n ^x(x*)$ \\1\n"
                              "!if {n} !=\n"
                              "!call down\n"
                              "!end\n"
                              "!call down\n";
    runScript(state, script, depth);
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
