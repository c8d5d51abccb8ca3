#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

// The variables: key "{name}" to a stack of instances, the current one first.
// No key ever maps to an empty stack. Keys are visited in ascending order of
// their UTF-16 code units, which is the order of substitution and of listings.
class VariableStore : public QMap<QString, QStringList>
{
public:
    // The key of the variable of that name: "{" + name + "}".
    static QString keyOf(QStringView name);

    // Pushes the value as the new current instance, creating the key if needed.
    void newInstance(const QString& key, const QString& value);
    // Replaces the current instance, creating the key if needed.
    void setValue(const QString& key, const QString& value);
    // Pops the current instance; the key goes with its last instance.
    void deleteInstance(const QString& key);
};
