/*
 * Runs a TCP connection on a worker thread that connects and then reads until the peer ends, an
 * error occurs or Close wakes it. Connect results are posted through the dispatch link, while
 * read, end and read-error handlers run directly on the worker. Write works on the caller's thread
 * and shares the descriptor under fdMutex_. A byte in the wake pipe interrupts the waits of both
 * sides; it is never read, so the pipe stays readable until Close shuts it.
 */
#include "platform/qt/QtTcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Log.h"

namespace nolvi {

namespace {

std::string ErrnoText(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

// Waits for `events` on fd or for the wake pipe; false when woken (closing) or on a poll error.
bool WaitFor(int fd, short events, int wakeFd, int timeoutMs, int& err) {
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int rc = ::poll(fds, 2, timeoutMs);
        if (rc < 0) {
            // A signal restarts the wait with the full time-out, so the total can exceed
            // timeoutMs.
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (rc == 0) {
            err = ETIMEDOUT;
            return false;
        }
        // Checked before the socket's own events, so closing wins over data that is ready at the
        // same moment. Callers recognise it by ECANCELED.
        if (fds[1].revents) {
            err = ECANCELED;
            return false;
        }
        err = 0;
        return true;
    }
}

}  // namespace

QtTcpSocket::QtTcpSocket(std::shared_ptr<QtDispatchLink> link) : link_(std::move(link)) {}

QtTcpSocket::~QtTcpSocket() {
    Close();
}

void QtTcpSocket::Connect(const std::string& host, std::uint16_t port) {
    Close();
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        const std::string error = ErrnoText("TCP: cannot make the wake pipe", errno);
        Log::Warning(error);
        PostConnectResult(generation_, [this, error] {
            if (onConnectFailed) onConnectFailed(error);
        });
        return;
    }
    closed_ = false;
    // Tells this attempt's result from one still queued by an earlier attempt. If attempt 1 is
    // closed and attempt 2 started, closed_ is false again, and only the differing number stops
    // the first report.
    const unsigned generation = ++generation_;
    // The handlers are taken now: the worker never reads a member another thread writes.
    Handlers handlers{onConnected, onConnectFailed, onRead, onEnd, onReadError};
    worker_ = std::thread(&QtTcpSocket::Run, this, host, port, generation, std::move(handlers));
}

int QtTcpSocket::ConnectFd(const std::string& host, std::uint16_t port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = "TCP: cannot resolve host: " + std::string(::gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    error = "TCP: no address for the host";
    // Tries the addresses in order and keeps the last error. Close sets closed_ before waking the
    // worker, so a cancelled attempt does not move on to the next address.
    for (addrinfo* a = found; a && !closed_; a = a->ai_next) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            error = ErrnoText("TCP: cannot make a socket", errno);
            continue;
        }
        // A close resets the connection at once instead of lingering.
        const linger noLinger{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
        int err = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            // A non-blocking connect normally reports EINPROGRESS, and the socket turns writable
            // when the attempt ends, whether it worked or not. SO_ERROR then tells which: 0 when
            // connected, or for example ECONNREFUSED. The -1 sets no limit of our own on the wait.
            if (err == EINPROGRESS && WaitFor(fd, POLLOUT, wake_[0], -1, err)) {
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            }
        }
        if (err == 0) break;
        error = ErrnoText("TCP: cannot connect", err);
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

void QtTcpSocket::Run(std::string host, std::uint16_t port, unsigned generation,
                      Handlers handlers) {
    std::string error;
    const int fd = ConnectFd(host, port, error);
    if (fd < 0) {
        // Failing because of Close is not a connection failure, so it is neither logged nor
        // reported.
        if (closed_) return;
        Log::Warning(error);
        PostConnectResult(generation, [connectFailed = handlers.connectFailed, error] {
            if (connectFailed) connectFailed(error);
        });
        return;
    }
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0)
        localPort_ = ntohs(local.sin_port);
    {
        // From here on Write can use the descriptor. The worker never closes it after this point;
        // Close does, once the worker has ended.
        std::lock_guard lock(fdMutex_);
        fd_ = fd;
    }
    connected_ = true;
    PostConnectResult(generation, [connected = handlers.connected, port = localPort_.load()] {
        if (connected) connected(port);
    });
    ReadLoop(fd, handlers);
    connected_ = false;
}

void QtTcpSocket::ReadLoop(int fd, const Handlers& handlers) {
    std::vector<std::uint8_t> buffer(kReadSize);
    for (;;) {
        int err = 0;
        if (!WaitFor(fd, POLLIN, wake_[0], -1, err)) {
            // No handler is called: the owner asked for the close and needs no report of it.
            if (err == ECANCELED) return;  // closing
            connected_ = false;
            if (handlers.readError) handlers.readError(ErrnoText("TCP: read failed", err));
            return;
        }
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            // The buffer is reused for the next read, so the handler must copy what it wants to
            // keep. Chunks follow the arrival of bytes, up to kReadSize, and not the sender's
            // writes.
            if (handlers.read) handlers.read(buffer.data(), std::size_t(n));
            continue;
        }
        if (n == 0) {
            // The peer closed its side: nothing more will come, so reading stops here.
            connected_ = false;
            if (handlers.end) handlers.end();
            return;
        }
        err = errno;
        // Readiness can prove false by the time recv runs; waiting again is right, since the
        // connection is still good.
        if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) continue;
        connected_ = false;
        if (handlers.readError) handlers.readError(ErrnoText("TCP: read failed", err));
        return;
    }
}

