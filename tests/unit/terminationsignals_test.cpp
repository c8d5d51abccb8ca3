// Termination signals outside the event loop: what reaches the end of the
// run, and what must not. Each case runs in a child process of its own,
// which the signal handlers and the end of the run may end.

#include "childprocess.h"
#include "scratchdirectory.h"

#include "common/output.h"
#include "common/terminationsignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ends the child: 0 when no caught signal waited, else through the end of
// the run, which, with no event loop running, ends at once with its status.
[[noreturn]] void endWithWaitingSignal()
{
    endRunForCaughtSignal();
    _exit(0);
}

TEST(TerminationSignalsDeathTest, CaughtSignalEndsTheRunWithTheShellsStatus)
{
    EXPECT_EXIT(
        {
            catchTerminationSignals();
            std::raise(SIGTERM);
            endWithWaitingSignal();
        },
        testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST(TerminationSignalsDeathTest, SecondSignalEndsAtOnceWithItsOwnStatus)
{
    EXPECT_EXIT(
        {
            catchTerminationSignals();
            std::raise(SIGTERM);
            std::raise(SIGHUP);
            _exit(0);
        },
        testing::ExitedWithCode(128 + SIGHUP), "");
}

// As under nohup, or for a background job of a shell.
TEST(TerminationSignalsDeathTest, SignalIgnoredFromTheStartStaysIgnored)
{
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            catchTerminationSignals();
            std::raise(SIGHUP);
            endWithWaitingSignal();
        },
        testing::ExitedWithCode(0), "");
}

// With standard input and output closed, a pipe made then would get their
// numbers, and output would be read back as caught signals; the program holds
// them first.
TEST(TerminationSignalsDeathTest, OutputWithClosedStandardStreamsIsNoSignal)
{
    EXPECT_EXIT(
        {
            ::close(STDIN_FILENO);
            ::close(STDOUT_FILENO);
            prepareStandardStreams();
            catchTerminationSignals();
            [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, "x", 1);
            endWithWaitingSignal();
        },
        testing::ExitedWithCode(0), "");
}

// Opening a FIFO waits for its other end: for an -o file or a command file
// that is one, the signal ends the wait and the run, instead of being taken
// for a file that cannot be opened.
TEST(TerminationSignalsDeathTest, SignalEndsAnOpenThatWaits)
{
    const ScratchDirectory scratch;
    const QByteArray fifo = scratch.filePath(QStringLiteral("fifo")).toLocal8Bit();
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    EXPECT_EXIT(
        {
            catchTerminationSignals();
            signalThisThreadSoon(SIGHUP);
            openUnlessSignalled(fifo.constData(), O_RDONLY);
            _exit(0);
        },
        testing::ExitedWithCode(128 + SIGHUP), "");
}

} // namespace
