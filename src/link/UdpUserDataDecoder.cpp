/*
 * Reads rider datagrams along two paths. DecodeRiders and DecodeFirstRider check the whole length
 * once in CheckedCount, then let Decode read records without further tests. The single-field
 * getters go through Field, which tests the length at each read. RiderData::FromUdpPacket uses
 * Decode for one record after a size test of its own, and throws when that fails. Both paths share
 * the offset constants, so a layout change there reaches both.
 */
#include "link/UdpUserDataDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace nolvi {

namespace {

// Record offsets.
constexpr std::size_t kShortId = 0, kSection = 2, kDeltaL = 4, kDeltaW = 8, kVelocity = 12,
                      kAcceleration = 16, kDistance = 20, kTime = 24, kClimbed = 26,
                      kLeanFactor = 28, kCadence = 32, kFlags = 33, kPower = 34,
                      kDraftThreshold = 36, kDraftSaved = 38, kHeartRate = 40, kSlope = 42,
                      kLap = 46, kRank = 48, kDraftMin = 52;

template <class T>
T Le(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        // One unaligned load: the wire order is the host's.
        T v;
        // Fields can lie at unaligned addresses, so the bytes are copied; reading through a cast
        // pointer would break the alignment and aliasing rules.
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
        return static_cast<T>(v);
    }
}

// The four bytes are the float's bit pattern, not a number to convert: 0x3F800000 gives 1.0.
float LeFloat(const std::uint8_t* p) {
    return std::bit_cast<float>(Le<std::uint32_t>(p));
}

// A field of a record, or 0 when the record is too short for it.
template <class T>
T Field(UdpUserDataDecoder::Bytes b, std::size_t offset) {
    return b.size() >= offset + sizeof(T) ? Le<T>(b.data() + offset) : T{};
}

// A missing field comes back as zero bits, which are 0.0 as a float.
float FloatField(UdpUserDataDecoder::Bytes b, std::size_t offset) {
    return std::bit_cast<float>(Field<std::uint32_t>(b, offset));
}

// The short id as decimal text, written into the id's own (short-string) storage: this runs
// for every rider of every datagram, so the digits come from independent lookups.
void SetId(std::string& id, std::uint16_t shortId) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // Splits the id into a leading digit and two pairs: 65535 gives hi = 655 and lo = 70, so '6',
    // then "55", then "35" from offset 70 of the table. A 16-bit id keeps hi / 100 at 6 or less, a
    // single digit.
    const unsigned v = shortId, hi = v / 100, lo = (v % 100) * 2;
    const char text[5] = {static_cast<char>('0' + hi / 100), kPairs[(hi % 100) * 2],
                          kPairs[(hi % 100) * 2 + 1], kPairs[lo], kPairs[lo + 1]};
    // Counts the digits without leading zeros; 0 still has one. For 7 the text is 00007 and only
    // its last character is copied.
    const std::size_t n = v >= 10000 ? 5 : v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1;
    if (id.size() != n) id.resize(n);
    char* out = id.data();
    for (std::size_t i = 0; i < n; ++i) out[i] = text[5 - n + i];
}

// The record at p, known to hold USER_LEN bytes.
[[gnu::always_inline]] inline void Decode(const std::uint8_t* p, CoreCommunicator::RiderData& out) {
    // This word holds two things: the low 24 bits are the distance and the top byte extends the
    // section.
    const std::uint32_t distance = Le<std::uint32_t>(p + kDistance);
    const std::uint8_t flags = p[kFlags];
    // The top byte of the distance word becomes bits 16 to 23 of the section. With a section field
    // of 2 and a distance word of 0x01000064, s is 0x10002 (65538) and d below is 100.
    out.s =
        static_cast<std::int32_t>(Le<std::uint16_t>(p + kSection) | ((distance >> 8) & 0xFF0000u));
    out.ac = LeFloat(p + kAcceleration);
    out.w = LeFloat(p + kDeltaW);
    out.l = LeFloat(p + kDeltaL);
    out.sl = LeFloat(p + kVelocity);
    SetId(out.id, Le<std::uint16_t>(p + kShortId));
    out.cp = Le<std::uint16_t>(p + kPower);
    out.cc = p[kCadence];
    out.r = (flags & UdpUserDataDecoder::DIRECTION_BIT) != 0;
    out.m = LeFloat(p + kSlope);
    out.hr = Le<std::uint16_t>(p + kHeartRate);
    out.c = Le<std::uint16_t>(p + kClimbed);
    out.tm = Le<std::uint16_t>(p + kTime);
    // The mask removes the section bits; the 24 bits left fit a float exactly.
    out.d = static_cast<float>(distance & 0xFFFFFFu);
    out.b = (flags & UdpUserDataDecoder::BRAKE_BIT) != 0;
    out.f = (flags & UdpUserDataDecoder::FORCE_POSITION_BIT) != 0;
    out.aw = LeFloat(p + kLeanFactor);
    out.lap = Le<std::uint16_t>(p + kLap);
    out.rank = Le<std::uint16_t>(p + kRank);
    out.Inactive = (flags & UdpUserDataDecoder::INACTIVE_BIT) != 0;
}

