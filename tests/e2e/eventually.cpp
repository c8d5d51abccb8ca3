#include "eventually.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace e2e {

namespace {

constexpr int patienceMs = 10000;
constexpr int pollIntervalMs = 10;

QByteArray procFile(qint64 processId, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(processId).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool eventually(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > patienceMs)
            return false;
        QThread::msleep(pollIntervalMs);
    }
    return true;
}

// The state is the first field after the parenthesised command name.
bool hasEnded(qint64 processId)
{
    const QByteArray fields = procFile(processId, "stat");
    const qsizetype nameEnd = fields.lastIndexOf(')');
    return nameEnd < 0 || fields.mid(nameEnd + 2, 1) == "Z";
}

} // namespace e2e
