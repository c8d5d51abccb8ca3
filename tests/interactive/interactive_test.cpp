// drav -i on a real X display, driven from outside as a user would drive it:
// lines typed into its window go to the server or run as client commands,
// and the window shows each kind of line in its own colour.

#include "binaries.h"
#include "eventually.h"
#include "inkrows.h"
#include "scratchdirectory.h"
#include "testserverprocess.h"
#include "xtools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <csignal>

#include <sys/stat.h>

using namespace e2e;
using namespace interactive;

namespace {

constexpr int windowTimeoutMs = 20000;
constexpr int replyTimeoutMs = 10000;
constexpr int repaintTimeoutMs = 10000;
constexpr int exitTimeoutMs = 10000;
constexpr int pollIntervalMs = 20;
// How soon the run must end once asked to while a long line is shown: it
// ends within about a second, and a loaded machine may take a few. A build
// checked by the sanitizers takes several times as long over the memory that
// such a line fills.
#ifdef DRAV_SANITIZED_BUILD
constexpr int promptEndMs = 20000;
#else
constexpr int promptEndMs = 5000;
#endif

// drav as a child of the test, on the X display, with its standard output
// collected as it comes. The destructor kills it if it is still running, so
// that a failed test leaves no drav behind.
class DravOnDisplay
{
public:
    explicit DravOnDisplay(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(dravBinary(), arguments);
        if (!process.waitForStarted())
            ADD_FAILURE() << "drav could not be started";
    }

    ~DravOnDisplay()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(-1);
    }

    DravOnDisplay(const DravOnDisplay&) = delete;
    DravOnDisplay& operator=(const DravOnDisplay&) = delete;

    qint64 processId() const { return process.processId(); }

