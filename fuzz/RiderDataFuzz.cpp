// Rider-data datagrams of the road server: the header, the records and every field getter.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "link/RiderData.h"
#include "link/UdpUserDataDecoder.h"

using namespace nolvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> packet(data, size);
    const int count = UdpUserDataDecoder::GetUsersCount(packet);
    UdpUserDataDecoder::GetTimestamp(packet);
    UdpUserDataDecoder::GetPacketType(packet);

    std::vector<CoreCommunicator::RiderData> riders;
    const bool whole = UdpUserDataDecoder::DecodeRiders(packet, riders);
    const std::size_t announced = count > 0 ? static_cast<std::size_t>(count) : 0;
    // No announced rider (a short header included) is a whole, empty datagram.
    const bool fits = announced == 0 || size >= UdpUserDataDecoder::HEADER_LEN +
                                                    announced * UdpUserDataDecoder::USER_LEN;
    // Either every announced rider is there, or none is taken.
    if (whole != fits || riders.size() != (whole ? announced : 0)) std::abort();

    CoreCommunicator::RiderData first;
    if (UdpUserDataDecoder::DecodeFirstRider(packet, first) != (whole && announced > 0))
        std::abort();
    if (!riders.empty() && (first.id != riders[0].id || first.s != riders[0].s)) std::abort();

    // Records one by one, one past the end included, through every getter.
    for (int i = -1; i <= count && i < 200; ++i) {
        UdpUserDataDecoder::Record record;
        try {
            record = UdpUserDataDecoder::GetUserData(i, packet);
        } catch (const UdpUserDataDecoder::RecordOutOfRange&) {
            if (i >= 0 && i < count && whole) std::abort();  // a record that is there
            continue;
        }
        const std::span<const std::uint8_t> r(record);
        const auto rider = CoreCommunicator::RiderData::FromUdpPacket(r);
        if (whole && i >= 0 && i < count &&
            (rider.id != riders[static_cast<std::size_t>(i)].id ||
             rider.s != riders[static_cast<std::size_t>(i)].s))
            std::abort();
        if (rider.s < 0 || rider.s > 0xFFFFFF || rider.d < 0 || rider.d > 16'777'215.0f)
            std::abort();
        volatile float sink =
            UdpUserDataDecoder::GetShortId(r) + UdpUserDataDecoder::GetSection(r) +
            UdpUserDataDecoder::GetDeltaL(r) + UdpUserDataDecoder::GetDeltaW(r) +
            UdpUserDataDecoder::GetVelocity(r) + UdpUserDataDecoder::GetAcceleration(r) +
            static_cast<float>(UdpUserDataDecoder::GetRideDistance(r)) +
            UdpUserDataDecoder::GetRideTime(r) + UdpUserDataDecoder::GetClimbedDistance(r) +
            UdpUserDataDecoder::GetLeanFactor(r) + UdpUserDataDecoder::GetCadence(r) +
            UdpUserDataDecoder::GetFlags(r) + UdpUserDataDecoder::GetPower(r) +
            UdpUserDataDecoder::GetDraftPowerThreshold(r) +
            UdpUserDataDecoder::GetDraftPowerSaved(r) + UdpUserDataDecoder::GetHeartRate(r) +
            UdpUserDataDecoder::GetSlope(r) + UdpUserDataDecoder::GetLap(r) +
            UdpUserDataDecoder::GetRank(r) + UdpUserDataDecoder::GetDraftPowerMin(r) +
            UdpUserDataDecoder::IsForcePosition(r) + UdpUserDataDecoder::IsBraking(r) +
            UdpUserDataDecoder::IsDirectionReversed(r) + UdpUserDataDecoder::IsUsingFakePower(r) +
            UdpUserDataDecoder::IsRiderInactive(r);
        (void)sink;
    }
    // The getters on the raw bytes too: a record shorter than 58 bytes reads as zeros.
    UdpUserDataDecoder::GetSlope(packet);
    UdpUserDataDecoder::GetDraftPowerMin(packet);
    return 0;
}
