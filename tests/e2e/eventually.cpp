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

// The kernel function the thread sleeps in: "pipe_write", or
// "anon_pipe_write" in newer kernels.
bool waitsToWriteToAPipe(qint64 processId)
{
    return procFile(processId, "wchan").endsWith("pipe_write");
}

// The masks of signals pending for the main thread and for the whole process.
bool hasSignalsPending(qint64 processId)
{
    for (const QByteArray& line : procFile(processId, "status").split('\n')) {
        const bool pendingMask = line.startsWith("SigPnd:") || line.startsWith("ShdPnd:");
        if (pendingMask && line.mid(7).trimmed().toULongLong(nullptr, 16) != 0)
            return true;
    }
    return false;
}

} // namespace e2e