    // Waits until the whole standard output so far is `expected`.
    bool waitForOutput(const std::string& expected)
    {
        QElapsedTimer clock;
        clock.start();
        while (collectOutput() != expected) {
            if (clock.elapsed() > replyTimeoutMs || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(pollIntervalMs);
        }
        return true;
    }

    // Waits until some output has come.
    bool waitForSomeOutput()
    {
        QElapsedTimer clock;
        clock.start();
        while (collectOutput().empty()) {
            if (clock.elapsed() > replyTimeoutMs || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(pollIntervalMs);
        }
        return true;
    }

    bool waitForExit(int timeoutMs = exitTimeoutMs)
    {
        return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    }

    int exitStatus() const { return process.exitCode(); }

    const std::string& collectOutput()
    {
        output += process.readAllStandardOutput().toStdString();
        return output;
    }

    std::string errorOutput() { return process.readAllStandardError().toStdString(); }

private:
    QProcess process;
    std::string output;
};

// The bytes the process has read so far, from its files and connections
// together; -1 when that cannot be told.
qint64 bytesReadBy(qint64 processId)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(processId));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Grabs the window until the line that was shown last, in `lastInk`, has been
// painted; the image of that moment.
QImage windowOnceShown(const QString& window, const QString& imageFile, Ink lastInk)
{
    QElapsedTimer clock;
    clock.start();
    QImage image;
    do {
        image = grabWindow(window, imageFile);
        if (!image.isNull() && !InkRows(image, lastInk).empty())
            break;
    } while (clock.elapsed() < repaintTimeoutMs);
    return image;
}

// Each test runs drav -i with a command file of its own against a test server
// of its own.
class InteractiveWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = missingPrerequisite();
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }

    // Starts drav on the commands, with the options before the file name,
    // and waits until it shows its window.
    testing::AssertionResult startDrav(const QByteArray& commands, const QStringList& options = {})
    {
        const QString file = directory.write("start.cmd", commands);
        const QStringList arguments = QStringList{"-i", "-p", server.portText()} + options + QStringList{file};
        drav = std::make_unique<DravOnDisplay>(arguments);
        window = waitForWindowOf(drav->processId(), windowTimeoutMs);
        if (window.isEmpty())
            return testing::AssertionFailure() << "drav showed no window; its messages: " << drav->errorOutput();
        return testing::AssertionSuccess();
    }

    // Starts drav on a command that makes the server send output lines for
    // ever, written to a file, and waits until they come.
    testing::AssertionResult startFlood()
    {
        const testing::AssertionResult started = startDrav("flood\n", {"-o", floodOutput()});
        if (!started)
            return started;
        QElapsedTimer clock;
        clock.start();
        while (QFileInfo(floodOutput()).size() == 0) {
            if (clock.elapsed() > replyTimeoutMs)
                return testing::AssertionFailure() << "no output came";
            QThread::msleep(pollIntervalMs);
        }
        return testing::AssertionSuccess();
    }

    // Types the line into the window and waits until the whole output so far
    // is `expected`.
    testing::AssertionResult typeAndAwait(const QString& line, const std::string& expected)
    {
        if (!typeLine(window, line))
            return testing::AssertionFailure() << "could not type " << line.toStdString();
        if (!drav->waitForOutput(expected))
            return testing::AssertionFailure() << "the output is " << drav->collectOutput();
        return testing::AssertionSuccess();
    }

    QString floodOutput() const { return directory.filePath("flood.txt"); }
    QString longLineOutput() const { return directory.filePath("long.txt"); }

    // Starts drav on a command whose reply is one line of `length`
    // characters, written to a file, and waits until drav has read it all:
    // from then on it shows the line.
    testing::AssertionResult startLongLine(qint64 length)
    {
        const QByteArray command = "long " + QByteArray::number(length) + "\n";
        const testing::AssertionResult started = startDrav(command, {"-o", longLineOutput()});
        if (!started)
            return started;
        if (!eventually([&] { return bytesReadBy(drav->processId()) >= length; }))
            return testing::AssertionFailure() << "drav did not read the line; it read "
                                               << bytesReadBy(drav->processId()) << " bytes";
        return testing::AssertionSuccess();
    }

    // Starts drav on the command, whose reply is the one output line `line`,
    // and checks that the window still works once it has been shown: a line
    // typed afterwards reaches the server, and "Close" ends the run.
    testing::AssertionResult windowWorksAfter(const std::string& command, const std::string& line)
    {
        const testing::AssertionResult started = startDrav(QByteArray::fromStdString(command + "\n"));
        if (!started)
            return started;
        if (!drav->waitForOutput(line + "\n"))
            return testing::AssertionFailure() << "the reply did not come";
        const testing::AssertionResult typed = typeAndAwait("echo typed after", line + "\ntyped after\n");
        if (!typed)
            return typed;
        // "Close" is the menu bar's only entry, at the window's top left corner.
        if (!clickAt(window, QPoint(20, 8), 1) || !drav->waitForExit())
            return testing::AssertionFailure() << "drav did not end after Close";
        if (drav->exitStatus() != 0)
            return testing::AssertionFailure() << "drav ended with " << drav->exitStatus();
        return testing::AssertionSuccess();
    }

    TestServerProcess server;
    const ScratchDirectory directory;
    std::unique_ptr<DravOnDisplay> drav;
    QString window;
};

TEST_F(InteractiveWindow, TypedLinesGoToTheServerOrRunAndTheViewShowsEachKindInItsColour)
{
    ASSERT_TRUE(startDrav("echo window ready\n"));
    // The file's command goes out on the greeting: the session is up.
    ASSERT_TRUE(drav->waitForOutput("window ready\n")) << drav->collectOutput();

    ASSERT_TRUE(typeAndAwait("echo typed server command", "window ready\ntyped server command\n"));
    ASSERT_TRUE(
        typeAndAwait("!print typed client command", "window ready\ntyped server command\ntyped client command\n"));

    // Top to bottom the view holds: the greeting and the file's command with
    // its reply; the typed server command in red, then as sent in blue, then
    // its reply in the default colour; the typed client command in red, then
    // as carried out in green.
    const QImage view = windowOnceShown(window, directory.filePath("window.png"), Ink::Green);
    ASSERT_FALSE(view.isNull()) << "the window could not be grabbed";
    const InkRows red(view, Ink::Red);
    const InkRows blue(view, Ink::Blue);
    const InkRows green(view, Ink::Green);
    const InkRows dark(view, Ink::Dark);
    const std::string rows = "red rows " + red.describe() + "; blue rows " + blue.describe() + "; green rows "
                             + green.describe() + "; dark rows " + dark.describe();
    ASSERT_FALSE(red.empty() || blue.empty() || green.empty()) << rows;
    EXPECT_LT(red.top(), blue.bottom()) << "a typed line is shown before it is sent; " << rows;
    EXPECT_LT(blue.bottom(), green.top()) << rows;
    EXPECT_TRUE(dark.anyBetween(blue.bottom(), green.top())) << "the server's reply; " << rows;
    EXPECT_TRUE(red.anyBetween(blue.bottom(), green.top())) << "the typed client command; " << rows;

    ASSERT_TRUE(typeLine(window, "!exit 3"));
    ASSERT_TRUE(drav->waitForExit()) << "drav did not end after !exit";
    EXPECT_EQ(drav->exitStatus(), 3);
    EXPECT_EQ(drav->collectOutput(), "window ready\ntyped server command\ntyped client command\n");
    EXPECT_EQ(server.receivedCommands(), (std::vector<std::string>{"echo window ready", "echo typed server command"}));
}

