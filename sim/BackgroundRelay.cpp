/*
 * Checks a list of start values, then turns power readings into UDP datagrams and bike button bits
 * into websocket text frames. Buttons only queue text; flushRequests later opens one socket per
 * queued request, and requestsSent goes up once a frame is handed to a connected socket. One mutex
 * guards the state shared between threads, while the Qt sockets are made, used and dropped on the
 * threads that call send and flushRequests.
 */
#include "sim/BackgroundRelay.h"

#include <QUdpSocket>
#include <QUrl>
#include <QWebSocket>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace nolvi::sim {

namespace {

// toLong clears ok for empty text, stray letters and overflow, so these give nullopt just as a
// number outside min..max does: "65536" is no port.
std::optional<long> whole(const std::string& text, long min, long max) {
    bool ok = false;
    const long v = QString::fromStdString(text).toLong(&ok);
    if (!ok || v < min || v > max) return std::nullopt;
    return v;
}

// Least significant byte first, whatever the host's byte order: 300 (0x012C) in two bytes goes out
// as 2C 01.
void putLe(QByteArray& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

BackgroundRelay::BackgroundRelay() = default;
BackgroundRelay::~BackgroundRelay() = default;

bool BackgroundRelay::start(const std::vector<std::string>& values, std::string* error) {
    const auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // Must come first: the checks below index the list by the Value enum.
    if (values.size() != kValueCount)
        return fail("needs " + std::to_string(kValueCount) + " values, got " +
                    std::to_string(values.size()));
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(values[serverIp])))
        return fail("not an address: " + values[serverIp]);
    const auto port = whole(values[serverPort], 1, 65535);
    if (!port) return fail("not a port: " + values[serverPort]);
    const auto id = whole(values[shortID], 0, 65535);
    if (!id) return fail("not a short id: " + values[shortID]);
    // Locked only after every check has passed, so a refused start leaves a running relay and its
    // values as they were.
    std::lock_guard lock(mutex_);
    values_ = values;
    address_ = address;
    port_ = static_cast<quint16>(*port);
    shortId_ = static_cast<std::uint16_t>(*id);
    setting_.reset();
    running_ = true;
    return true;
}

void BackgroundRelay::stop() {
    std::lock_guard lock(mutex_);
    // The UDP socket is left for the next send to drop on its own thread; values_ stays, so
    // values() and powerSource() still answer after a stop.
    running_ = false;
    requests_.clear();
}

void BackgroundRelay::bikeButton(unsigned bit) {
    std::lock_guard lock(mutex_);
    if (!running_ || values_.size() != kValueCount) return;
    // Any other bit, or a request left empty in the start values, yields empty text and queues
    // nothing.
    const std::string& text = bit == 5    ? values_[lookBehindRequest]
                              : bit == 11 ? values_[waveRequest]
                                          : std::string();
    if (!text.empty()) requests_.push_back(text);
}

std::uint64_t BackgroundRelay::requestsSent() const {
    std::lock_guard lock(mutex_);
    return requestsSent_;
}

void BackgroundRelay::flushRequests() {
    std::vector<std::string> pending;
    QUrl url;
    {
        std::lock_guard lock(mutex_);
        // Runs before the early return, so finished sockets go even when nothing is queued. Their
        // own handlers only mark them, since deleting a socket inside its own signal would pull it
        // from under Qt.
        std::erase_if(sockets_, [](const std::unique_ptr<QWebSocket>& s) {
            return s->property("done").toBool();
        });
        if (requests_.empty()) return;
        // Empties the queue under the lock so the connecting below runs without it. A bad gateway
        // address therefore drops these requests rather than retrying them.
        pending.swap(requests_);
        url = QUrl(QString::fromStdString(values_[gatewayuri]));
    }
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("ws") && url.scheme() != QLatin1String("wss"))) {
        qWarning() << "background relay: no gateway to send a bike request to:" << url.toString();
        return;
    }
    for (const auto& text : pending) {
        auto socket = std::make_unique<QWebSocket>();
        QWebSocket* s = socket.get();
        const QString frame = QString::fromStdString(text);
        // The frame is captured by value because pending is gone by the time the connection opens.
        QObject::connect(s, &QWebSocket::connected, s, [this, s, frame] {
            s->sendTextMessage(frame);
            {
                std::lock_guard lock(mutex_);
                ++requestsSent_;
            }
            s->close();
        });
        QObject::connect(s, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), s,
                         [s](QAbstractSocket::SocketError) {
                             qWarning() << "background relay: bike request to the gateway failed:"
                                        << s->errorString();
                             s->setProperty("done", true);
                         });
        QObject::connect(s, &QWebSocket::disconnected, s, [s] { s->setProperty("done", true); });
        s->open(url);
        std::lock_guard lock(mutex_);
        sockets_.push_back(std::move(socket));
    }
}

bool BackgroundRelay::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::vector<std::string> BackgroundRelay::values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::string BackgroundRelay::powerSource() const {
    std::lock_guard lock(mutex_);
    // Before the first start the list is empty and must not be indexed.
    if (values_.size() != kValueCount) return {};
    return values_[trainerDevice].empty() ? values_[powerDevice] : values_[trainerDevice];
}

void BackgroundRelay::update(const Setting& setting) {
    std::lock_guard lock(mutex_);
    setting_ = setting;
}

std::optional<BackgroundRelay::Setting> BackgroundRelay::lastSetting() const {
    std::lock_guard lock(mutex_);
    return setting_;
}

std::uint64_t BackgroundRelay::sentCount() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

QByteArray BackgroundRelay::SensorPacket(std::int64_t unixMillis, std::uint16_t shortId,
                                         std::uint8_t deviceType, std::uint16_t value) {
    // 8 + 1 + 2 + 1 + 2 bytes make up kSensorPacketSize; the order of the appends is the wire
    // format.
    QByteArray out;
    putLe(out, static_cast<std::uint64_t>(unixMillis), 8);
    out.append(static_cast<char>(kSensorPacketType));
    putLe(out, shortId, 2);
    out.append(static_cast<char>(deviceType));
    putLe(out, value, 2);
    return out;
}

void BackgroundRelay::send(double watts, std::int64_t unixSeconds) {
    std::lock_guard lock(mutex_);
    if (!running_) {
        socket_.reset();
        return;
    }
    if (!socket_) socket_ = std::make_unique<QUdpSocket>();
    // Clamped before the cast, since converting an out-of-range double to uint16_t is undefined:
    // 249.6 goes out as 250, -5 as 0, NaN as 0.
    const double w = std::isfinite(watts) ? std::clamp(std::round(watts), 0.0, 65535.0) : 0.0;
    const QByteArray packet =
        SensorPacket(unixSeconds * 1000, shortId_, kPowerDeviceType, static_cast<std::uint16_t>(w));
    if (socket_->writeDatagram(packet, address_, port_) != packet.size()) {
        qWarning() << "background relay: send failed:" << socket_->errorString();
        return;
    }
    ++sent_;
}

}  // namespace nolvi::sim