// Sends all bytes or returns an error, after which part of them may already have gone out. The
// lock is held throughout, so writes from two threads do not mix and Close cannot shut the
// descriptor in the middle of one.
WebSocketSendResult QtTcpSocket::Write(const std::string& bytes) {
    using Outcome = WebSocketSendResult::Outcome;
    std::lock_guard lock(fdMutex_);
    // Tests the descriptor and not connected_, so writing is still attempted after the peer has
    // ended its side.
    if (fd_ < 0 || closed_) return {Outcome::OtherError, "InvalidOperation", "TCP: not connected"};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            // The kernel may take only part: if 4 of 10 bytes go, the next send starts at offset 4
            // with 6 left.
            done += std::size_t(n);
            continue;
        }
        int err = errno;
        if (err == EINTR) continue;
        // A full send buffer is waited out. The time-out applies to each wait, not to the whole
        // write, and passing it ends as an IOException with the ETIMEDOUT text.
        if ((err == EAGAIN || err == EWOULDBLOCK) &&
            WaitFor(fd_, POLLOUT, wake_[0], kWriteTimeoutMs, err))
            continue;
        if (err == ECANCELED)
            return {Outcome::OtherError, "ObjectDisposed", "TCP: the socket was closed"};
        return {Outcome::IoError, "IOException", ErrnoText("TCP: write failed", err)};
    }
    return {};
}

void QtTcpSocket::Close() {
    // Set before the wake byte, so a woken worker or writer already sees the socket as closed.
    closed_ = true;
    if (wake_[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] ssize_t w = ::write(wake_[1], &stop, 1);
    }
    if (worker_.joinable()) {
        if (worker_.get_id() == std::this_thread::get_id()) {
            // Closing from inside a read handler: finish on the main thread, where joining is
            // possible.
            link_->Post([weak = weak_from_this()] {
                if (auto self = weak.lock()) self->Close();
            });
            return;
        }
        // The worker must be gone before the descriptors are closed, or it could poll a number the
        // system has since given to another file.
        worker_.join();
    }
    connected_ = false;
    // Taken only after the wake byte is sent: a Write waiting for buffer space holds this lock and
    // needs that byte to let go of it.
    std::lock_guard lock(fdMutex_);
    for (int* fd : {&fd_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void QtTcpSocket::PostConnectResult(unsigned generation, std::function<void()> report) {
    // Holds only a weak reference, so a queued report does not keep the socket alive. The checks
    // run at delivery, because the socket may be closed or reconnected while the report waits.
    link_->Post([weak = weak_from_this(), generation, report = std::move(report)] {
        auto self = weak.lock();
        if (!self || self->closed_ || self->generation_ != generation) return;
        report();
    });
}

}  // namespace nolvi