// Records the datagram announces, or -1 when it holds fewer; 0 for none.
int CheckedCount(UdpUserDataDecoder::Bytes packet) {
    // The count is signed, so FF FF reads as -1 and means no riders. It has to be ruled out before
    // the cast below, which would turn it into a huge size.
    const int count = UdpUserDataDecoder::GetUsersCount(packet);
    if (count <= 0) return 0;
    // Two riders need 11 + 2 * 58 = 127 bytes: with 126 the result is -1, while extra bytes at the
    // end are accepted and ignored.
    const std::size_t need = UdpUserDataDecoder::HEADER_LEN +
                             static_cast<std::size_t>(count) * UdpUserDataDecoder::USER_LEN;
    return packet.size() >= need ? count : -1;
}

}  // namespace

namespace CoreCommunicator {

void RiderData::FromUdpPacket(std::span<const std::uint8_t> userData, RiderData& out) {
    // Decode does no bounds checks, so the size is tested first; on a throw, out is untouched.
    // Bytes past the first 58 are ignored.
    if (userData.size() < static_cast<std::size_t>(UdpUserDataDecoder::USER_LEN))
        throw UdpUserDataDecoder::RecordOutOfRange("rider record of " +
                                                   std::to_string(userData.size()) + " bytes");
    Decode(userData.data(), out);
}

RiderData RiderData::FromUdpPacket(std::span<const std::uint8_t> userData) {
    RiderData out;
    FromUdpPacket(userData, out);
    return out;
}

}  // namespace CoreCommunicator

std::uint64_t UdpUserDataDecoder::GetTimestamp(Bytes packet) {
    return Field<std::uint64_t>(packet, 0);
}

std::uint8_t UdpUserDataDecoder::GetPacketType(Bytes packet) {
    return Field<std::uint8_t>(packet, 8);
}

std::int16_t UdpUserDataDecoder::GetUsersCount(Bytes packet) {
    return Field<std::int16_t>(packet, 9);
}

UdpUserDataDecoder::Record UdpUserDataDecoder::GetUserData(int userIdx, Bytes packet) {
    // A negative index counts as 0 here only to keep the unsigned product from wrapping; the test
    // below still rejects it. Index 1 starts at 69 and needs 127 bytes. The limit is the
    // datagram's size, not its announced count.
    const std::size_t start =
        HEADER_LEN + static_cast<std::size_t>(userIdx < 0 ? 0 : userIdx) * USER_LEN;
    if (userIdx < 0 || packet.size() < start + USER_LEN)
        throw RecordOutOfRange("rider record " + std::to_string(userIdx) +
                               " lies beyond a datagram of " + std::to_string(packet.size()) +
                               " bytes");
    Record out;
    std::copy_n(packet.data() + start, USER_LEN, out.begin());
    return out;
}

