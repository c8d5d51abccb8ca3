// The output: the bytes of each encoding, text held back until a flush, the
// name of the -o file on disk, and writes that fail.

#include "casename.h"
#include "childprocess.h"
#include "scratchdirectory.h"

#include "common/endofrun.h"
#include "common/output.h"
#include "common/settings.h"
#include "common/terminationsignals.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The output goes to a scratch file whose bytes the test reads back.
class OutputTest : public testing::Test
{
protected:
    OutputTest()
    {
        file.open();
        useOutputDescriptor(file.handle(), file.fileName());
    }
    ~OutputTest() override
    {
        useStandardOutput();
        setOutputEncoding(QStringConverter::Utf8);
    }

    static QByteArray contentOf(const QString& fileName)
    {
        QFile written(fileName);
        written.open(QIODevice::ReadOnly);
        return written.readAll();
    }
    QByteArray written() const { return contentOf(file.fileName()); }

    QTemporaryFile file;
};

struct EncodingCase
{
    const char* name;
    QStringConverter::Encoding encoding;
    QByteArray bytes;
};

void PrintTo(const EncodingCase& encoding, std::ostream* stream)
{
    *stream << encoding.name;
}

class OutputEncoding : public OutputTest, public testing::WithParamInterface<EncodingCase>
{
};

