/*
 * Connect resolves the host, keeps the first address that works and starts a thread that waits on
 * both the socket and a wake pipe. That thread hands datagrams straight to the receive handler,
 * while errors are logged at once and posted for onError. Close wakes the thread, joins it and
 * then closes the descriptors, an order that keeps the thread from polling a closed or reused
 * descriptor. The handler is copied when the thread starts, so onReceive must be set before
 * Connect.
 */
#include "platform/qt/QtUdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Log.h"

namespace nolvi {

namespace {
// A UDP length field has 16 bits, so no datagram is larger than this and recv cannot cut one
// short.
constexpr std::size_t kMaxDatagram = 65536;

// The error number is a parameter because calls made before the text is built, such as close, may
// change errno.
std::string ErrnoText(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}
}  // namespace

QtUdpSocket::QtUdpSocket(std::shared_ptr<QtDispatchLink> link) : link_(std::move(link)) {}

QtUdpSocket::~QtUdpSocket() {
    Close();
}

bool QtUdpSocket::Connect(const std::string& host, std::uint16_t port) {
    // A second Connect starts from a closed socket; assigning a new thread over one still joinable
    // would end the program.
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        ReportError("UDP: cannot resolve host: " + std::string(::gai_strerror(rc)));
        return false;
    }
    int fd = -1;
    int lastErr = 0;
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastErr = errno;
            continue;
        }
        // The port is this socket's alone: no other socket may bind it and take its datagrams.
        const int off = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &off, sizeof off);
#ifdef SO_REUSEPORT
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &off, sizeof off);
#endif
        // Connecting a UDP socket sends nothing. It fixes the peer, so send needs no address and
        // datagrams from others are filtered out; success does not show that anyone listens.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
        lastErr = errno;
        ::close(fd);
        // Marks this address as failed, so that after the last one the check below sees -1 and not
        // a closed descriptor.
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        ReportError(ErrnoText("UDP: cannot connect", lastErr));
        return false;
    }
    // fd_ is not set yet, so on failure the local descriptor must be closed here; Close would not
    // know of it.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ReportError(ErrnoText("UDP: cannot make the wake pipe", errno));
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // Set before the thread starts, so a handler that answers the very first datagram finds Send
    // open.
    open_ = true;
    // The handler is taken now: the receive thread never reads a member the main thread writes.
    receiver_ =
        std::thread(&QtUdpSocket::ReceiveLoop, weak_from_this(), link_, fd_, wake_[0], onReceive);
    return true;
}

// Works on copies and a weak pointer, so the running thread does not keep the socket object alive.
void QtUdpSocket::ReceiveLoop(std::weak_ptr<QtUdpSocket> self, std::shared_ptr<QtDispatchLink> link,
                              int fd, int wakeFd, Receive receive) {
    std::vector<std::uint8_t> buffer(kMaxDatagram);
    bool refusedLogged = false;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            PostError(self, *link, ErrnoText("UDP: receive failed", errno));
            return;
        }
        // Checked before the socket, so datagrams still queued are not delivered once a close was
        // asked for.
        if (fds[1].revents) return;  // closing
        // POLLERR also leads to recv, which fetches and clears the pending error; left alone, it
        // would make poll return again at once.
        if (!(fds[0].revents & (POLLIN | POLLERR))) continue;
        // The descriptor itself is blocking, and a datagram poll announced can still be discarded.
        // Without MSG_DONTWAIT the thread could then hang here, deaf to the wake pipe.
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) continue;
            // The peer's port answered "unreachable" to an earlier send: it may listen later.
            if (err == ECONNREFUSED) {
                if (!refusedLogged)
                    Log::Warning("UDP: the peer refused a datagram (not listening yet?)");
                refusedLogged = true;
                continue;
            }
            PostError(self, *link, ErrnoText("UDP: receive failed", err));
            return;
        }
        refusedLogged = false;
        // An n of 0 is an empty datagram, not the end of a stream, and is passed on with size 0.
        if (receive) receive(buffer.data(), std::size_t(n));
    }
}

void QtUdpSocket::Send(std::vector<std::uint8_t> datagram) {
    if (!open_) return;
    const ssize_t n = ::send(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return;
    const int err = errno;
    // A full send buffer drops the datagram, as the network may; an earlier "unreachable" from
    // the peer is not this send's failure.
    if (err == EAGAIN || err == EWOULDBLOCK || err == ECONNREFUSED || err == EINTR) return;
    ReportError(ErrnoText("UDP: send failed", err));
}

void QtUdpSocket::Close() {
    if (receiver_.joinable()) {
        if (receiver_.get_id() == std::this_thread::get_id()) {
            // Closing from inside onReceive: finish on the main thread, where joining is possible.
            link_->Post([weak = weak_from_this()] {
                if (auto self = weak.lock()) self->Close();
            });
            return;
        }
        // The byte's value does not matter: the loop ends on any event on the pipe.
        const char stop = 1;
        [[maybe_unused]] ssize_t w = ::write(wake_[1], &stop, 1);
        receiver_.join();
    }
    open_ = false;
    // Resetting each descriptor to -1 makes a repeated Close do nothing.
    for (int* fd : {&fd_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

// Connecting made the system choose a local address for the route to the peer, and getsockname
// reads it back.
std::string QtUdpSocket::LocalAddress() const {
    if (fd_ < 0) return {};
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const void* where = nullptr;
    if (addr.ss_family == AF_INET) where = &reinterpret_cast<sockaddr_in*>(&addr)->sin_addr;
    if (addr.ss_family == AF_INET6) where = &reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr;
    if (!where || !::inet_ntop(addr.ss_family, where, text, sizeof text)) return {};
    return text;
}

std::uint16_t QtUdpSocket::LocalPort() const {
    if (fd_ < 0) return 0;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return 0;
}

void QtUdpSocket::ReportError(const std::string& error) {
    PostError(weak_from_this(), *link_, error);
}

// Static, so the receive thread can call it without owning the socket. onError is looked up when
// the posted step runs; if the socket is gone by then, the log line is all that remains.
void QtUdpSocket::PostError(const std::weak_ptr<QtUdpSocket>& self, QtDispatchLink& link,
                            const std::string& error) {
    Log::Warning(error);
    link.Post([self, error] {
        if (auto s = self.lock(); s && s->onError) s->onError(error);
    });
}

}  // namespace nolvi
