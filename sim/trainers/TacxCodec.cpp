/*
 * Packs and unpacks the 13-byte frames of a Tacx trainer: four header bytes, an eight-byte page
 * and a checksum. DecodeWrite() checks size, header and checksum before it looks at the page
 * number, then fills only the fields that page carries. The two frame builders scale and clamp
 * their values and leave header and checksum to frame().
 */
#include "sim/trainers/TacxCodec.h"

#include <algorithm>
#include <cmath>

namespace nolvi::sim::trainers::tacx {

namespace {

constexpr std::uint8_t kSync = 0xA4;
// Counts the channel byte and the eight page bytes.
constexpr std::uint8_t kLength = 0x09;
constexpr std::uint8_t kBroadcast = 0x4E;
constexpr std::uint8_t kAcknowledged = 0x4F;
constexpr std::uint8_t kChannel = 0x05;
constexpr std::uint8_t kInUse = 0x30;  // equipment state 3 in the top nibble

// The page must be exactly eight bytes, or the length byte would be wrong.
Bytes frame(const Bytes& page) {
    Bytes f{kSync, kLength, kBroadcast, kChannel};
    f.insert(f.end(), page.begin(), page.end());
    f.push_back(Checksum(f, f.size()));
    return f;
}

// Keeps the low eight bits, so running counters wrap at 256.
std::uint8_t byte(long v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

}  // namespace

std::uint8_t Checksum(const Bytes& b, std::size_t count) {
    std::uint8_t x = 0;
    // Because this is an exclusive or, a whole frame with its checksum included gives 0.
    for (std::size_t i = 0; i < count && i < b.size(); ++i) x ^= b[i];
    return x;
}

Decoded DecodeWrite(const Bytes& b) {
    if (b.size() != kFrameSize) return Decoded::Fail("tacx: a frame is 13 bytes");
    if (b[0] != kSync || b[1] != kLength || b[2] != kAcknowledged)
        return Decoded::Fail("tacx: not an acknowledged data message");
    if (Checksum(b, 12) != b[12]) return Decoded::Fail("tacx: bad checksum");
    TrainerCommand c;
    switch (b[4]) {
        case kPageTrackResistance:
            // 20350 gives 203.5 - 200 = 3.5 %.
            c.gradePercent = Le16(b, 9) / 100.0 - 200;
            break;
        case kPageTargetPower:
            // The field is in quarter watts and the division drops the fraction: 1003 gives 250.
            c.targetWatts = static_cast<int>(Le16(b, 10) / 4);
            break;
        case kPageUserConfiguration:
            c.weightKg = Le16(b, 5) * 0.01;
            c.userConfiguration = true;
            break;
        default:
            return Decoded::Fail("tacx: unsupported page " + std::to_string(b[4]));
    }
    return Decoded::Ok(std::move(c));
}

Bytes TrainerDataFrame(unsigned eventCount, int cadence, int watts, unsigned accumulatedWatts,
                       bool wantUserConfiguration) {
    const int w = std::clamp(watts, 0, 0xFFF);
    const std::uint8_t status = wantUserConfiguration ? 0x40 : 0x00;
    // The power's top four bits share a byte with the status: 300 W is 0x12C, sent as 2C and then
    // 01, or 41 when the user configuration is wanted.
    return frame({kPageTrainer, byte(eventCount), byte(std::clamp(cadence, 0, 254)),
                  byte(accumulatedWatts), byte(accumulatedWatts >> 8), byte(w),
                  static_cast<std::uint8_t>(((w >> 8) & 0x0F) | status), kInUse});
}

Bytes GeneralDataFrame(double elapsedSeconds, double distanceM, double speedMps) {
    constexpr std::uint8_t kTrainerType = 25;
    constexpr std::uint8_t kNoHeartRate = 0xFF;
    // Millimetres per second: 10 m/s is 10000, sent as 10 27.
    const long speed = std::clamp(std::lround(speedMps * 1000), 0L, 0xFFFEL);
    // Time in quarter seconds wraps every 64 s and distance every 256 m, so a receiver has to add
    // up differences.
    return frame({kPageGeneral, kTrainerType, byte(std::lround(elapsedSeconds * 4)),
                  byte(std::lround(distanceM)), byte(speed), byte(speed >> 8), kNoHeartRate,
                  kInUse});
}

}  // namespace nolvi::sim::trainers::tacx
