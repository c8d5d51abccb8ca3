/*
 * Sets each run-wide setting that the command line can change back to its program-start value.
 */
#include "runsettings.h"

#include "common/settings.h"

void resetRunSettings()
{
    debugLevel = 0;
    verbose = false;
    interactive = false;
    echoCommands = true;
    stopOnError = true;
    quitWhenDone = false;
    launchServer = false;
    serverPort = 0;
    serverHost = QStringLiteral("localhost");
}
