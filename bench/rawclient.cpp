// rawclient: the floor that drav's whole runs are measured against. A plain
// blocking client with no toolkit, no event loop and no text conversion,
// speaking the same protocol to the same server on loopback.
//
//   rawclient <port> lockstep <count>
//       reads the greeting, then sends "ping 1" .. "ping <count>" one at a
//       time, each only after the status line that answers the one before
//   rawclient <port> read <command> [<outputfile>]
//       reads the greeting, sends the command and reads its reply up to the
//       status line; with an output file, writes each output line there with
//       a write() of its own, ended by "\n" as drav writes it
//
// Prints the number of output lines received; exits with 1 on any failure.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "rawclient: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fail("connect");
    return fd;
}

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write");
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// Splits what the socket delivers into lines ended by CR LF, in one buffer
// that grows only when a single line outgrows it.
class LineReader
{
public:
    explicit LineReader(int fd) : fd(fd), buffer(1 << 16) {}

    // Reads up to the next status line. Each output line before it goes to
    // outputFd (when not negative) with its CR LF turned into "\n".
    long readReply(int outputFd)
    {
        long outputLines = 0;
        for (;;) {
            char* lineEnd = static_cast<char*>(std::memchr(buffer.data() + start, '\n', end - start));
            if (!lineEnd) {
                fill();
                continue;
            }
            char* line = buffer.data() + start;
            const size_t length = static_cast<size_t>(lineEnd - line) + 1;
            start += length;
            if (isStatusLine(line, length))
                return outputLines;
            ++outputLines;
            if (outputFd >= 0) {
                // The line loses its last two characters, the CR LF, and
                // gets "\n" in their place.
                lineEnd[-1] = '\n';
                writeAll(outputFd, line, length - 1);
            }
        }
    }

private:
    static bool isStatusLine(const char* line, size_t length)
    {
        return length == 4 && (std::memcmp(line, "OK\r\n", 4) == 0 || std::memcmp(line, "KO\r\n", 4) == 0);
    }

    void fill()
    {
        if (start > 0) {
            std::memmove(buffer.data(), buffer.data() + start, end - start);
            end -= start;
            start = 0;
        }
        if (end == buffer.size())
            buffer.resize(buffer.size() * 2);
        ssize_t received;
        do
            received = read(fd, buffer.data() + end, buffer.size() - end);
        while (received < 0 && errno == EINTR);
        if (received < 0)
            fail("read");
        if (received == 0) {
            std::fprintf(stderr, "rawclient: the server closed the connection\n");
            std::exit(1);
        }
        end += static_cast<size_t>(received);
    }

    int fd;
    std::vector<char> buffer;
    size_t start = 0;
    size_t end = 0;
};

long lockStep(int fd, LineReader& reader, long count)
{
    long outputLines = 0;
    char command[64];
    for (long i = 1; i <= count; ++i) {
        const int length = std::snprintf(command, sizeof command, "ping %ld\r\n", i);
        writeAll(fd, command, static_cast<size_t>(length));
        outputLines += reader.readReply(-1);
    }
    return outputLines;
}

long readOneReply(int fd, LineReader& reader, const std::string& command, const char* outputFile)
{
    int outputFd = -1;
    if (outputFile) {
        outputFd = open(outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outputFd < 0)
            fail(outputFile);
    }
    const std::string line = command + "\r\n";
    writeAll(fd, line.data(), line.size());
    const long outputLines = reader.readReply(outputFd);
    if (outputFd >= 0 && close(outputFd) != 0)
        fail(outputFile);
    return outputLines;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: rawclient <port> lockstep <count>\n"
                 "       rawclient <port> read <command> [<outputfile>]\n");
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        usage();
    const int fd = connectTo(std::atoi(argv[1]));
    LineReader reader(fd);
    reader.readReply(-1); // the greeting
    const std::string mode = argv[2];
    long outputLines;
    if (mode == "lockstep" && argc == 4)
        outputLines = lockStep(fd, reader, std::atol(argv[3]));
    else if (mode == "read" && argc <= 5)
        outputLines = readOneReply(fd, reader, argv[3], argc == 5 ? argv[4] : nullptr);
    else
        usage();
    close(fd);
    std::printf("%ld\n", outputLines);
    return 0;
}
