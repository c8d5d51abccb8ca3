#pragma once

// With a standard stream closed, the next descriptor opened gets its number,
// and what the program reads from or writes to that stream would reach the
// wrong file. The descriptors that drav makes for itself stay clear of them.

// The descriptor itself when it is above the standard streams (or -1);
// otherwise a close-on-exec copy above them, the original being closed.
int clearOfStandardStreams(int descriptor);