// A server line is Latin-1; text is whatever it is. Latin-1 has no euro sign.
TEST_P(OutputEncoding, EncodesTextAndServerLinesAlike)
{
    setOutputEncoding(GetParam().encoding);

    writeOutput(QStringLiteral("caf\u00e9 \u20ac\n"), true);
    writeOutputLine(QLatin1StringView("caf\xe9"));
    writeOutputLine(QLatin1StringView("plain"));

    EXPECT_EQ(written(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Output, OutputEncoding,
                         testing::Values(EncodingCase{"Latin1", QStringConverter::Latin1, "caf\xe9 ?\ncaf\xe9\nplain\n"},
                                         EncodingCase{"Utf8", QStringConverter::Utf8,
                                                      "caf\xc3\xa9 \xe2\x82\xac\ncaf\xc3\xa9\nplain\n"}),
                         CaseName());

TEST_F(OutputTest, TextHeldBackGoesOutWithTheNextFlushInItsPlace)
{
    writeOutput(QStringLiteral("listing\n"), false);
    EXPECT_EQ(written(), "");

    writeOutputLine(QLatin1StringView("line"));
    writeOutput(QStringLiteral("more\n"), false);
    flushOutput();

    EXPECT_EQ(written(), "listing\nline\nmore\n");
}

// The locale's encoding in LC_CTYPE for the length of a test.
class CharacterTypeLocale
{
public:
    explicit CharacterTypeLocale(const char* locale)
        : previous(std::setlocale(LC_CTYPE, nullptr))
    {
        std::setlocale(LC_CTYPE, locale);
    }
    ~CharacterTypeLocale() { std::setlocale(LC_CTYPE, previous.c_str()); }

private:
    const std::string previous;
};

struct FileNameCase
{
    const char* name;
    const char* locale;
    const char* nameOnDisk;
};

void PrintTo(const FileNameCase& fileName, std::ostream* stream)
{
    *stream << fileName.name;
}

class OutputFileName : public OutputTest, public testing::WithParamInterface<FileNameCase>
{
};

TEST_P(OutputFileName, IsTheLocaleBytesOfTheNameWithTheUsualMode)
{
    const ScratchDirectory scratch{ScratchDirectory::Use::AsCurrentDirectory};
    const CharacterTypeLocale locale(GetParam().locale);
    const mode_t previousMask = ::umask(027);
    const bool opened = openOutputFile(QStringLiteral("out\u00e9.txt"));
    ::umask(previousMask);
    ASSERT_TRUE(opened);

    writeOutput(QStringLiteral("text"), true);

    struct stat status = {};
    ASSERT_EQ(::stat(GetParam().nameOnDisk, &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(status.st_size, 4);
    // The scratch directory cannot name a file whose name is not UTF-8.
    ::unlink(GetParam().nameOnDisk);
}

INSTANTIATE_TEST_SUITE_P(Output, OutputFileName,
                         testing::Values(FileNameCase{"CLocale", "C", "out\xe9.txt"},
                                         FileNameCase{"Utf8Locale", "C.UTF-8", "out\xc3\xa9.txt"}),
                         CaseName());

// Writes that fail end the run, so each runs in a child process.
using OutputDeathTest = OutputTest;

void useFullDevice()
{
    std::setlocale(LC_MESSAGES, "C");
    useOutputDescriptor(::open("/dev/full", O_WRONLY), QStringLiteral("full"));
}

// Runs the step from an event loop and gives the status that the loop ends with.
int statusOfEventLoopRunning(const std::function<void()>& step)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, step);
    return loop.exec();
}

TEST_F(OutputDeathTest, FailedWriteBeforeTheEventLoopEndsTheProgramWithStatusEight)
{
    EXPECT_EXIT(
        {
            useFullDevice();
            writeOutput(QStringLiteral("lost\n"), true);
            reportAndExit(QStringLiteral("went on"), 0);
        },
        testing::ExitedWithCode(8), "^Cannot write to full: No space left on device!\n$");
}

// Inside the event loop the run ends once control is back in the loop; what
// is written meanwhile is dropped without another message.
TEST_F(OutputDeathTest, FailureIsReportedOnceAndEndsTheLoopWithStatusEight)
{
    EXPECT_EXIT(
        {
            useFullDevice();
            const int status = statusOfEventLoopRunning([] {
                writeOutputLine(QLatin1StringView("a"));
                writeOutputLine(QLatin1StringView("b"));
                writeOutput(QStringLiteral("c"), true);
            });
            reportAndExit(QStringLiteral("status %1").arg(status), 0);
        },
        testing::ExitedWithCode(0), "^Cannot write to full: No space left on device!\nstatus 8$");
}

// The run was ending well when the last flush found that the held-back text
// could not be written.
TEST_F(OutputDeathTest, FailureFoundByTheLastFlushTurnsSuccessIntoStatusEight)
{
    EXPECT_EXIT(
        {
            useFullDevice();
            const int status = statusOfEventLoopRunning([] {
                writeOutput(QStringLiteral("listing\n"), false);
                terminateSession(0);
            });
            reportAndExit(QStringLiteral("status %1").arg(statusAfterFlushing(status)), 0);
        },
        testing::ExitedWithCode(0), "^Cannot write to full: No space left on device!\nstatus 8$");
}

struct UnreadPipeCase
{
    const char* name;
    int flags;
    bool insideTheEventLoop;
    void (*signalSoon)(int signalNumber);
};

void PrintTo(const UnreadPipeCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class UnreadPipeDeathTest : public OutputTest, public testing::WithParamInterface<UnreadPipeCase>
{
};

// The signal ends the wait for room; the output is given up without a
// message, and neither the text after it nor the end's last flush waits
// again, which the pipe, still full, would make them do. A signal whose
// handler runs on another thread leaves the write waiting, as one that comes
// just before the write does: the write must end all the same.
TEST_P(UnreadPipeDeathTest, TerminationSignalEndsAWriteThatWaitsForRoom)
{
    const UnreadPipeCase& c = GetParam();
    EXPECT_EXIT(
        {
            catchTerminationSignals();
            useOutputDescriptor(fullPipe(c.flags), QStringLiteral("pipe"));
            c.signalSoon(SIGTERM);
            const auto writeUntilTheEnd = [] {
                writeOutputLine(QLatin1StringView("waits for room"));
                writeOutput(QStringLiteral("held back\n"), false);
                writeOutputLine(QLatin1StringView("after the signal"));
            };
            int status = 0;
            if (c.insideTheEventLoop)
                status = statusOfEventLoopRunning(writeUntilTheEnd);
            else
                writeUntilTheEnd();
            reportAndExit(QString(), statusAfterFlushing(status));
        },
        testing::ExitedWithCode(128 + SIGTERM), "^$");
}

// The event loop has taken the signal and the run is ending; the lines that
// the end still writes find the pipe full and are dropped rather than wait.
TEST_F(OutputDeathTest, WriteAfterATakenSignalDoesNotWaitForRoom)
{
    EXPECT_EXIT(
        {
            ::alarm(20);
            catchTerminationSignals();
            const int status = statusOfEventLoopRunning([] {
                useOutputDescriptor(fullPipe(0), QStringLiteral("pipe"));
                ::raise(SIGTERM);
                endRunForCaughtSignal();
                writeOutputLine(QLatin1StringView("written at the end"));
            });
            reportAndExit(QString(), statusAfterFlushing(status));
        },
        testing::ExitedWithCode(128 + SIGTERM), "^$");
}

INSTANTIATE_TEST_SUITE_P(
    Output, UnreadPipeDeathTest,
    testing::Values(UnreadPipeCase{"BlockingBeforeTheEventLoop", 0, false, signalThisThreadSoon},
                    UnreadPipeCase{"BlockingInsideTheEventLoop", 0, true, signalThisThreadSoon},
                    UnreadPipeCase{"NonBlockingInsideTheEventLoop", O_NONBLOCK, true, signalThisThreadSoon},
                    UnreadPipeCase{"SignalHandledOnAnotherThread", 0, true, signalAnotherThreadSoon}),
    CaseName());

// After a signal the output still takes every line that it can take without
// waiting, whether or not the event loop has taken the signal yet: a regular
// file all of them.
TEST_F(OutputDeathTest, RegularFileTakesEveryLineAfterASignal)
{
    EXPECT_EXIT(
        {
            catchTerminationSignals();
            const int status = statusOfEventLoopRunning([] {
                ::raise(SIGTERM);
                writeOutputLine(QLatin1StringView("before the loop takes the signal"));
                endRunForCaughtSignal();
                writeOutputLine(QLatin1StringView("after"));
                writeOutput(QStringLiteral("held back\n"), false);
            });
            const int endStatus = statusAfterFlushing(status);
            reportAndExit(QString::fromUtf8(written()), endStatus);
        },
        testing::ExitedWithCode(128 + SIGTERM), "^before the loop takes the signal\nafter\nheld back\n$");
}

// In a child that a hang ends after 20 s: catches the termination signals
// and sends the output into a new pipe, whose read end is returned.
int caughtSignalsAndAPipeAsTheOutput()
{
    ::alarm(20);
    catchTerminationSignals();
    int ends[2];
    if (::pipe(ends) != 0)
        _exit(99);
    useOutputDescriptor(ends[1], QStringLiteral("pipe"));
    return ends[0];
}

// Everything a pipe can hold without a reader.
QByteArray unreadBytes(int readEnd)
{
    ::fcntl(readEnd, F_SETFL, O_NONBLOCK);
    QByteArray bytes;
    char chunk[4096];
    for (ssize_t count; (count = ::read(readEnd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, count);
    return bytes;
}

// A pipe takes what it has room for: a line larger than the room left is cut
// where the pipe is full, the write does not wait for a reader, and nothing
// after it is written.
TEST_F(OutputDeathTest, PipeTakesWhatItHasRoomForAfterASignal)
{
    EXPECT_EXIT(
        {
            const int readEnd = caughtSignalsAndAPipeAsTheOutput();
            const int status = statusOfEventLoopRunning([] {
                static const QByteArray largerThanThePipe(1024 * 1024, 'x');
                ::raise(SIGTERM);
                writeOutputLine(QLatin1StringView("fits"));
                writeOutputLine(QLatin1StringView(largerThanThePipe));
                writeOutputLine(QLatin1StringView("after the pipe is full"));
            });
            const int endStatus = statusAfterFlushing(status);
            const QByteArray unread = unreadBytes(readEnd);
            const QString lineAfter = unread.contains("after") ? QStringLiteral(", the line after") : QString();
            reportAndExit(QString::fromLatin1(unread.left(6)) + lineAfter, endStatus);
        },
        testing::ExitedWithCode(128 + SIGTERM), "^fits\nx$");
}

// A reader that keeps taking bytes, though too slowly for the output, holds
// up the end no longer than one that takes none: the write that has to wait
// is given up. This one would take half a minute to read the line that the
// end writes.
TEST_F(OutputDeathTest, SlowReaderHoldsUpNoWriteAfterASignal)
{
    EXPECT_EXIT(
        {
            std::thread([readEnd = caughtSignalsAndAPipeAsTheOutput()] {
                char page[4096];
                while (::read(readEnd, page, sizeof page) > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }).detach();
            const int status = statusOfEventLoopRunning([] {
                static const QByteArray muchLargerThanThePipe(32 * 1024 * 1024, 'x');
                ::raise(SIGTERM);
                endRunForCaughtSignal();
                writeOutputLine(QLatin1StringView(muchLargerThanThePipe));
            });
            reportAndExit(QString(), statusAfterFlushing(status));
        },
        testing::ExitedWithCode(128 + SIGTERM), "^$");
}

} // namespace
