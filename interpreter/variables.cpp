/*
 * Applies variable commands to the store. An assignment is split at its first "=", both sides are
 * trimmed, and only an identifier name is accepted; it then pushes a new instance or overwrites
 * the current one. A deletion pops one instance. The line-number and file-name setters only update
 * variables that already exist.
 */
#include "interpreter/interpreter.h"

#include "common/settings.h"
#include "common/whitespace.h"

bool Interpreter::assignVariable(const QString& spec, bool newInstance)
{
    // Only the first "=" splits, so "a = b=c" gives a the value "b=c".
    const qsizetype equals = spec.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    const QStringView name = stripWhiteSpace(QStringView(spec).first(equals));
    if (!identifierPattern.exactMatch(name))
        return false;
    const QString key = VariableStore::keyOf(name);
    const QString value = stripWhiteSpace(QStringView(spec).sliced(equals + 1)).toString();
    if (newInstance)
        variables.newInstance(key, value);
    else
        variables.setValue(key, value);
    return true;
}

bool Interpreter::deleteVariable(const QString& name)
{
    const QString key = VariableStore::keyOf(stripWhiteSpace(QStringView(name)));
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
