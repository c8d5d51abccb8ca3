/*
 * Returns the paths of the built programs, fixed at build time by compile definitions.
 */
#include "binaries.h"

namespace e2e {

QString dravBinary()
{
    return QStringLiteral(DRAV_BINARY);
}

QString testServerBinary()
{
    return QStringLiteral(RUZO_TEST_SERVER_BINARY);
}

QString execBytesBinary()
{
    return QStringLiteral(EXEC_BYTES_BINARY);
}

} // namespace e2e
