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

    ~UDP() override;

    std::shared_ptr<UdpSocket> client;  // none until the first Init
    std::string localEP;                // "address:port" after connecting
    // Last accepted rider-data timestamps per direction of the datagram's first rider.
    std::int64_t lastUserPacketTimestamp_normalDir = 0;
    std::int64_t lastUserPacketTimestamp_reversedDir = 0;

    bool initialized() const { return initialized_.load(); }

    // Makes and connects the socket, starts receiving, queues the first pings.
    void Init(const std::string& ip, int port);
    void Close();

    // Queue one datagram each; nothing while not initialised.
    void SendSensorValue(std::uint8_t deviceType, std::uint16_t value, std::uint16_t shortId,
                         bool isFake);
    void SendUdpPing();
    void KeepAlive();

    // The datagrams waiting to be sent, oldest first (a copy); main thread.
    std::vector<std::vector<std::uint8_t>> PendingDatagrams() const;
    // Received rider-data datagrams waiting for the main thread.
    std::size_t ReceivedCount() const;

    // The per-frame step: hand received rider data over, then send at most one datagram.
    void RunFrame();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

    void LocalUserSpectated();

private:
    void OnReceive(const std::uint8_t* data, std::size_t size);
    void HandOver();
    void SendOne();

    std::atomic<bool> initialized_{false};
    std::deque<std::vector<std::uint8_t>> dataToSend_;  // main thread only
    mutable std::mutex receivedMutex_;
    std::deque<std::vector<std::uint8_t>> receivedData_;
    ConcurrentEvent<>::Token spectatedToken_ = 0;
};

}  // namespace CoreCommunicator

}  // namespace nolvi
