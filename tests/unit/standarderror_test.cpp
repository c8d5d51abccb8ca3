// Messages on standard error: Qt's own warnings among them, and a standard
// error that nobody reads once a signal has come.

#include "casename.h"
#include "childprocess.h"
#include "standardstreams.h"

#include "common/settings.h"
#include "common/terminationsignals.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

TEST(ToolkitMessages, GoThroughTheMessageStreamAsQtWritesThem)
{
    CapturedStreams streams;
    const QLoggingCategory category("drav.test");

    sendToolkitMessagesToTheMessageStream();
    qWarning("plain %d", 1);
    qCWarning(category) << "in a category";
    qInstallMessageHandler(nullptr);

    EXPECT_EQ(streams.messages(), "plain 1\ndrav.test: in a category\n");
}

struct UnreadStandardErrorCase
{
    const char* name;
    // Sends the signal at once or a moment later, while the message waits.
    void (*signal)(int signalNumber);
};

void PrintTo(const UnreadStandardErrorCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class UnreadStandardErrorDeathTest : public testing::TestWithParam<UnreadStandardErrorCase>
{
};

void raiseAtOnce(int signalNumber)
{
    ::alarm(20);
    std::raise(signalNumber);
}

// Standard error is a full pipe that nobody reads. Once a signal has come, a
// message that would wait for room is dropped, and so is every later one,
// so that the program goes on to its end.
TEST_P(UnreadStandardErrorDeathTest, SignalLetsNoMessageWait)
{
    EXPECT_EXIT(
        {
            catchTerminationSignals();
            ::dup2(fullPipe(0), STDERR_FILENO);
            GetParam().signal(SIGTERM);
            writeMessage(QStringLiteral("waits for room\n"));
            writeMessage(QStringLiteral("after the signal\n"));
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Messages, UnreadStandardErrorDeathTest,
                         testing::Values(UnreadStandardErrorCase{"SignalBeforeTheMessage", raiseAtOnce},
                                         UnreadStandardErrorCase{"SignalWhileTheMessageWaits", signalThisThreadSoon}),
                         CaseName());

} // namespace
