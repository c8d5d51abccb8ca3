#include "interpreter/interpreter.h"

#include "common/settings.h"
#include "common/whitespace.h"

namespace {

QString keyOf(const QString& name)
{
    return QLatin1Char('{') + name + QLatin1Char('}');
}

} // namespace

bool Interpreter::assignVariable(const QString& spec, bool newInstance)
{
    const qsizetype equals = spec.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    const QString name = stripWhiteSpace(spec.left(equals));
    if (name.isEmpty() || !identifierPattern.exactMatch(name))
        return false;
    const QString value = stripWhiteSpace(spec.mid(equals + 1));
    if (newInstance)
        variables.newInstance(keyOf(name), value);
    else
        variables.setValue(keyOf(name), value);
    return true;
}

bool Interpreter::deleteVariable(const QString& name)
{
    const QString key = keyOf(stripWhiteSpace(name));
    if (!variables.contains(key))
        return false;
    variables.deleteInstance(key);
    return true;
}

void Interpreter::setLineNumber(int lineno)
{
    static const QString key = QStringLiteral("{LINENUMBER}");
    if (variables.contains(key))
        variables.setValue(key, QString::number(lineno));
}

void Interpreter::setFileName(const QString& filename)
{
    static const QString key = QStringLiteral("{FILENAME}");
    if (variables.contains(key))
        variables.setValue(key, filename);
}
