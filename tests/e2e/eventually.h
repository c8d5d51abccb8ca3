#pragma once

#include <QtGlobal>

#include <functional>

namespace e2e {

// Checks the condition every few milliseconds until it holds. False when it
// still does not hold after ten seconds, which only a hung run takes.
bool eventually(const std::function<bool()>& condition);

// True once the process has ended, whether or not its parent has reaped it.
bool hasEnded(qint64 processId);

// True while the process's main thread waits for room in a pipe it writes to.
bool waitsToWriteToAPipe(qint64 processId);

// True while a signal sent to the process has not yet reached a handler.
bool hasSignalsPending(qint64 processId);

} // namespace e2e
