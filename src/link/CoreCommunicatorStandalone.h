#pragma once

// A road link that owns its websocket and UDP link and watches them, reconnecting on silence;
// and the records of road-server messages that no handler reads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/RoadRecords.h"
#include "link/CoreCommunicatorTCP.h"
#include "link/CoreCommunicatorUDP.h"
#include "platform/Component.h"
#include "platform/Record.h"

namespace nolvi {

class Text;

namespace CoreCommunicator {

struct StopPacket {
    struct Payload {
        std::string url;
        NOLVI_RECORD(Payload, url);
    };
    std::shared_ptr<Payload> payload;
    NOLVI_RECORD(StopPacket, payload);
};

struct VersionCheckPacket {
    struct Payload {
        std::string serverVersion;
        bool compatible = false;
        NOLVI_RECORD(Payload, serverVersion, compatible);
    };
    std::shared_ptr<Payload> payload;
    NOLVI_RECORD(VersionCheckPacket, payload);
};

struct UserListPacket {
    struct User {
        std::string name;
        std::string country;
        std::int32_t section = 0;
        NOLVI_RECORD(User, name, country, section);
    };
    struct Payload {
        std::vector<User> next;
        std::vector<User> prev;
        NOLVI_RECORD(Payload, next, prev);
    };
    std::shared_ptr<Payload> payload;
    NOLVI_RECORD(UserListPacket, payload);
};

struct PingPacket {
    struct Payload {
        std::int32_t pingTimestamp = 0;
        NOLVI_RECORD(Payload, pingTimestamp);
    };
    std::shared_ptr<Payload> payload;
    NOLVI_RECORD(PingPacket, payload);
};

struct RaceEndedPacket {
    struct Rider {
        std::string uuid;
        std::string name;
        std::string country;
        std::string gender;
        std::string time;
        std::string rank;
        NOLVI_RECORD(Rider, uuid, name, country, gender, time, rank);
    };
    struct Payload {
        bool self = false;
        bool race_over = false;
        std::vector<Rider> riders;
        NOLVI_RECORD(Payload, self, race_over, riders);
    };
    std::shared_ptr<Payload> payload;
    NOLVI_RECORD(RaceEndedPacket, payload);
};

struct DisconnectRequestPacket {
    struct Payload {
        std::string url;
        NOLVI_RECORD(Payload, url);
    };
    std::shared_ptr<Payload> payload;
    NOLVI_RECORD(DisconnectRequestPacket, payload);
};

struct LapStartedPacket {
    std::int64_t timestamp = 0;
    std::string type;
    std::string request;
    NOLVI_RECORD(LapStartedPacket, timestamp, type, request);
};

// One sensor value as JSON.
struct SensorDataPacket {
    enum class PayloadType : std::int32_t { power = 0, heartrate = 1, cadence = 2 };
    struct Payload {
        std::string uuid;
        std::int32_t type = 0;  // PayloadType
        float value = 0;
        NOLVI_RECORD(Payload, uuid, type, value);
    };
    std::int64_t timestamp = 0;
    std::string type = "request";
    std::string request = "data";
    Payload payload;
    NOLVI_RECORD(SensorDataPacket, timestamp, type, request, payload);
};

// The standalone road-link controller: one instance, which connects to `roadInfo`, checks the
// links every 2 s and reconnects, at most five times in a row.
class CoreCommunicator : public Component {
public:
    static inline CoreCommunicator* instance = nullptr;

    CoreCommunicator() { wantsUpdate_ = true; }

    Ref<UDP> udpClient;  // made by the first Connect
    Ref<TCP> tcpClient;  // made by the first Connect
    APIDef::RoadInfo roadInfo;

    static constexpr std::int32_t checkConnectionInterval = 2;  // s
    static constexpr std::int32_t maxReconnectAttempts = 4;
    std::int32_t reconnectAttempts = 0;
    bool doDisconnect = false;
    bool abortTcpConnectCallback = false;  // nothing reads it
    float udpReceiveTimeNullTime = 0;      // s

    void Connect();
    // Done at the next frame.
    void Disconnect();
    void ForceReconnect();
    bool CanSendUDP() const;
    void CancelCheckSockets();
    void ResetReconnectAttempts();
    std::string GetDebugText() const;
    void WriteStatsToLog() const;
    // Shows the statistics text in a label over the screen, refreshed each frame.
    void ShowDebugStats();

    const std::string& serverIp() const { return roadInfo.ip; }
    // The road's ports; none when the text is no decimal port number.
    std::optional<int> remoteTcpPort() const;
    std::optional<int> remoteUdpPort() const;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void DoDisconnect();
    void CheckSockets();
    bool UdpSilent();

    Text* debugLabel_ = nullptr;
};

}  // namespace CoreCommunicator

}  // namespace nolvi
