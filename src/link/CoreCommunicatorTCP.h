#pragma once

// The road-server websocket: the phone spectates the user's own rider and exchanges chat,
// rider information, segment times and the end of the ride with the road server.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/records/AccountRecords.h"
#include "link/CoreCommunicator.h"
#include "platform/Event.h"
#include "platform/Record.h"

namespace nolvi {

namespace CoreCommunicator {

struct SummaryPacket {
    struct SummaryPacketPayload {
        std::shared_ptr<APIDef::SummaryRideInfo> summary;
        NOLVI_RECORD(SummaryPacketPayload, summary);
    };
    std::shared_ptr<SummaryPacketPayload> payload;
    NOLVI_RECORD(SummaryPacket, payload);
};

struct UsersInfoPacket {
    struct UserInfo {
        struct product {
            std::int32_t id = 0;
            std::string name;
            std::int32_t type = 0;
            std::string details;
            std::int32_t asset_id = 0;
            NOLVI_RECORD(product, id, name, type, details, asset_id);
        };
        std::string name;
        std::string country;
        float userWeight = 0;
        float gearWeight = 0;
        float frontalArea = 0;
        std::int32_t gender = 0;
        std::int32_t type = 0;
        std::int32_t kit_id = 0;
        std::int32_t bike_id = 0;
        std::int32_t helmet_id = 0;
        std::int32_t glasses_id = 0;
        std::string uuid;
        std::vector<product> products;
        NOLVI_RECORD(UserInfo, name, country, userWeight, gearWeight, frontalArea, gender, type,
                     kit_id, bike_id, helmet_id, glasses_id, uuid, products);

        float totalWeight() const { return userWeight + gearWeight; }
        bool isSpectator() const { return type == 2; }
    };
    // Rider key (short id as decimal text) and its information, none for a null value, in the
    // order of the frame's text.
    std::vector<std::pair<std::string, std::shared_ptr<UserInfo>>> payload;
    // Reads a whole frame text; false when it does not fit.
    static bool Read(const std::string& text, UsersInfoPacket& out);
};

struct LoginSlopeUsersPacket {
    struct LoginSlopeUserData {
        std::int32_t section = 0;
        std::string name;
        std::string country;
        NOLVI_RECORD(LoginSlopeUserData, section, name, country);
    };
    struct LoginUsersSlopePayload {
        bool reversed = false;
        std::vector<LoginSlopeUserData> users;
        NOLVI_RECORD(LoginUsersSlopePayload, reversed, users);
    };
    std::shared_ptr<LoginUsersSlopePayload> payload;
    NOLVI_RECORD(LoginSlopeUsersPacket, payload);
};

struct SpawnPacket {
    struct SpawnPacketPayload {
        std::string uuid;
        std::uint16_t id = 0;
        NOLVI_RECORD(SpawnPacketPayload, uuid, id);
    };
    std::shared_ptr<SpawnPacketPayload> payload;
    NOLVI_RECORD(SpawnPacket, payload);
};

struct CountdownStartPacket {
    struct CountdownStartPayload {
        std::int32_t countdown = 0;  // s
        NOLVI_RECORD(CountdownStartPayload, countdown);
    };
    std::shared_ptr<CountdownStartPayload> payload;
    NOLVI_RECORD(CountdownStartPacket, payload);
};

struct SegmentsTimesPacket {
    struct Payload {
        std::int32_t segmentID = 0;
        std::vector<std::int32_t> times;
        NOLVI_RECORD(Payload, segmentID, times);
    };
    std::vector<Payload> payload;
    NOLVI_RECORD(SegmentsTimesPacket, payload);
};

struct MessagePacket {
    struct MessageRequestPayload {
        std::int32_t type = 0;  // TCP::MessageType
        std::string message;
        std::string sender;  // display name
        std::string country_code;
        std::string shortID;  // the sender's short id
        NOLVI_RECORD(MessageRequestPayload, type, message, sender, country_code, shortID);
    };
    std::shared_ptr<MessageRequestPayload> payload;
    NOLVI_RECORD(MessagePacket, payload);
};

struct UserDisconnnectedRequestPacket {
    struct UserDisconnnectedRequestPayload {
        std::string id;  // short id
        NOLVI_RECORD(UserDisconnnectedRequestPayload, id);
    };
    std::shared_ptr<UserDisconnnectedRequestPayload> payload;
    NOLVI_RECORD(UserDisconnnectedRequestPacket, payload);
};

struct LapEndedPacket {
    struct LapEndedPayload {
        std::int32_t time = 0;
        std::int32_t lap = 0;
        NOLVI_RECORD(LapEndedPayload, time, lap);
    };
    std::shared_ptr<LapEndedPayload> payload;
    NOLVI_RECORD(LapEndedPacket, payload);
};

struct SegmentEndedPacket {
    struct SegmentEndedPayload {
        std::string segmentUuid;
        NOLVI_RECORD(SegmentEndedPayload, segmentUuid);
    };
    std::shared_ptr<SegmentEndedPayload> payload;
    NOLVI_RECORD(SegmentEndedPacket, payload);
};

// The road-server link.
class TCP : public WEBSOCKETBase {
public:
    enum class MessageType : std::int32_t { chat = 0, info = 1, warning = 2, error = 3 };

    TCP() { wantsUpdate_ = true; }

    // Rider information waiting to be applied to the riding page's riders at the next frame.
    std::deque<std::pair<std::string, std::shared_ptr<UsersInfoPacket::UserInfo>>>
        receivedUsersInfo;
    bool spawnRequested = false;

    // Raised on the main thread; subscribe from any thread.
    static inline ConcurrentEvent<> OnLocalUserSpectated;
    static inline ConcurrentEvent<const std::string&, std::uint16_t, const std::string&>
        OnLocalUserSpawned;
    static inline ConcurrentEvent<std::int32_t, std::int32_t> OnLapEnded;  // lap, time
    static inline ConcurrentEvent<> OnLapStarted;
    static inline ConcurrentEvent<const std::string&> OnSegmentEnded;
    static inline ConcurrentEvent<std::int32_t> OnGetRaceCountdown;

    // Senders: each queues one frame for the next frame of the main loop.
    void GetSegmentsTimes();
    void SendChat(const std::string& message);
    void RequestUsersInfo(const std::string& token, const std::string& uuid,
                          const std::vector<std::string>& ids);
    void TurnAround(const std::string& token, const std::string& uuid);
    void StopClient(bool saveStrava, bool saveTP);
    void EndRideTCP() {}
    void RequestSpawnBot(const std::string& token, const std::string& uuid,
                         const std::string& activityId);
    void RequestMapUsers(const std::string& token, const std::string& uuid);
    void SpawnLocalUser(const std::string& token, const std::string& uuid,
                        const std::string& rideWithUuid, int section, bool reversed);
    void GetCountdown();

    // Applies the received rider information to the riding page's riders.
    void ApplyReceivedUsersInfo();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void OnDisconnect() override;
    void HandleResponsePacket(const std::string& requestType,
                              const std::string& receivedJson) override;
    void HandleRequestPacket(const std::string& requestType,
                             const std::string& receivedJson) override;
    std::string LinkName() const override { return "TCP"; }

private:
    void SpectateLocalUser(const std::string& uuid, std::uint16_t shortId,
                           const std::string& clientUUID);
    // stop_client answered, or disconnect_client asked: the summary, then the end of the ride.
    void HandleStopClientPacket(const std::string& receivedJson);

    ConcurrentEvent<const std::string&, std::uint16_t, const std::string&>::Token spawnToken_ = 0;
};

}  // namespace CoreCommunicator

}  // namespace nolvi
