#pragma once

#include <QtGlobal>

// Tells a connection that the server reset (a crashed or killed server: its
// system answers with a TCP RST) from one that it closed in order. Qt reports
// both as the same remote close, and closes its descriptor before it says so;
// a duplicate of the descriptor, taken while the connection is open, keeps
// the connection's end in the kernel to be asked.
class ResetDetector
{
public:
    ResetDetector() = default;
    ~ResetDetector();
    ResetDetector(const ResetDetector&) = delete;
    ResetDetector& operator=(const ResetDetector&) = delete;

    // Call once the connection is open.
    void watch(qintptr descriptor);

    // Call when the connection has ended: true when it ended in a reset. Lets
    // go of the duplicate, so that the connection is closed for good.
    bool endedInReset();

private:
    void release();

    int duplicate = -1;
};
