#pragma once

#include <QString>

namespace e2e {

// The programs under test, as built by this build tree.
QString dravBinary();
QString testServerBinary();

} // namespace e2e
