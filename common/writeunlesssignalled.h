#pragma once

// Writing to a file descriptor that may be a pipe or terminal that nobody
// reads. Until a termination signal has come, a write waits for room as long
// as it takes. From then on the descriptor gets what it takes without
// waiting, and the rest is given up: a regular file takes everything, a pipe
// or terminal what it has room for. A write that waits when the signal
// comes, or that begins just after it, is interrupted within milliseconds
// (see terminationsignals.h), so that no write can hold up the end of the
// run.

#include <sys/uio.h>

enum class WriteOutcome { Written, GivenUpForSignal, Failed };

// Writes the pieces in full, or as far as a caught signal lets it. The pieces
// are changed to say what is left. On Failed, errno says why.
WriteOutcome writeUnlessSignalled(int descriptor, iovec* pieces, int count);
