#pragma once

#include <QString>

namespace e2e {

// The programs under test, as built by this build tree.
QString dravBinary();
QString testServerBinary();
// Runs a program with byte arguments, each given hex-encoded.
QString execBytesBinary();

} // namespace e2e
