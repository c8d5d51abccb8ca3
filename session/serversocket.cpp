#include "session/serversocket.h"

#include <QHostInfo>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket address of an IPv4 or IPv6 address and a port, and its length;
// 0 for any other kind of address.
socklen_t socketAddress(const QHostAddress& address, quint16 port, sockaddr_storage& storage)
{
    std::memset(&storage, 0, sizeof storage);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(storage);
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(port);
        ipv4.sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof ipv4;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(storage);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&ipv6.sin6_addr, bytes.c, sizeof bytes.c);
        const QString scope = address.scopeId();
        bool numeric = false;
        ipv6.sin6_scope_id = scope.toUInt(&numeric);
        if (!scope.isEmpty() && !numeric)
            ipv6.sin6_scope_id = ::if_nametoindex(scope.toLatin1().constData());
        return sizeof ipv6;
    }
    return 0;
}

} // namespace

ServerSocket::ServerSocket(QObject* parent)
    : QObject(parent)
    , readable(QSocketNotifier::Read)
    , writable(QSocketNotifier::Write)
{
    readable.setEnabled(false);
    writable.setEnabled(false);
    connect(&readable, &QSocketNotifier::activated, this, &ServerSocket::waitingToBeRead);
    connect(&writable, &QSocketNotifier::activated, this, [this] {
        if (state == State::Connecting)
            finishAttempt();
        else
            sendUnsent();
    });
}

ServerSocket::~ServerSocket()
{
    closeDescriptor();
}

void ServerSocket::connectToHost(const QString& host, quint16 port)
{
    closeDescriptor();
    state = State::Connecting;
    this->port = port;
    QHostAddress address;
    if (address.setAddress(host))
        QMetaObject::invokeMethod(this, [this, address] { startConnecting({address}); }, Qt::QueuedConnection);
    else
        QHostInfo::lookupHost(host, this, &ServerSocket::lookedUp);
}

void ServerSocket::lookedUp(const QHostInfo& info)
{
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        state = State::Idle;
        emit attemptFailed(true);
        return;
    }
    startConnecting(info.addresses());
}

void ServerSocket::startConnecting(const QList<QHostAddress>& addresses)
{
    untriedAddresses = addresses;
    emit hostFound();
    tryNextAddress();
}

// Whatever keeps an address from taking the connection (refused, no route,
// no IPv6 on this machine) moves on to the next one.
void ServerSocket::tryNextAddress()
{
    while (!untriedAddresses.isEmpty()) {
        if (startAttempt(untriedAddresses.takeFirst()))
            return;
        closeDescriptor();
    }
    state = State::Idle;
    emit attemptFailed(false);
}

// True while the attempt goes on, or once it has succeeded.
bool ServerSocket::startAttempt(const QHostAddress& address)
{
    sockaddr_storage storage;
    const socklen_t length = socketAddress(address, port, storage);
    if (length == 0)
        return false;
    descriptor = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
        open();
        return true;
    }
    if (errno != EINPROGRESS)
        return false;
    writable.setSocket(descriptor);
    writable.setEnabled(true);
    return true;
}

// The attempt's outcome is the socket's pending error. A connection that the
// server took and then reset (ECONNRESET), or closed and then reset (EPIPE),
// before drav saw it open is open all the same: it ends after the bytes that
// came before, the first in a failure, the second in order.
void ServerSocket::finishAttempt()
{
    writable.setEnabled(false);
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error != 0 && error != ECONNRESET && error != EPIPE) {
        closeDescriptor();
        tryNextAddress();
        return;
    }
    resetSeen = error == ECONNRESET;
    open();
}

void ServerSocket::open()
{
    state = State::Open;
    untriedAddresses.clear();
    readable.setSocket(descriptor);
    writable.setSocket(descriptor);
    emit connected();
    readable.setEnabled(true);
}

// A level-triggered notifier would fire again and again until the bytes are
// read; a reader that is busy reads them later.
void ServerSocket::waitingToBeRead()
{
    readable.setEnabled(false);
    emit readyRead();
}

// Once the server has closed its end in order, a read gives the end of the
// connection before any reset that follows it; a reset alone is an error.
// The descriptor does not block: a plain read, counted among the bytes the
// process has read, as for any other input.
void ServerSocket::read(QByteArray& buffer, qint64 maxBytes)
{
    if (state != State::Open || maxBytes <= 0)
        return;
    const qsizetype oldSize = buffer.size();
    buffer.resize(oldSize + maxBytes);
    ssize_t received;
    do
        received = ::read(descriptor, buffer.data() + oldSize, static_cast<size_t>(maxBytes));
    while (received < 0 && errno == EINTR);
    const int error = errno;
    buffer.resize(oldSize + qMax<ssize_t>(received, 0));
    if (received > 0 || (received < 0 && (error == EAGAIN || error == EWOULDBLOCK)))
        readable.setEnabled(true);
    else
        end(received < 0 || resetSeen);
}

void ServerSocket::readWaiting(QByteArray& buffer)
{
    int waiting = 0;
    if (state == State::Open && ::ioctl(descriptor, FIONREAD, &waiting) == 0)
        read(buffer, waiting);
}

void ServerSocket::awaitBytes()
{
    if (state == State::Open)
        readable.setEnabled(true);
}

void ServerSocket::write(const QByteArray& bytes)
{
    if (state != State::Open || sendingFailed)
        return;
    unsent += bytes;
    if (unsent.size() == bytes.size())
        sendUnsent();
}

// MSG_NOSIGNAL: a closed connection is an error to note, not a SIGPIPE.
void ServerSocket::sendUnsent()
{
    while (!unsent.isEmpty()) {
        const ssize_t sent = ::send(descriptor, unsent.constData(), static_cast<size_t>(unsent.size()),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            unsent.remove(0, sent);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            writable.setEnabled(true);
            return;
        } else if (errno != EINTR) {
            noteFailedSend(errno);
            return;
        }
    }
    writable.setEnabled(false);
}

// A send into a connection that the server closed in order and then reset
// fails with EPIPE; any other failure breaks the connection. The send takes
// the system's note of the reset, so that the reads that follow end the
// connection as if in order: the failure is kept here.
void ServerSocket::noteFailedSend(int error)
{
    sendingFailed = true;
    unsent = QByteArray();
    writable.setEnabled(false);
    if (error != EPIPE)
        resetSeen = true;
}

bool ServerSocket::endedInFailure() const
{
    return failed;
}

void ServerSocket::end(bool failedRead)
{
    failed = failedRead;
    closeDescriptor();
    state = State::Ended;
    QMetaObject::invokeMethod(this, &ServerSocket::disconnected, Qt::QueuedConnection);
}

void ServerSocket::closeDescriptor()
{
    readable.setEnabled(false);
    writable.setEnabled(false);
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}