// The getters from here on expect a span that starts at a record, such as GetUserData returns, not
// the datagram itself. A field the span is too short for reads as 0.
std::uint16_t UdpUserDataDecoder::GetShortId(Bytes b) {
    return Field<std::uint16_t>(b, kShortId);
}
std::uint16_t UdpUserDataDecoder::GetSection(Bytes b) {
    return Field<std::uint16_t>(b, kSection);
}
float UdpUserDataDecoder::GetDeltaL(Bytes b) {
    return FloatField(b, kDeltaL);
}
float UdpUserDataDecoder::GetDeltaW(Bytes b) {
    return FloatField(b, kDeltaW);
}
float UdpUserDataDecoder::GetVelocity(Bytes b) {
    return FloatField(b, kVelocity);
}
float UdpUserDataDecoder::GetAcceleration(Bytes b) {
    return FloatField(b, kAcceleration);
}
// Unlike the d that Decode fills, this is not masked; a caller wanting the distance alone must
// keep only the low 24 bits.
std::uint32_t UdpUserDataDecoder::GetRideDistance(Bytes b) {
    return Field<std::uint32_t>(b, kDistance);
}
std::uint16_t UdpUserDataDecoder::GetRideTime(Bytes b) {
    return Field<std::uint16_t>(b, kTime);
}
std::uint16_t UdpUserDataDecoder::GetClimbedDistance(Bytes b) {
    return Field<std::uint16_t>(b, kClimbed);
}
float UdpUserDataDecoder::GetLeanFactor(Bytes b) {
    return FloatField(b, kLeanFactor);
}
std::uint8_t UdpUserDataDecoder::GetCadence(Bytes b) {
    return Field<std::uint8_t>(b, kCadence);
}
std::uint8_t UdpUserDataDecoder::GetFlags(Bytes b) {
    return Field<std::uint8_t>(b, kFlags);
}
std::uint16_t UdpUserDataDecoder::GetPower(Bytes b) {
    return Field<std::uint16_t>(b, kPower);
}
// Decode does not copy the draft power fields, so these getters are the way to read them.
std::uint16_t UdpUserDataDecoder::GetDraftPowerThreshold(Bytes b) {
    return Field<std::uint16_t>(b, kDraftThreshold);
}
std::uint16_t UdpUserDataDecoder::GetDraftPowerSaved(Bytes b) {
    return Field<std::uint16_t>(b, kDraftSaved);
}
// On the wire this is a 16-bit integer, widened to float here, not a float's bit pattern.
float UdpUserDataDecoder::GetHeartRate(Bytes b) {
    return Field<std::uint16_t>(b, kHeartRate);
}
float UdpUserDataDecoder::GetSlope(Bytes b) {
    return FloatField(b, kSlope);
}
std::uint16_t UdpUserDataDecoder::GetLap(Bytes b) {
    return Field<std::uint16_t>(b, kLap);
}
std::uint16_t UdpUserDataDecoder::GetRank(Bytes b) {
    return Field<std::uint16_t>(b, kRank);
}
std::uint16_t UdpUserDataDecoder::GetDraftPowerMin(Bytes b) {
    return Field<std::uint16_t>(b, kDraftMin);
}
// The flag getters turn the masked bit into a bool, so a record too short to hold the flags byte
// gives false.
bool UdpUserDataDecoder::IsForcePosition(Bytes b) {
    return GetFlags(b) & FORCE_POSITION_BIT;
}
bool UdpUserDataDecoder::IsBraking(Bytes b) {
    return GetFlags(b) & BRAKE_BIT;
}
bool UdpUserDataDecoder::IsDirectionReversed(Bytes b) {
    return GetFlags(b) & DIRECTION_BIT;
}
// Decode does not carry this bit into RiderData.
bool UdpUserDataDecoder::IsUsingFakePower(Bytes b) {
    return GetFlags(b) & FAKEPOWER_BIT;
}
bool UdpUserDataDecoder::IsRiderInactive(Bytes b) {
    return GetFlags(b) & INACTIVE_BIT;
}

bool UdpUserDataDecoder::DecodeRiders(Bytes packet, std::vector<CoreCommunicator::RiderData>& out) {
    const int count = CheckedCount(packet);
    if (count < 0) {
        out.clear();
        return false;
    }
    // Riders already in out are kept and overwritten in place, so an id whose length is unchanged
    // needs no resize in SetId.
    out.resize(static_cast<std::size_t>(count));
    const std::uint8_t* p = packet.data() + HEADER_LEN;
    for (int i = 0; i < count; ++i, p += USER_LEN) Decode(p, out[static_cast<std::size_t>(i)]);
    return true;
}

bool UdpUserDataDecoder::DecodeFirstRider(Bytes packet, CoreCommunicator::RiderData& out) {
    // Covers both no riders (0) and a datagram cut short (-1). One missing later records is
    // refused even if the first is whole, as in DecodeRiders, but here out keeps its old contents.
    if (CheckedCount(packet) <= 0) return false;
    Decode(packet.data() + HEADER_LEN, out);
    return true;
}

}  // namespace nolvi
