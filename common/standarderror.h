#pragma once

// Standard error as the device under the message stream. Its writes go
// straight to the descriptor, under the same rule as the output's: once a
// termination signal has been caught, a message goes out only as far as it
// can without waiting, so that a standard error that nobody reads cannot hold
// up the end of the run. A message that cannot be written is dropped without
// a word, and so is every later one: there is nowhere to say why.

#include <QIODevice>

// The one device, open for writing from the start.
QIODevice* standardErrorDevice();
