/*
 * Keeps a stack of instances for each key in the map, with the current instance first. A key is
 * removed together with its last instance.
 */
#include "interpreter/variablestore.h"

QString VariableStore::keyOf(QStringView name)
{
    QString key;
    key.reserve(name.size() + 2);
    key.append(QLatin1Char('{')).append(name).append(QLatin1Char('}'));
    return key;
}

void VariableStore::newInstance(const QString& key, const QString& value)
{
    (*this)[key].prepend(value);
}

void VariableStore::setValue(const QString& key, const QString& value)
{
    // operator[] inserts an empty list for an unknown key, so that case appends instead of writing
    // to a missing first element.
    QStringList& instances = (*this)[key];
    if (instances.isEmpty())
        instances.append(value);
    else
        instances.first() = value;
}

void VariableStore::deleteInstance(const QString& key)
{
    auto it = find(key);
    if (it == end())
        return;
    if (it->size() > 1)
        it->removeFirst();
    else
        erase(it);
}