TEST_F(InteractiveWindow, ServerLineNamingAFifoLeavesTheWindowWorking)
{
    // Nothing ever writes to the FIFO: opening it to read would block for good.
    const QString fifo = directory.filePath("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::string line = "an image <img src=\"" + fifo.toStdString() + "\"> from the server";
    ASSERT_TRUE(startDrav(QByteArray::fromStdString("echo " + line + "\n")));
    ASSERT_TRUE(drav->waitForOutput(line + "\n")) << drav->collectOutput();

    ASSERT_TRUE(typeAndAwait("echo typed after", line + "\ntyped after\n"));
    EXPECT_EQ(server.receivedCommands(), (std::vector<std::string>{"echo " + line, "echo typed after"}));
}

TEST_F(InteractiveWindow, WheelOverTheInputLineSendsNothing)
{
    ASSERT_TRUE(startDrav("echo ready\n"));
    ASSERT_TRUE(drav->waitForOutput("ready\n")) << drav->collectOutput();
    ASSERT_TRUE(typeAndAwait("echo one", "ready\none\n"));
    ASSERT_TRUE(typeAndAwait("echo two", "ready\none\ntwo\n"));

    // The input line runs along the bottom of the window.
    const QSize size = windowSize(window);
    ASSERT_FALSE(size.isEmpty());
    const QPoint inputLine(size.width() / 2, size.height() - 20);
    for (int button : {4, 4, 5, 4, 5, 5})
        ASSERT_TRUE(clickAt(window, inputLine, button));

    // A line typed after the wheel turns comes next: they sent nothing.
    ASSERT_TRUE(typeAndAwait("echo three", "ready\none\ntwo\nthree\n"));
    EXPECT_EQ(server.receivedCommands(),
              (std::vector<std::string>{"echo ready", "echo one", "echo two", "echo three"}));
}

TEST_F(InteractiveWindow, ListKeysOverTheInputLineSendNothing)
{
    ASSERT_TRUE(startDrav("echo ready\n"));
    ASSERT_TRUE(drav->waitForOutput("ready\n")) << drav->collectOutput();
    ASSERT_TRUE(typeAndAwait("echo one", "ready\none\n"));
    ASSERT_TRUE(typeAndAwait("echo two", "ready\none\ntwo\n"));

    ASSERT_TRUE(pressKeys(window, {"Prior", "Next", "Prior", "ctrl+Up", "ctrl+Down", "Home", "End", "shift+Up",
                                   "alt+Up", "shift+Next"}));

    // A line typed after the keys comes next: they sent nothing.
    ASSERT_TRUE(typeAndAwait("echo three", "ready\none\ntwo\nthree\n"));
    EXPECT_EQ(server.receivedCommands(),
              (std::vector<std::string>{"echo ready", "echo one", "echo two", "echo three"}));
}

TEST_F(InteractiveWindow, TablesNestedDeepLeaveTheWindowWorking)
{
    std::string line;
    for (int i = 0; i < 30; ++i)
        line += "<table><tr><td>";
    line += "deep";
    EXPECT_TRUE(windowWorksAfter("echo " + line, line));
}

TEST_F(InteractiveWindow, BoldNestedDeepLeavesTheWindowWorking)
{
    std::string line;
    for (int i = 0; i < 100000; ++i)
        line += "<b>";
    EXPECT_TRUE(windowWorksAfter("echo " + line, line));
}

TEST_F(InteractiveWindow, MegabyteWithoutBlanksLeavesTheWindowWorking)
{
    const int length = 1000000;
    std::string line;
    for (int i = 0; i < length; ++i)
        line += static_cast<char>('0' + i % 10);
    EXPECT_TRUE(windowWorksAfter("long " + std::to_string(length), line));
}

TEST_F(InteractiveWindow, CloseEndsTheRunDuringEndlessOutput)
{
    ASSERT_TRUE(startFlood());

    // "Close" is the menu bar's only entry, at the window's top left corner.
    ASSERT_TRUE(clickAt(window, QPoint(20, 8), 1));

    ASSERT_TRUE(drav->waitForExit()) << "drav did not end after Close";
    EXPECT_EQ(drav->exitStatus(), 0);
}

// The view keeps only the end of a line this long, and shows only that: the
// run ends as promptly as after a short line, and the output keeps the whole
// line.
TEST_F(InteractiveWindow, CloseEndsTheRunAtOnceWhileAHundredMegabyteLineIsShown)
{
    const qint64 length = 100000000;
    ASSERT_TRUE(startLongLine(length));

    // "Close" is the menu bar's only entry, at the window's top left corner.
    ASSERT_TRUE(clickAt(window, QPoint(20, 8), 1));
    ASSERT_TRUE(drav->waitForExit(promptEndMs)) << "drav did not end soon after Close";

    EXPECT_EQ(drav->exitStatus(), 0);
    EXPECT_EQ(QFileInfo(longLineOutput()).size(), length + 1);
}

TEST_F(InteractiveWindow, SignalEndsTheRunAtOnceWhileAHundredMegabyteLineIsShown)
{
    const qint64 length = 100000000;
    ASSERT_TRUE(startLongLine(length));

    ASSERT_EQ(::kill(static_cast<pid_t>(drav->processId()), SIGTERM), 0);
    ASSERT_TRUE(drav->waitForExit(promptEndMs)) << "drav did not end soon after SIGTERM";

    EXPECT_EQ(drav->exitStatus(), 143);
}

TEST_F(InteractiveWindow, TypedLinesGoOutAndExitEndsTheRunDuringEndlessOutput)
{
    ASSERT_TRUE(startFlood());

    ASSERT_TRUE(typeLine(window, "echo typed during the flood"));
    ASSERT_TRUE(server.waitForCommands(2, replyTimeoutMs));
    EXPECT_EQ(server.receivedCommands(), (std::vector<std::string>{"flood", "echo typed during the flood"}));

    ASSERT_TRUE(typeLine(window, "!exit 5"));
    ASSERT_TRUE(drav->waitForExit()) << "drav did not end after !exit";
    EXPECT_EQ(drav->exitStatus(), 5);
}

// The server resets the connection once its reply has reached drav's system,
// long before the window has shown it all; the line typed then goes into the
// reset connection. Every line of the reply still reaches the output.
TEST_F(InteractiveWindow, LineTypedAfterAResetLosesNoLineThatCame)
{
    QByteArray command = "reset ";
    std::string reply;
    for (int i = 1; i <= 8000; ++i) {
        command += "line " + QByteArray::number(i) + "\\r\\n";
        reply += "line " + std::to_string(i) + "\n";
    }
    ASSERT_TRUE(startDrav(command + "\n"));
    ASSERT_TRUE(drav->waitForSomeOutput()) << "no output came";

    ASSERT_TRUE(typeLine(window, "echo typed after the reset"));
    ASSERT_TRUE(drav->waitForExit()) << "drav did not end after the reset";
    EXPECT_EQ(drav->exitStatus(), 2);
    const std::string output = drav->collectOutput();
    EXPECT_EQ(output.size(), reply.size());
    EXPECT_TRUE(output == reply) << "the output ends with " << output.substr(output.size() - std::min<size_t>(output.size(), 40));
    EXPECT_EQ(drav->errorOutput(), "error 2!\n");
}

} // namespace
