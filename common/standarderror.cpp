/*
 * Gives the message stream an unbuffered, write-only device on standard error whose writes pass
 * through writeUnlessSignalled, one system-call path per write.
 */
#include "common/standarderror.h"

#include "common/writeunlesssignalled.h"

#include <unistd.h>

namespace {

class StandardError : public QIODevice
{
public:
    StandardError() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        if (writable) {
            iovec piece{const_cast<char*>(data), static_cast<size_t>(size)};
            writable = writeUnlessSignalled(STDERR_FILENO, &piece, 1) == WriteOutcome::Written;
        }
        // Reports every byte as taken, even when dropped, so the stream never sees an error.
        return size;
    }

private:
    bool writable = true;
};

} // namespace

QIODevice* standardErrorDevice()
{
    static StandardError device;
    return &device;
}
