#include "interpreter/interpreter.h"

#include "common/patterns.h"

#include <QVarLengthArray>

#include <algorithm>

// The meaning is one pass over the keys in the store's order, each key
// replacing all its occurrences in the text as the keys before it left it;
// a value is inserted literally and is searched again only by later keys.
//
// Searching every key would make every line cost as much as there are
// variables. A key is "{" + identifier + "}", so its occurrences are pieces of
// the text of that form, and no two pieces overlap. Only the keys of pieces
// present in the text can match, so only those are visited, in key order.
// An inserted value and the text beside it can form new pieces; their keys
// take their turn when it comes, provided they come later in the order.

namespace {

using Key = VariableStore::const_iterator;

// Keys still to be visited, in ascending order and each once.
class PendingKeys
{
public:
    void add(Key key)
    {
        const auto at = std::lower_bound(keys.begin() + next, keys.end(), key,
                                         [](Key a, Key b) { return a.key() < b.key(); });
        if (at == keys.end() || at->key() != key.key())
            keys.insert(at, key);
    }
    bool isEmpty() const { return next == keys.size(); }
    Key takeFirst() { return keys.at(next++); }

private:
    QVarLengthArray<Key, 8> keys;
    qsizetype next = 0;
};

// Finds the keys of the pieces that begin with a "{" in [from, to) of the
// text, a piece running on beyond `to` included. Keys that do not come after
// `after` in the order are left out; a null `after` leaves out none.
void addReferencedKeys(const VariableStore& variables, const QString& text, qsizetype from, qsizetype to,
                       const QString* after, PendingKeys& pending)
{
    const QStringView view(text);
    const QStringView starts = view.first(to);
    for (qsizetype open = starts.indexOf(QLatin1Char('{'), from); open >= 0;
         open = starts.indexOf(QLatin1Char('{'), open + 1)) {
        const qsizetype close = open + 1 + IdentifierPattern::prefixLength(view.sliced(open + 1));
        if (close == open + 1 || close == text.size() || text.at(close) != QLatin1Char('}'))
            continue;
        // A view of the piece rather than a copy: it lives only for the look-up.
        const Key key = variables.constFind(QString::fromRawData(text.constData() + open, close + 1 - open));
        if (key != variables.cend() && (!after || *after < key.key()))
            pending.add(key);
    }
}

// Replaces every occurrence of the key, from left to right, and returns where
// each inserted value begins in the new text.
QVarLengthArray<qsizetype, 4> replaceOccurrences(QString& text, const QString& key, const QString& value)
{
    QVarLengthArray<qsizetype, 4> inserted;
    QString result;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, copied)) {
        result += QStringView(text).sliced(copied, at - copied);
        inserted.append(result.size());
        result += value;
        copied = at + key.size();
    }
    if (inserted.isEmpty())
        return inserted;
    result += QStringView(text).sliced(copied);
    text = result;
    return inserted;
}

// A new piece holds part of the inserted value, or, for an empty value, the
// place where it went. Such a piece begins with a "{" inside the value or with
// the "{" that only identifier characters separate from the value's start.
void addKeysJoinedAround(const VariableStore& variables, const QString& text, qsizetype begin, qsizetype end,
                         const QString& after, PendingKeys& pending)
{
    qsizetype from = begin;
    while (from > 0 && IdentifierPattern::isCharacter(text.at(from - 1)))
        --from;
    if (from > 0 && text.at(from - 1) == QLatin1Char('{'))
        --from;
    addReferencedKeys(variables, text, from, end, &after, pending);
}

// Every key of the store in order, each replaced over the text as the keys
// before it left it.
QString replaceKeyByKey(const VariableStore& variables, QString text)
{
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        text.replace(it.key(), it.value().first());
    return text;
}

// Up to this many variables, searching every key costs less than finding the
// pieces first.
constexpr qsizetype fewVariables = 8;

} // namespace

QString Interpreter::substitute(const QString& text) const
{
    if (variables.isEmpty() || !text.contains(QLatin1Char('{')))
        return text;
    if (variables.size() <= fewVariables)
        return replaceKeyByKey(variables, text);
    PendingKeys pending;
    addReferencedKeys(variables, text, 0, text.size(), nullptr, pending);
    QString result = text;
    while (!pending.isEmpty()) {
        const Key key = pending.takeFirst();
        const QString& value = key.value().first();
        for (const qsizetype begin : replaceOccurrences(result, key.key(), value))
            addKeysJoinedAround(variables, result, begin, begin + value.size(), key.key(), pending);
    }
    return result;
}
