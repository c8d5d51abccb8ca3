#pragma once

// The one way a run ends. Every requested end passes through
// terminateSession; the first status requested is the one the run ends with.

#include <QString>

#include <functional>

extern bool exitPending;
extern int exitStatus;

// Without a server process: stops the event loop with the status, or, before
// the loop runs, ends the program at once. With one: asks the server to end,
// kills it after 5 s and ends the program once it has gone (7 s at the latest).
void terminateSession(int status);

// Holds two descriptors that the end of the run gives back, so that it never
// runs out of them. Call once the standard streams are in place.
void reserveDescriptorsForTheEnd();

// True once an end of the run has been requested: work that could go on for
// ever (a flood of server output) stops and hands control back. Safe to call
// from a signal handler.
bool endRequested();

// Writes the message and a line end to the message stream, then ends the run.
void errorExit(const QString& message, int status);

// Ends the program with the saved status when an end is pending; run when the
// server process has exited and by the last timer of the end of the run.
void exitIfPending();

// Flushes every stream, so that nothing written is lost when the process ends.
void flushStreams();

// Work that the end of the run does once, before its last flush, on every
// path but an end at once by a second signal: the session writes the reply
// lines it has received and not yet handled.
void setWorkBeforeTheEnd(std::function<void()> work);

// Does the work before the end, flushes every stream and gives the status the
// program ends with: a run whose output could not be written (perhaps only by
// this last flush) does not end as a success.
int statusAfterFlushing(int status);
