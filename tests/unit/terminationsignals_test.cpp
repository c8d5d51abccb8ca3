// Termination signals outside the event loop: what reaches the end of the
// run, and what must not. Each case runs in a child process of its own,
// which the signal handlers and the end of the run may end.

#include "common/output.h"
#include "common/terminationsignals.h"

#include <gtest/gtest.h>

#include <csignal>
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

} // namespace
