#pragma once

#include <QString>

// Finds and starts the Ruzo server program as a child process, on the port
// given with -p or else on one taken from the port file "useport".

// The port of a server when neither -p nor the port file names one.
constexpr int defaultServerPort = 9090;

// The first executable candidate built from RUZOPATH and KOLTA, else "ruzo".
QString findServerProgram();

// The positive number read from "useport" (which is then advanced), else
// defaultPort, else defaultServerPort.
int allocatePort(int defaultPort);

// Starts the server (the -L name when one was given, even an empty one;
// otherwise findServerProgram()) and keeps it in serverProcess; a failed
// start ends the run with status 7.
void launchServerProgram(const QString& programGivenWithL);
