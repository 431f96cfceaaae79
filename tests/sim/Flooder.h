#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace nolvi::sim::test {

// A websocket client on a thread of its own, with blocking sockets, so it writes as fast as the
// kernel takes the bytes while the test's thread runs the servers. Bursts of ready-made frames
// go out in order.
class Flooder {
public:
    explicit Flooder(quint16 port) : thread_([this, port] { run(port); }) {}
    ~Flooder() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // ends a write that blocks
        }
        wake_.notify_all();
        thread_.join();
    }
    Flooder(const Flooder&) = delete;
    Flooder& operator=(const Flooder&) = delete;

    // A binary message as a client sends it: one final frame, masked (with a zero key, so the
    // payload reads as it is).
    static QByteArray frame(const QByteArray& payload) {
        QByteArray out;
        out.append(static_cast<char>(0x82));
        const qsizetype size = payload.size();
        if (size < 126) {
            out.append(static_cast<char>(0x80 | size));
        } else if (size < 65536) {
            out.append(static_cast<char>(0x80 | 126));
            out.append(static_cast<char>(size >> 8));
            out.append(static_cast<char>(size & 0xFF));
        } else {
            out.append(static_cast<char>(0x80 | 127));
            for (int shift = 56; shift >= 0; shift -= 8)
                out.append(static_cast<char>((static_cast<quint64>(size) >> shift) & 0xFF));
        }
        out.append(4, '\0');
        return out + payload;
    }

    bool upgraded() const { return upgraded_; }
    bool failed() const { return failed_; }
    void send(QByteArray bytes) {
        {
            std::lock_guard lock(mutex_);
            bursts_.push_back(std::move(bytes));
            ++pending_;
        }
        wake_.notify_all();
    }
    // Every burst handed over has been written to the socket.
    bool idle() const { return pending_ == 0; }

private:
    void run(quint16 port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        {
            std::lock_guard lock(mutex_);
            fd_ = fd;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                   "Sec-WebSocket-Version: 13\r\n\r\n";
        QByteArray reply;
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            !writeAll(fd, request)) {
            failed_ = true;
        }
        while (!failed_ && !reply.contains("\r\n\r\n")) {
            char buffer[512];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                failed_ = true;
            else
                reply.append(buffer, got);
        }
        if (!failed_ && !reply.startsWith("HTTP/1.1 101")) failed_ = true;
        upgraded_ = !failed_;
        for (;;) {
            QByteArray burst;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !bursts_.empty(); });
                if (stop_) break;
                burst = std::move(bursts_.front());
                bursts_.pop_front();
            }
            if (!failed_ && !writeAll(fd, burst)) failed_ = true;
            --pending_;
        }
        std::lock_guard lock(mutex_);
        if (fd >= 0) ::close(fd);
        fd_ = -1;
    }

    static bool writeAll(int fd, const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = ::send(fd, bytes.constData() + done,
                                         static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
            if (wrote <= 0) return false;
            done += wrote;
        }
        return true;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QByteArray> bursts_;
    std::atomic<int> pending_{0};
    std::atomic<bool> upgraded_{false};
    std::atomic<bool> failed_{false};
    bool stop_ = false;
    int fd_ = -1;
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace nolvi::sim::test
