#pragma once

// The rider-data datagrams of the road server: an 11-byte header (timestamp, type, count) and
// then count records of 58 bytes. Numbers are little-endian on the wire whatever the host.
// Every read is bounds-checked against the datagram.

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "link/RiderData.h"

namespace nolvi {

class UdpUserDataDecoder {
public:
    static constexpr int HEADER_LEN = 11;
    static constexpr int USER_LEN = 58;
    enum FLAGS : std::uint8_t {
        FORCE_POSITION_BIT = 1 << 0,
        BRAKE_BIT = 1 << 1,
        DIRECTION_BIT = 1 << 2,
        FAKEPOWER_BIT = 1 << 3,
        INACTIVE_BIT = 1 << 4,
    };
    // Field widths of a record, in record order.
    enum USER_FIELDS {
        shortId = 2,
        section = 2,
        deltaL = 4,
        deltaW = 4,
        velocity = 4,
        acceleration = 4,
        distance = 4,
        time = 2,
        climbed = 2,
        leanFactor = 4,
        cadence = 1,
        flags = 1,
        power = 2,
        draftPowerThreshold = 2,
        draftPowerSaved = 2,
        heartRate = 2,
        slope = 4,
        lap = 2,
        rank = 2,
        reserved1 = 2,
        draftPowerMin = 2,
        followId1 = 2,
        followId2 = 2,
    };

    using Bytes = std::span<const std::uint8_t>;
    using Record = std::array<std::uint8_t, USER_LEN>;

    // A record past the end of its datagram.
    class RecordOutOfRange : public std::out_of_range {
    public:
        using std::out_of_range::out_of_range;
    };

    // Header fields; 0 for a datagram too short to hold the field.
    static std::uint64_t GetTimestamp(Bytes packet);
    static std::uint8_t GetPacketType(Bytes packet);
    static std::int16_t GetUsersCount(Bytes packet);
    // A copy of record userIdx; throws RecordOutOfRange when the datagram does not hold it.
    static Record GetUserData(int userIdx, Bytes packet);

    // Fields of one 58-byte record.
    static std::uint16_t GetShortId(Bytes userData);
    static std::uint16_t GetSection(Bytes userData);
    static float GetDeltaL(Bytes userData);
    static float GetDeltaW(Bytes userData);
    static float GetVelocity(Bytes userData);
    static float GetAcceleration(Bytes userData);
    static std::uint32_t GetRideDistance(Bytes userData);  // the whole field, section bits too
    static std::uint16_t GetRideTime(Bytes userData);
    static std::uint16_t GetClimbedDistance(Bytes userData);
    static float GetLeanFactor(Bytes userData);
    static std::uint8_t GetCadence(Bytes userData);
    static std::uint8_t GetFlags(Bytes userData);
    static std::uint16_t GetPower(Bytes userData);
    static std::uint16_t GetDraftPowerThreshold(Bytes userData);
    static std::uint16_t GetDraftPowerSaved(Bytes userData);
    static float GetHeartRate(Bytes userData);
    static float GetSlope(Bytes userData);
    static std::uint16_t GetLap(Bytes userData);
    static std::uint16_t GetRank(Bytes userData);
    static std::uint16_t GetDraftPowerMin(Bytes userData);
    static bool IsForcePosition(Bytes userData);
    static bool IsBraking(Bytes userData);
    static bool IsDirectionReversed(Bytes userData);
    static bool IsUsingFakePower(Bytes userData);
    static bool IsRiderInactive(Bytes userData);

    // The riders of a datagram, in record order, into out (its storage reused). A count of 0 or
    // less, or a datagram shorter than the header, gives no riders; false, with out emptied,
    // when the count is larger than the records present: such a datagram is dropped whole.
    static bool DecodeRiders(Bytes packet, std::vector<CoreCommunicator::RiderData>& out);
    // The first rider only (its direction decides which timestamp a datagram is checked
    // against); false without one.
    static bool DecodeFirstRider(Bytes packet, CoreCommunicator::RiderData& out);
};

}  // namespace nolvi
