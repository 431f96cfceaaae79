/*
 * Computes power and cadence from a timing packet in three steps that hold no state: Decode
 * unscrambles it, Fields picks out the numbers and Evaluate works out the reading, which Read
 * stores. Evaluate takes the speed from the first interval, compares it with the second to detect
 * coasting, and puts it through a power curve corrected by the spin-down time.
 */
#include "sensors/KurtInRidePower.h"

#include <cmath>

namespace nolvi {

namespace {

// Widened from single precision, as the sensor's maker computes them.
constexpr double kCadenceSlope = 0.8652f;
constexpr double kCadenceOffset = 5.2617f;
constexpr double kMph = 0.621371f;
constexpr double kCurveLinear = 5.24482f;
constexpr double kCurveCubic = 0.019168;
// km/h from one count per tick of the interval clock.
constexpr double kSpeedScale = 20012.2578125;
constexpr double kCorrectionScale = 0.00001f;

// For curve power p and a spin-down of b milliseconds the correction adds c0 + c1 * b + c2 * b * p
// * kCorrectionScale.
struct Correction {
    double c0, c1, c2;
};
constexpr Correction kPro{104.97f, -0.021f, 2.62f};
constexpr Correction kStandard{236.2f, -0.1425f, 4.55f};
constexpr double kCoastingPro = 20;
constexpr double kCoastingStandard = 200;

// No sensor reaches this; it keeps an absurd packet from overflowing the integer.
constexpr float kMaxPower = 65535;

std::uint32_t Le32(const std::array<std::uint8_t, KurtInRidePower::kPacketLength>& d,
                   std::size_t at) {
    // The top byte is widened first, since as an int a value from 0x80 on would be shifted into
    // the sign bit.
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t{d[at + 3]} << 24);
}

// In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(float v) {
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

const std::array<std::array<std::uint8_t, 19>, 4> KurtInRidePower::indices{{
    {14, 15, 12, 16, 11, 5, 17, 3, 2, 1, 19, 13, 6, 4, 8, 9, 10, 18, 7},
    {12, 14, 8, 11, 16, 4, 7, 13, 18, 1, 3, 19, 6, 15, 9, 5, 10, 17, 2},
    {11, 5, 1, 9, 4, 18, 7, 15, 6, 2, 10, 12, 16, 3, 14, 13, 19, 17, 8},
    {13, 5, 18, 1, 3, 12, 15, 10, 14, 19, 16, 8, 6, 11, 2, 9, 4, 17, 7},
}};

std::string KurtInRidePower::ServiceUUID() const {
    return "E9410100-B434-446B-B5CC-36592FC4C724";
}

std::string KurtInRidePower::SubscribeCharacteristic() const {
    return "E9410101-B434-446B-B5CC-36592FC4C724";
}

std::optional<std::array<std::uint8_t, KurtInRidePower::kPacketLength>> KurtInRidePower::Decode(
    SensorBytes raw) {
    if (raw.size() < kPacketLength) return std::nullopt;
    std::array<std::uint8_t, kPacketLength> b{};
    for (std::size_t i = 0; i < kPacketLength; ++i) b[i] = raw[i];
    // The header byte is neither masked nor moved, so the row can be read first. For 0x80 r is 2:
    // rows 3 and 0 form the mask and row 2 gives the order.
    const std::size_t r = b[0] >> 6;
    for (std::size_t j = 0; j < 19; ++j)
        b[j + 1] ^= static_cast<std::uint8_t>(indices[(r + 1) % 4][j] + indices[(r + 2) % 4][j]);
    std::array<std::uint8_t, kPacketLength> d{};
    d[0] = b[0];
    // Needs the finished unmasking above, since the source byte can lie anywhere in the packet
    // after the header.
    for (std::size_t j = 0; j < 19; ++j) d[j + 1] = b[indices[r][j]];
    return d;
}

KurtInRidePower::Packet KurtInRidePower::Fields(const std::array<std::uint8_t, kPacketLength>& d) {
    Packet p;
    p.firstTime = Le32(d, 4);
    p.firstCount = d[8];
    p.secondTime = Le32(d, 9);
    p.secondCount = d[13];
    p.cadenceCount = static_cast<std::uint16_t>(d[14] | (d[15] << 8));
    p.spindown = Le32(d, 16);
    return p;
}

KurtInRidePower::Reading KurtInRidePower::Evaluate(const Packet& packet) {
    Reading out;
    // A count of 0 stays 0 instead of becoming the offset's 5. A count of 100 gives 91.78, so 92;
    // from 289 on (255.3) the result is 255 and invalid.
    if (packet.cadenceCount != 0) {
        const auto c = static_cast<float>(packet.cadenceCount * kCadenceSlope + kCadenceOffset);
        out.cadence = RoundHalfEven(c);
        if (out.cadence > 254) {
            out.cadence = Icadence::kNoCadence;
            out.cadenceInvalid = true;
        }
    }

    float v = static_cast<float>(packet.spindown) / 32768.f;
    if (SpindownMin <= v && v <= SpindownMax) {
        out.pro = false;
    } else if (SpindownMinPro <= v && v <= SpindownMaxPro) {
        out.pro = true;
    } else {
        out.pro = false;
        // A spin-down outside both ranges, 0 included, is taken as 1.75 s on the standard curve.
        v = (SpindownMin + SpindownMax) / 2;
    }

    const double t1 = packet.firstTime, n1 = packet.firstCount;
    const double t2 = packet.secondTime, n2 = packet.secondCount;
    const double s1 = (t1 != 0 && n1 != 0) ? n1 * kSpeedScale / t1 : 0;

    // An interval without counts has no time per count: it takes no part in the test.
    if (t1 != 0 && t2 != 0 && n1 != 0 && n2 != 0) {
        // Positive when the first interval took longer per count. The speed difference below is
        // then positive too, so e grows with both.
        const double d = t1 / n1 - t2 / n2;
        if (d > 0) {
            const double e = d * (n2 * kSpeedScale / t2 - s1);
            out.coasting = e > (out.pro ? kCoastingPro : kCoastingStandard);
        }
    }
    // Coasting leaves power at 0 but keeps the cadence already worked out.
    if (out.coasting) return out;

    const double m = s1 * kMph;
    double p = kCurveLinear * m + kCurveCubic * m * m * m;
    // A still wheel skips the correction, whose constant would otherwise show as power. At 20 mph
    // the curve gives 258.24; with the standard correction at 1.75 s that becomes 265.63, so 266
    // W.
    if (p > 0 && v > 0) {
        const double b = v * 1000.f;
        const Correction& c = out.pro ? kPro : kStandard;
        p = p + c.c0 + c.c1 * b + c.c2 * b * p * kCorrectionScale;
        if (p < 0) p = 0;
    }
    out.power = RoundHalfEven(std::fmin(static_cast<float>(p), kMaxPower));
    return out;
}

void KurtInRidePower::Read(SensorBytes bytes) {
    ResetTimeOuT();
    const auto decoded = Decode(bytes);
    // A short packet keeps the previous power and cadence.
    if (!decoded) {
        CutShort(name(), bytes);
        return;
    }
    const Reading r = Evaluate(Fields(*decoded));
    _power = r.power;
    _cadence = r.cadence;
    _invalid = r.cadenceInvalid;
}

void KurtInRidePower::Reset() {
    readReady_ = false;
    writeReady_ = false;
    _invalid = false;
}

}  // namespace nolvi
