#pragma once

// SIGINT, SIGTERM and SIGHUP end the run the normal way (terminateSession),
// with the status a shell shows for them: 128 + the signal's number. The
// handler only notes the signal and writes its number into a pipe; the end
// itself runs from the event loop, from a read that waits for input, from
// the input loop between two script lines, or from an output write that the
// signal interrupted. A signal that comes while the run is already ending
// ends the program at once, killing a launched server first.
//
// Calls are not restarted after the handler: a write blocked on an output
// that nobody reads returns, so that the run can end. From the first caught
// signal on, a timer also interrupts the main thread every 10 ms, so that a
// call that the signal itself could not interrupt (one that began just after
// the handler ran, or whose thread the handler did not run on) returns too,
// and sees the signal.

#include <sys/types.h>

// Installs the handlers. Call first in main: until then these signals end
// drav at once and leave a launched server running.
void catchTerminationSignals();

// Has the event loop end the run for a caught signal. Call once the
// application object exists.
void endRunOnCaughtSignals();

// While set, a caught signal ends the program at once, as a second one does:
// for the time before anything has been written or started, when a call
// can wait for good without ever asking whether a signal came.
void endAtOnceOnSignals(bool atOnce);

// Readable while a caught signal waits to end the run; -1 until
// catchTerminationSignals has run. A wait for input or for room to write
// waits on it too.
int caughtSignalDescriptor();

// True once a termination signal has been caught, whether it still waits or
// has ended the run already. A single atomic load: cheap enough to ask for
// every script line.
bool terminationSignalCaught();

// Ends the run for a caught signal that waits; true when there was one.
bool endRunForCaughtSignal();

// True once a termination signal has been caught, after ending the run for it
// when it still waits: for the places that must not go on once one has come.
bool endRunIfSignalCaught();

// Opens the file as open(2) does. When a caught signal interrupts an open
// that waits (a FIFO without its other end), ends the run for the signal and
// returns -1, the caller going on only when the end lets it.
int openUnlessSignalled(const char* path, int flags, mode_t mode = 0);

// The process, given by its pidfd, that an end at once kills first.
void killAtImmediateEnd(int processDescriptor);
