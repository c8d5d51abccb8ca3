/*
 * Fixture methods that drive the interpreter. load writes a script to script.cmd and hands that
 * name over as a command-line word. serve then loops: it takes each waiting server command as
 * sent, cuts each pause short and calls nextCommand after either, until neither is left. The
 * constructor resets the run settings and records every sentText signal as an echo of its text and
 * format.
 */
#include "interpreterfixture.h"

#include "runsettings.h"

InterpreterTest::InterpreterTest()
{
    resetRunSettings();
    QObject::connect(&interpreter, &Interpreter::sentText, &interpreter, [this](const QString& text, const QString& format) {
        echoes.append({text, format});
    });
}

void InterpreterTest::load(const QString& script)
{
    writeFile(QStringLiteral("script.cmd"), script);
    interpreter.addArgument(QStringLiteral("script.cmd"));
}

QStringList InterpreterTest::runScript(const QString& script)
{
    load(script);
    return serve();
}

QStringList InterpreterTest::run(const QStringList& words)
{
    for (const QString& word : words)
        interpreter.addArgument(word);
    return serve();
}

QStringList InterpreterTest::serve()
{
    QStringList sent;
    for (;;) {
        if (!interpreter.command.isNull()) {
            sent.append(interpreter.substitute(interpreter.command).trimmed());
            // Cleared before nextCommand, which reads nothing while a command is still set. With
            // x=1, "  send {x}  " is recorded as "send 1".
            interpreter.command = QString();
        } else if (interpreter.waiting) {
            interpreter.resumeTimer.stop();
            interpreter.waiting = false;
        } else {
            return sent;
        }
        interpreter.nextCommand();
    }
}

bool InterpreterTest::interpret(const QString& line)
{
    interpreter.command = line;
    return interpreter.interpretLine(interpreter.command);
}

void InterpreterTest::writeFile(const QString& name, const QString& content)
{
    scratch.write(name, content.toUtf8());
}

void ScriptTest::runRow()
{
    runScript(GetParam().script);

    EXPECT_EQ(printed(), GetParam().output);
    EXPECT_EQ(messages(), GetParam().messages);
}

QString InterpreterTest::valueOf(const QString& name) const
{
    const QStringList instances = interpreter.variables.value(QLatin1Char('{') + name + QLatin1Char('}'));
    return instances.isEmpty() ? QString() : instances.first();
}
