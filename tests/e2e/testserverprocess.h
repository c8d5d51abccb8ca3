#pragma once

#include "scratchdirectory.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace e2e {

// The test server as a child of the test, listening on a free port of the
// loopback address. The destructor kills and reaps it, so that no test ever
// leaves a server behind; it also dies with the test process.
//
// The options are the server's own (see tests/server/main.cpp), for example
// {"--greeting", "KO"} or {"--close-at-once"}.
class TestServerProcess
{
public:
    explicit TestServerProcess(const QStringList& options = {});
    ~TestServerProcess();
    TestServerProcess(const TestServerProcess&) = delete;
    TestServerProcess& operator=(const TestServerProcess&) = delete;

    quint16 port() const;
    QString portText() const;

    // The command lines received so far on all connections, in order of
    // arrival, each without its line end.
    std::vector<std::string> receivedCommands() const;
    // Every byte received so far, line ends included.
    std::string receivedBytes() const;
    // Waits up to the timeout until at least `count` command lines have come.
    bool waitForCommands(std::size_t count, int timeoutMs = 10000) const;
    bool isRunning() const;

private:
    bool waitUntilListening();

    ScratchDirectory files;
    QProcess process;
    quint16 listeningPort = 0;
};

// A port of the loopback address on which nothing listens (at least right
// after the call).
quint16 unusedPort();

// An environment setting ("NAME=value", for DravRun::environment) that hands
// these options to every test server that such a drav run launches (-l, -L).
// The words must not hold double quotes.
QString serverOptionsSetting(const QStringList& options);

} // namespace e2e
