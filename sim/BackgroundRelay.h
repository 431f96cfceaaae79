#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QUdpSocket;
class QWebSocket;

namespace nolvi::sim {

// The plug-in's background relay service: while the app is away during a ride it keeps the
// rider's power flowing to the road server as sensor datagrams, and drives the trainer with the
// slope and ERG target the app's road link passes on. Thread-safe; the datagrams go out from
// the thread that calls send.
class BackgroundRelay {
public:
    // The 20 values of a start, by position.
    enum Value : std::size_t {
        serverIp,
        serverPort,
        shortID,
        sensorType,
        roadName,
        powerDevice,
        powerCharacUUID,
        cadenceDevice,
        cadenceCharacUUID,
        hrDevice,
        HRCharacUUID,
        trainerDevice,
        trainerCharacUUID,
        userWeight,
        gatewayuri,
        bikeService,
        lookBehindRequest,
        waveRequest,
        rideuri,
        consoleCmd,
        kValueCount
    };

    // Sensor datagram: 8-byte timestamp (ms), packet type, short id, device type, value.
    static constexpr std::size_t kSensorPacketSize = 14;
    static constexpr std::uint8_t kSensorPacketType = 2;
    static constexpr std::uint8_t kPowerDeviceType = 11;

    // What the app asked for last: a slope in percent, or an ERG target (-1: none).
    struct Setting {
        float slope = 0;
        int targetPower = -1;
    };

    BackgroundRelay();
    ~BackgroundRelay();
    BackgroundRelay(const BackgroundRelay&) = delete;
    BackgroundRelay& operator=(const BackgroundRelay&) = delete;

    // Records the values and starts sending; false, with nothing started, when they are not 20
    // or the road server's address, port or short id do not fit.
    bool start(const std::vector<std::string>& values, std::string* error);
    void stop();
    bool running() const;
    // The values of the last start (empty before one).
    std::vector<std::string> values() const;
    // The device whose power goes out: the trainer, else the power meter; empty with neither.
    std::string powerSource() const;

    void update(const Setting& setting);
    std::optional<Setting> lastSetting() const;

    // One power datagram to the road server, while running.
    void send(double watts, std::int64_t unixSeconds);
    std::uint64_t sentCount() const;

    // A KICKR BIKE button while away: bit 5 queues the look-behind request, bit 11 the wave
    // request, each sent as a text frame to the gateway by the next flush.
    void bikeButton(unsigned bit);
    // Opens a websocket to the gateway for each queued request, on the calling (relay) thread;
    // a failed one is logged and dropped.
    void flushRequests();
    // Requests the gateway took (a frame sent on an open socket).
    std::uint64_t requestsSent() const;

    static QByteArray SensorPacket(std::int64_t unixMillis, std::uint16_t shortId,
                                   std::uint8_t deviceType, std::uint16_t value);

private:
    mutable std::mutex mutex_;
    bool running_ = false;
    std::vector<std::string> values_;
    QHostAddress address_;
    quint16 port_ = 0;
    std::uint16_t shortId_ = 0;
    std::optional<Setting> setting_;
    std::uint64_t sent_ = 0;
    // Made and dropped on the sending thread, which owns its notifiers.
    std::unique_ptr<QUdpSocket> socket_;
    std::vector<std::string> requests_;
    std::uint64_t requestsSent_ = 0;
    // Sockets of requests in flight, made on the relay thread; done ones go at the next flush.
    std::vector<std::unique_ptr<QWebSocket>> sockets_;
};

}  // namespace nolvi::sim
