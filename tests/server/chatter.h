#pragma once

#include <QtGlobal>

// Writes that many bytes to standard output and as many to standard error,
// blocking: a parent that does not drain the server's pipes makes the server
// hang here, which is what a test of that parent must be able to see.
void chatter(qint64 bytes);
