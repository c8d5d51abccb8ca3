#include "common/output.h"

#include "common/endofrun.h"
#include "common/localeencoding.h"
#include "common/settings.h"
#include "common/terminationsignals.h"
#include "common/writeunlesssignalled.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Text that is not flushed (listings) is held back up to this size.
constexpr qsizetype holdBackLimit = 64 * 1024;

bool isAscii(QLatin1StringView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uchar>(c) < 0x80; });
}

void appendAsUtf8(QByteArray& bytes, QLatin1StringView text)
{
    for (const char c : text) {
        const auto code = static_cast<uchar>(c);
        if (code < 0x80) {
            bytes.append(static_cast<char>(code));
        } else {
            bytes.append(static_cast<char>(0xC0 | (code >> 6)));
            bytes.append(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
}

class OutputChannel
{
public:
    void write(const QString& text, bool flush)
    {
        if (state != State::Writing)
            return;
        pending += encoding == QStringConverter::Utf8 ? text.toUtf8() : text.toLatin1();
        if (flush || pending.size() >= holdBackLimit)
            this->flush();
    }

    void writeLine(QLatin1StringView line)
    {
        if (state != State::Writing)
            return;
        if (pending.isEmpty() && (encoding == QStringConverter::Latin1 || isAscii(line))) {
            // The line goes out from where it lies, without a copy.
            iovec pieces[] = {{const_cast<char*>(line.data()), static_cast<size_t>(line.size())},
                              {const_cast<char*>("\n"), 1}};
            writeAll(pieces, 2);
            return;
        }
        if (encoding == QStringConverter::Utf8)
            appendAsUtf8(pending, line);
        else
            pending.append(line.data(), line.size());
        pending.append('\n');
        flush();
    }

    void flush()
    {
        if (state != State::Writing || pending.isEmpty())
            return;
        iovec piece{pending.data(), static_cast<size_t>(pending.size())};
        writeAll(&piece, 1);
        // A long listing or line does not keep its memory for the rest of the run.
        if (pending.capacity() > holdBackLimit)
            pending = QByteArray();
        else
            pending.resize(0);
    }

    void moveTo(int newDescriptor, const QString& newName, bool owned)
    {
        flush();
        if (ownsDescriptor)
            ::close(descriptor);
        descriptor = newDescriptor;
        name = newName;
        ownsDescriptor = owned;
        state = State::Writing;
        pending.resize(0);
    }

    bool hasFailed() const { return state == State::Failed; }
    void setEncoding(QStringConverter::Encoding newEncoding) { encoding = newEncoding; }

private:
    void writeAll(iovec* pieces, int count)
    {
        switch (writeUnlessSignalled(descriptor, pieces, count)) {
        case WriteOutcome::Written:
            return;
        case WriteOutcome::GivenUpForSignal:
            giveUpForSignal();
            return;
        case WriteOutcome::Failed:
            fail(errno);
            return;
        }
    }

    // The text that is not out yet is dropped, and nothing more is written:
    // the output has no room, and the lines after it would only wait for the
    // next tick. No message: the signal, not the output, ends the run.
    void giveUpForSignal()
    {
        state = State::GivenUp;
        pending = QByteArray();
        endRunForCaughtSignal();
    }

    void fail(int error)
    {
        state = State::Failed;
        pending = QByteArray();
        writeMessage(clientTr("Cannot write to %1: %2!\n")
                         .arg(name.isNull() ? clientTr("standard output") : name,
                              fromLocaleBytes(QByteArray(std::strerror(error)))));
        terminateSession(outputFailureStatus);
    }

    int descriptor = STDOUT_FILENO;
    bool ownsDescriptor = false;
    // Null for standard output.
    QString name;
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    // Encoded text not yet written.
    QByteArray pending;
    // Once the output has failed or been given up, what is written is dropped.
    enum class State { Writing, Failed, GivenUp };
    State state = State::Writing;
};

OutputChannel channel;

// Makes the write that raised the signal fail with its error instead.
extern "C" void turnSignalIntoWriteError(int) {}

// Opened the other way round, so that it fails as a closed one would.
void holdIfClosed(int descriptor, int flags)
{
    if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF)
        return;
    const int placeholder = ::open("/dev/null", flags);
    if (placeholder >= 0 && placeholder != descriptor) {
        ::dup2(placeholder, descriptor);
        ::close(placeholder);
    }
}

} // namespace

void prepareStandardStreams()
{
    holdIfClosed(STDIN_FILENO, O_WRONLY);
    holdIfClosed(STDOUT_FILENO, O_RDONLY);
    holdIfClosed(STDERR_FILENO, O_RDONLY);
    // A reader that went away (SIGPIPE) and a file-size limit (SIGXFSZ) make
    // the write fail (EPIPE, EFBIG) rather than kill drav, so that the
    // failure is reported and a launched server stopped. A handler rather
    // than SIG_IGN: a launched server inherits an ignored signal, but not a
    // handler, and keeps its default.
    struct sigaction action = {};
    action.sa_handler = turnSignalIntoWriteError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

void writeOutput(const QString& text, bool flush)
{
    channel.write(text, flush);
}

void writeOutputLine(QLatin1StringView line)
{
    channel.writeLine(line);
}

void flushOutput()
{
    channel.flush();
}

bool outputFailed()
{
    return channel.hasFailed();
}

void setOutputEncoding(QStringConverter::Encoding encoding)
{
    channel.setEncoding(encoding);
}

bool openOutputFile(const QString& name)
{
    const int descriptor = openUnlessSignalled(toLocaleBytes(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    channel.moveTo(descriptor, name, true);
    return true;
}

void useOutputDescriptor(int descriptor, const QString& name)
{
    channel.moveTo(descriptor, name, false);
}

void useStandardOutput()
{
    channel.moveTo(STDOUT_FILENO, QString(), false);
}
