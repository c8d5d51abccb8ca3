#pragma once

// SIGINT, SIGTERM and SIGHUP end the run the normal way (terminateSession),
// with the status a shell shows for them: 128 + the signal's number. The
// handler only writes the number into a pipe; the end itself runs from the
// event loop, or from a read that waits for input. A signal that comes while
// the run is already ending ends the program at once, killing a launched
// server first.

// Installs the handlers. Call first in main: until then these signals end
// drav at once and leave a launched server running.
void catchTerminationSignals();

// Has the event loop end the run for a caught signal. Call once the
// application object exists.
void endRunOnCaughtSignals();

// Readable while a caught signal waits to end the run; -1 until
// catchTerminationSignals has run. A read that waits for input waits on it too.
int caughtSignalDescriptor();

// Ends the run for a caught signal that waits; true when there was one.
bool endRunForCaughtSignal();

// The process, given by its pidfd, that an end at once kills first.
void killAtImmediateEnd(int processDescriptor);
