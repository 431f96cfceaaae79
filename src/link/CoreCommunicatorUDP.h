#pragma once

// The road-server UDP link: one connected socket, datagrams sent one per frame, rider data
// received on the platform's receive thread and handed to the rider bookkeeping on the main
// thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/CoreCommunicator.h"
#include "link/RiderData.h"
#include "platform/Event.h"
#include "platform/Sockets.h"

namespace nolvi {

namespace CoreCommunicator {

class UDP : public ClientBase {
public:
    static constexpr std::size_t kMaxReceived = 11;
    static constexpr int kPingsOnInit = 15;
    static constexpr double kKeepAliveSeconds = 5;
    // Rider data stamped more than this ahead of the last accepted datagram is dropped.
    static constexpr std::int64_t kMaxAheadMillis = 60000;

    UDP() { wantsUpdate_ = true; }
    ~UDP() override;

    std::shared_ptr<UdpSocket> client;  // none until the first Init
    std::string localEP;                // "address:port" after connecting
    // Last accepted rider-data timestamps per direction of the datagram's first rider.
    std::int64_t lastUserPacketTimestamp_normalDir = 0;
    std::int64_t lastUserPacketTimestamp_reversedDir = 0;

    bool initialized() const { return rx_->initialized.load(); }

    // Makes and connects the socket, starts receiving, queues the first pings.
    void Init(const std::string& ip, int port);
    void Close();

    // Queue one datagram each; nothing while not initialised.
    void SendSensorValue(std::uint8_t deviceType, int value, std::uint16_t shortId, bool isFake);
    void SendUdpPing();
    void KeepAlive();

    // The datagrams waiting to be sent, oldest first (a copy); main thread.
    std::vector<std::vector<std::uint8_t>> PendingDatagrams() const;
    // Received rider-data datagrams waiting for the main thread.
    std::size_t ReceivedCount() const;

    // The per-frame step: hand received rider data over, then send at most one datagram.
    void RunFrame();

    // The app quits: the socket is closed and released.
    void DisposeSocket();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

    void LocalUserSpectated();

private:
    // What the receive thread reaches: this state, atomics of the registries (through weak
    // references) and the log. A new one per Init, so a late datagram of an old socket cannot
    // reach the current queue.
    struct ReceiveState {
        std::atomic<bool> initialized{false};
        std::atomic<bool> stopLogged{false};
        std::mutex mutex;
        std::deque<std::vector<std::uint8_t>> received;
        ClientBase* stats = nullptr;  // alive while the socket is: closed in OnDestroy
        std::weak_ptr<Component> sensors;
    };
    static void OnReceive(ReceiveState& state, const std::uint8_t* data, std::size_t size);
    void HandOver();
    void SendOne();
    void Enqueue(std::vector<std::uint8_t> datagram);

    std::shared_ptr<ReceiveState> rx_ = std::make_shared<ReceiveState>();
    std::deque<std::vector<std::uint8_t>> dataToSend_;  // main thread only
    ConcurrentEvent<>::Token spectatedToken_ = 0;
};

}  // namespace CoreCommunicator

}  // namespace nolvi
