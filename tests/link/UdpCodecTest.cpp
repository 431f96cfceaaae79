/*
 * These tests pin both directions of the UDP wire format byte by byte. The encoder's sensor and
 * keep-alive packets are compared with literal bytes or read back with Get, while rider datagrams
 * are assembled by Record and Datagram and handed to the decoder. Put, PutFloat and Get do their
 * own shifting, so a byte-order mistake in the app cannot cancel itself out here. The length tests
 * keep two outcomes apart: a datagram that holds no riders, and one that promises more than it
 * carries.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "link/UdpSensorDataEncoder.h"
#include "link/UdpUserDataDecoder.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Decoder = UdpUserDataDecoder;

// Writes little-endian fields at explicit offsets, independently of the app's own code.
void Put(Bytes& b, std::size_t at, std::uint64_t value, int width) {
    // The lowest byte goes first, so 417 (0x01A1) becomes A1 01. The buffer must already be long
    // enough, because at() throws instead of growing it.
    for (int i = 0; i < width; ++i) b.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}
// The float's bit pattern is copied with memcpy, since reading it through an integer pointer would
// be undefined behaviour.
void PutFloat(Bytes& b, std::size_t at, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put(b, at, bits, 4);
}
// Each byte is widened to 64 bits before the shift. Otherwise it would be promoted to int, and the
// shifts of 32 and more that an 8-byte field needs would be undefined.
std::uint64_t Get(const Bytes& b, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= std::uint64_t(b.at(at + i)) << (8 * i);
    return v;
}

// One 58-byte rider record with every field set to a distinct value.
struct RecordSpec {
    // Tests override single fields with designated initialisers, which must follow the declaration
    // order, so reordering these members breaks the callers.
    std::uint16_t shortId = 417;
    std::uint16_t section = 0x1234;
    // These four values are exact in binary, so the tests can compare them with plain decimal
    // literals even after widening to double.
    float deltaL = 12.5f, deltaW = -1.25f, velocity = 9.75f, acceleration = -0.5f;
    // One 32-bit field carries two values: the top byte (5) extends the 16-bit section, and the
    // low 24 bits (3000) are the distance.
    std::uint32_t distance = (5u << 24) | 3000u;
    std::uint16_t time = 600, climbed = 42;
    float lean = 0.125f;
    std::uint8_t cadence = 91, flags = 0;
    std::uint16_t power = 250, draftThreshold = 7, draftSaved = 8, heartRate = 142;
    float slope = 0.05f;
    std::uint16_t lap = 3, rank = 12, draftMin = 9;
};

// The offsets are spelled out as literals and together cover all 58 bytes. A changed layout has to
// be changed here by hand as well as in the decoder.
Bytes Record(const RecordSpec& r) {
    Bytes b(58, 0);
    Put(b, 0, r.shortId, 2);
    Put(b, 2, r.section, 2);
    PutFloat(b, 4, r.deltaL);
    PutFloat(b, 8, r.deltaW);
    PutFloat(b, 12, r.velocity);
    PutFloat(b, 16, r.acceleration);
    Put(b, 20, r.distance, 4);
    Put(b, 24, r.time, 2);
    Put(b, 26, r.climbed, 2);
    PutFloat(b, 28, r.lean);
    b[32] = r.cadence;
    b[33] = r.flags;
    Put(b, 34, r.power, 2);
    Put(b, 36, r.draftThreshold, 2);
    Put(b, 38, r.draftSaved, 2);
    Put(b, 40, r.heartRate, 2);
    // Offset 42 is not a multiple of four, so this float is unaligned within the record.
    PutFloat(b, 42, r.slope);
    Put(b, 46, r.lap, 2);
    Put(b, 48, r.rank, 2);
    // The filler here and in the follow ids is not zero, so a getter that strays into these bytes
    // returns a visibly wrong value.
    Put(b, 50, 0xBEEF, 2);  // reserved
    Put(b, 52, r.draftMin, 2);
    Put(b, 54, 0xAAAA, 2);  // follow ids
    Put(b, 56, 0x5555, 2);
    return b;
}

// A datagram announcing `count` riders and carrying the given records.
Bytes Datagram(std::uint64_t timestamp, std::int16_t count, const std::vector<Bytes>& records) {
    // The header takes 11 bytes: timestamp in 0 to 7, type in 8, count in 9 and 10. Record i
    // therefore starts at 11 + 58 * i, the second one at 69.
    Bytes b(11, 0);
    Put(b, 0, timestamp, 8);
    b[8] = 7;
    // The count is not tied to the number of records, which lets tests announce too many or a
    // negative number; -1 goes out as FF FF.
    Put(b, 9, static_cast<std::uint16_t>(count), 2);
    for (const auto& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
}

TEST(UdpSensorPacket, PowerValueHasTheExactBytes) {
    const auto packet = UdpSensorDataEncoder::EncodeSensorData(UdpSensorDataEncoder::kPower, 250,
                                                               417, false, 1'700'000'000);
    // After the timestamp come the packet type (2), the short id 417 as A1 01, the sensor kind
    // (0x0B for power) and the value 250 as FA 00.
    const Bytes expected = {0x00, 0x68, 0xE5, 0xCF, 0x8B, 0x01, 0x00, 0x00,  // 1.7e12 ms
                            0x02, 0xA1, 0x01, 0x0B, 0xFA, 0x00};
    EXPECT_EQ(packet, expected);
    EXPECT_EQ(Get(packet, 0, 8), 1'700'000'000'000u);

    auto fake = UdpSensorDataEncoder::EncodeSensorData(UdpSensorDataEncoder::kPower, 250, 417, true,
                                                       1'700'000'000);
    EXPECT_EQ(fake[8], 4);
    // Putting the type byte back from 4 to 2 lets one comparison show that the other thirteen
    // bytes are equal.
    fake[8] = 2;
    EXPECT_EQ(fake, expected) << "a simulated value differs only in the type byte";
}

TEST(UdpSensorPacket, AValueOutsideItsFieldIsHeldNotWrapped) {
    // Cutting to 16 bits would turn -1 into 65535 and 70000 into 4464. The -65536 case would give
    // 0 either way, so the other negative rows are the ones that prove the clamp.
    const struct {
        int value;
        unsigned sent;
    } cases[] = {{-3, 0},        {-1, 0},        {-65536, 0},   {0, 0},
                 {65535, 65535}, {65536, 65535}, {70000, 65535}};
    for (const auto& c : cases) {
        const auto packet = UdpSensorDataEncoder::EncodeSensorData(UdpSensorDataEncoder::kPower,
                                                                   c.value, 417, false, 0);
        EXPECT_EQ(Get(packet, 12, 2), c.sent) << c.value;
        EXPECT_EQ(Get(packet, 9, 2), 417u) << c.value;
    }
}

// 4'000'000'000 seconds is already above the signed 32-bit maximum of 2'147'483'647, and the
// conversion to milliseconds needs 64 bits. The id and value sit at 0xFFFF, the largest that must
// pass unchanged.
TEST(UdpSensorPacket, TimestampPastThe32BitSecondsDoesNotOverflow) {
    const auto packet = UdpSensorDataEncoder::EncodeSensorData(
        UdpSensorDataEncoder::kHeartRate, 0xFFFF, 0xFFFF, false, 4'000'000'000LL);
    EXPECT_EQ(Get(packet, 0, 8), 4'000'000'000'000u);
    EXPECT_EQ(Get(packet, 9, 2), 0xFFFFu);
    EXPECT_EQ(packet[11], 120);
    EXPECT_EQ(Get(packet, 12, 2), 0xFFFFu);
}

TEST(UdpSensorPacket, TheEngineClockTimesPacketsInWholeSeconds) {
    EngineHarness h;
    h.platform().clock().SetUtcMillis(1'700'000'000'750);

    // A keep-alive is only the timestamp and type byte 5. No time is passed in, so the harness
    // clock has to be set before this call.
    const auto keepAlive = UdpSensorDataEncoder::GetKeepAlivePacket();
    ASSERT_EQ(keepAlive.size(), 9u);
    EXPECT_EQ(keepAlive[8], 5);
    EXPECT_EQ(Get(Bytes(keepAlive.begin(), keepAlive.end()), 0, 8), 1'700'000'000'000u);

    const auto sensor =
        UdpSensorDataEncoder::EncodeSensorData(UdpSensorDataEncoder::kCadence, 88, 417, false);
    ASSERT_EQ(sensor.size(), 14u);
    EXPECT_EQ(Get(sensor, 0, 8), 1'700'000'000'000u) << "the milliseconds are dropped";
}

TEST(UdpRiderRecord, EveryFieldLandsInItsProperty) {
    const auto rider = CoreCommunicator::RiderData::FromUdpPacket(Record({.flags = 0x03}));
    EXPECT_EQ(rider.s, 332340) << "5 << 16 | 0x1234";
    EXPECT_EQ(rider.d, 3000.0f);
    EXPECT_EQ(rider.id, "417");
    EXPECT_EQ(rider.l, 12.5);
    EXPECT_EQ(rider.w, -1.25);
    EXPECT_EQ(rider.sl, 9.75);
    EXPECT_EQ(rider.ac, -0.5);
    EXPECT_EQ(rider.tm, 600.0f);
    EXPECT_EQ(rider.c, 42.0f);
    EXPECT_EQ(rider.aw, 0.125);
    EXPECT_EQ(rider.cc, 91);
    EXPECT_EQ(rider.cp, 250);
    EXPECT_EQ(rider.hr, 142);
    // 0.05f is not exact in binary, so the expected value must be the widened float; the double
    // literal 0.05 would not compare equal.
    EXPECT_EQ(rider.m, static_cast<double>(0.05f));
    EXPECT_EQ(rider.lap, 3);
    EXPECT_EQ(rider.rank, 12);
    EXPECT_TRUE(rider.f);
    EXPECT_TRUE(rider.b);
    EXPECT_FALSE(rider.r);
    EXPECT_FALSE(rider.Inactive);
}

// The getters return raw fields. Splitting the distance field into section bits and metres happens
// in FromUdpPacket, so here the top byte 5 is still included.
TEST(UdpRiderRecord, GettersReadTheirOffsets) {
    const Bytes r = Record({.flags = 0x08});
    EXPECT_EQ(Decoder::GetShortId(r), 417);
    EXPECT_EQ(Decoder::GetSection(r), 0x1234);
    EXPECT_EQ(Decoder::GetRideDistance(r), (5u << 24) | 3000u) << "the whole field";
    EXPECT_EQ(Decoder::GetRideTime(r), 600);
    EXPECT_EQ(Decoder::GetClimbedDistance(r), 42);
    EXPECT_EQ(Decoder::GetDeltaL(r), 12.5f);
    EXPECT_EQ(Decoder::GetDeltaW(r), -1.25f);
    EXPECT_EQ(Decoder::GetVelocity(r), 9.75f);
    EXPECT_EQ(Decoder::GetAcceleration(r), -0.5f);
    EXPECT_EQ(Decoder::GetLeanFactor(r), 0.125f);
    EXPECT_EQ(Decoder::GetCadence(r), 91);
    EXPECT_EQ(Decoder::GetFlags(r), 0x08);
    EXPECT_EQ(Decoder::GetPower(r), 250);
    EXPECT_EQ(Decoder::GetDraftPowerThreshold(r), 7);
    EXPECT_EQ(Decoder::GetDraftPowerSaved(r), 8);
    EXPECT_EQ(Decoder::GetHeartRate(r), 142.0f);
    EXPECT_EQ(Decoder::GetSlope(r), 0.05f);
    EXPECT_EQ(Decoder::GetLap(r), 3);
    EXPECT_EQ(Decoder::GetRank(r), 12);
    EXPECT_EQ(Decoder::GetDraftPowerMin(r), 9);
    EXPECT_TRUE(Decoder::IsUsingFakePower(r));
}

TEST(UdpRiderRecord, FlagBits) {
    struct Case {
        std::uint8_t flags;
        bool f, b, r, fake, inactive;
    };
    // 0x14 combines 0x04 and 0x10 and expects reversed plus inactive. 0xE0 sets just the three top
    // bits, which must have no effect.
    const Case cases[] = {
        {0x00, false, false, false, false, false}, {0x14, false, false, true, false, true},
        {0x01, true, false, false, false, false},  {0x02, false, true, false, false, false},
        {0x08, false, false, false, true, false},  {0xE0, false, false, false, false, false},
        {0xFF, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        // The cast to int makes the stream print a number; a uint8_t would be printed as a
        // character.
        SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << int(c.flags));
        const Bytes rec = Record({.flags = c.flags});
        const auto rider = CoreCommunicator::RiderData::FromUdpPacket(rec);
        EXPECT_EQ(rider.f, c.f);
        EXPECT_EQ(rider.b, c.b);
        EXPECT_EQ(rider.r, c.r);
        EXPECT_EQ(rider.Inactive, c.inactive);
        EXPECT_EQ(Decoder::IsForcePosition(rec), c.f);
        EXPECT_EQ(Decoder::IsBraking(rec), c.b);
        EXPECT_EQ(Decoder::IsDirectionReversed(rec), c.r);
        EXPECT_EQ(Decoder::IsUsingFakePower(rec), c.fake);
        EXPECT_EQ(Decoder::IsRiderInactive(rec), c.inactive);
    }
}

TEST(UdpRiderRecord, WideValuesKeepAllTheirBits) {
    // The top of every range: section 24 bits, distance 24 bits, ids and power 16 bits.
    const auto rider = CoreCommunicator::RiderData::FromUdpPacket(Record({.shortId = 65535,
                                                                          .section = 0xFFFF,
                                                                          .distance = 0xFFFFFFFFu,
                                                                          .cadence = 255,
                                                                          .power = 65535,
                                                                          .heartRate = 65535}));
    // The 0xFF on top of the distance field is placed above the section 0xFFFF, giving 24 set
    // bits. The remaining distance, 16'777'215, still fits a float exactly.
    EXPECT_EQ(rider.s, 0xFFFFFF);
    EXPECT_EQ(rider.d, 16'777'215.0f);
    EXPECT_EQ(rider.id, "65535");
    EXPECT_EQ(rider.cc, 255);
    EXPECT_EQ(rider.cp, 65535);
    EXPECT_EQ(rider.hr, 65535);
    EXPECT_EQ(CoreCommunicator::RiderData::FromUdpPacket(Record({.shortId = 7})).id, "7");
    EXPECT_EQ(CoreCommunicator::RiderData::FromUdpPacket(Record({.shortId = 0})).id, "0");
}

TEST(UdpRiderDatagram, HeaderAndRecordsInOrder) {
    const Bytes packet = Datagram(0xFEDCBA9876543210ull, 2,
                                  {Record({.shortId = 1, .section = 10}),
                                   Record({.shortId = 2, .section = 20, .flags = 0x04})});
    EXPECT_EQ(Decoder::GetTimestamp(packet), 0xFEDCBA9876543210ull) << "unsigned, all 64 bits";
    EXPECT_EQ(Decoder::GetPacketType(packet), 7);
    EXPECT_EQ(Decoder::GetUsersCount(packet), 2);
    // The index counts from zero, so this is the second record, and its first byte is the low byte
    // of short id 2.
    EXPECT_EQ(Decoder::GetUserData(1, packet)[0], 2);

    std::vector<CoreCommunicator::RiderData> riders(5);  // stale entries are dropped
    ASSERT_TRUE(Decoder::DecodeRiders(packet, riders));
    ASSERT_EQ(riders.size(), 2u);
    EXPECT_EQ(riders[0].id, "1");
    EXPECT_EQ(riders[0].s, (5 << 16) | 10);
    EXPECT_EQ(riders[1].id, "2");
    EXPECT_TRUE(riders[1].r);

    CoreCommunicator::RiderData first;
    ASSERT_TRUE(Decoder::DecodeFirstRider(packet, first));
    EXPECT_EQ(first.id, "1");
}

TEST(UdpRiderDatagram, ShortOrEmptyDatagramsHoldNoRiders) {
    struct Case {
        const char* name;
        Bytes packet;
    };
    const Case cases[] = {
        {"empty", {}},
        {"header of 10 bytes", Bytes(10, 0x01)},
        {"count 0", Datagram(1, 0, {})},
        {"count -1 with a record", Datagram(1, -1, {Record({})})},
        {"count -32768", Datagram(1, INT16_MIN, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LE(Decoder::GetUsersCount(c.packet), 0);
        std::vector<CoreCommunicator::RiderData> riders(3);
        // Holding no riders counts as a successful decode with an emptied list, whereas
        // DecodeFirstRider has nothing to deliver and returns false.
        EXPECT_TRUE(Decoder::DecodeRiders(c.packet, riders));
        EXPECT_TRUE(riders.empty());
        CoreCommunicator::RiderData first;
        EXPECT_FALSE(Decoder::DecodeFirstRider(c.packet, first));
    }
    EXPECT_EQ(Decoder::GetTimestamp(Bytes(7, 0xFF)), 0u) << "too short for a timestamp";
    EXPECT_EQ(Decoder::GetUsersCount(Bytes(10, 0x01)), 0);
}

// The packet is 11 + 58 = 69 bytes long, but two riders need 127. Even DecodeFirstRider refuses
// it, although record 0 is complete and GetUserData can return it.
TEST(UdpRiderDatagram, ACountBeyondTheRecordsDropsTheWholeDatagram) {
    Bytes packet = Datagram(1, 2, {Record({})});
    EXPECT_NO_THROW(Decoder::GetUserData(0, packet));
    EXPECT_THROW(Decoder::GetUserData(1, packet), Decoder::RecordOutOfRange);
    EXPECT_THROW(Decoder::GetUserData(-1, packet), Decoder::RecordOutOfRange);

    std::vector<CoreCommunicator::RiderData> riders(1);
    EXPECT_FALSE(Decoder::DecodeRiders(packet, riders));
    EXPECT_TRUE(riders.empty());
    CoreCommunicator::RiderData first;
    EXPECT_FALSE(Decoder::DecodeFirstRider(packet, first));

    // One byte short of the second record is still short.
    const Bytes second = Record({});
    // This brings the packet to 126 bytes; the last byte pushed below makes it 127 and the same
    // datagram decodes.
    packet.insert(packet.end(), second.begin(), second.end() - 1);
    EXPECT_FALSE(Decoder::DecodeRiders(packet, riders));
    packet.push_back(second.back());
    EXPECT_TRUE(Decoder::DecodeRiders(packet, riders));
    EXPECT_EQ(riders.size(), 2u);
}

TEST(UdpRiderRecord, ShortRecordIsRefused) {
    const Bytes rec = Record({});
    EXPECT_THROW(
        CoreCommunicator::RiderData::FromUdpPacket(std::span<const std::uint8_t>(rec.data(), 57)),
        Decoder::RecordOutOfRange);
    // Power occupies bytes 34 and 35, so 35 bytes cut it in half. The getter answers 0 instead of
    // throwing, which a caller cannot tell from a real zero.
    EXPECT_EQ(Decoder::GetPower(std::span<const std::uint8_t>(rec.data(), 35)), 0)
        << "a getter past a short record reads nothing";
}

}  // namespace
}  // namespace nolvi::testing
