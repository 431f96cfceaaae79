/*
 * Builds inRide power packets backwards: from the watts and cadence a reader should see to the raw
 * wheel timings that yield them. PlainPacket() undoes the spin-down correction, solves the power
 * curve for a speed and stores that speed as a time per count. Scramble() then shuffles and masks
 * the finished packet, so it has to come second.
 */
#include "sim/trainers/InRideCodec.h"

#include <algorithm>
#include <cmath>

namespace nolvi::sim::trainers::inride {

namespace {

constexpr double kSpeedFactor = 20012.2578125;  // count × this / time = km/h
constexpr std::uint8_t kCount = 10;
constexpr double kCadenceScale = static_cast<double>(0.8652f);
constexpr double kCadenceOffset = static_cast<double>(5.2617f);
constexpr double kMph = static_cast<double>(0.621371f);
constexpr double kLinear = static_cast<double>(5.24482f);
constexpr double kCubic = 0.019168;

// Little-endian, low byte first; the buffer must already reach at + size.
void put(Bytes& b, std::size_t at, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// The curve power a corrected reading of `watts` needs, for a spin-down of `ms`.
double curvePower(double watts, bool pro, double ms) {
    const double c0 = pro ? static_cast<double>(104.97f) : static_cast<double>(236.2f);
    const double c1 = pro ? static_cast<double>(-0.021f) : static_cast<double>(-0.1425f);
    const double c2 = pro ? static_cast<double>(2.62f) : static_cast<double>(4.55f);
    const double k = static_cast<double>(0.00001f);
    // Inverts reading = curve * (1 + c2 * ms * k) + c0 + c1 * ms. For 200 W on the standard unit
    // at 1750 ms this is 213.175 / 1.079625, about 197.5.
    return (watts - c0 - c1 * ms) / (1 + c2 * ms * k);
}

// Miles per hour on the curve for a curve power; the curve rises steadily, so Newton's steps
// from above converge.
double mphFor(double curve) {
    // The sum of the cubic-only and linear-only solutions is never below the root for a positive
    // curve power.
    double m = std::cbrt(curve / kCubic) + curve / kLinear;
    for (int i = 0; i < 60; ++i) {
        const double f = kLinear * m + kCubic * m * m * m - curve;
        m -= f / (kLinear + 3 * kCubic * m * m);
    }
    return m;
}

}  // namespace

const std::array<std::array<std::uint8_t, 19>, 4>& Rows() {
    static constexpr std::array<std::array<std::uint8_t, 19>, 4> kRows{{
        {14, 15, 12, 16, 11, 5, 17, 3, 2, 1, 19, 13, 6, 4, 8, 9, 10, 18, 7},
        {12, 14, 8, 11, 16, 4, 7, 13, 18, 1, 3, 19, 6, 15, 9, 5, 10, 17, 2},
        {11, 5, 1, 9, 4, 18, 7, 15, 6, 2, 10, 12, 16, 3, 14, 13, 19, 17, 8},
        {13, 5, 18, 1, 3, 12, 15, 10, 14, 19, 16, 8, 6, 11, 2, 9, 4, 17, 7},
    }};
    return kRows;
}

Bytes PlainPacket(double watts, double cadence, const Unit& unit) {
    Bytes d(kPacketSize, 0);
    const bool pro = unit.calibration == Unit::Calibration::pro;
    // The reader takes a spin-down outside both ranges as 1.75 s of the standard unit.
    const double spindown = pro ? 5.0 : 1.75;
    // The spin-down goes out in 1/32768 s: 1.75 s is 57344. With no calibration 0 is sent, while
    // the power below is still worked out for 1.75 s.
    const std::uint32_t s = unit.calibration == Unit::Calibration::none
                                ? 0
                                : static_cast<std::uint32_t>(std::lround(spindown * 32768));
    put(d, 16, s, 4);
    // A cadence at or below the offset stays 0, since the subtraction would leave nothing to
    // encode. 90 gives 84.738 / 0.8652, rounded to 98.
    if (std::isfinite(cadence) && cadence > kCadenceOffset)
        put(d, 14,
            static_cast<std::uint64_t>(
                std::min(std::lround((std::min(cadence, 1000.0) - kCadenceOffset) / kCadenceScale),
                         0xFFFFL)),
            2);
    if (std::isfinite(watts) && watts > 0) {
        const double curve = curvePower(std::min(watts, 5000.0), pro, spindown * 1000);
        if (curve > 0) {
            const double kmh = mphFor(curve) / kMph;
            // At 30 km/h this is 200122.578 / 30, rounded to 6671. The upper limit lets the
            // doubled coasting interval still fit in 32 bits.
            const auto t = static_cast<std::uint32_t>(
                std::clamp(std::llround(kCount * kSpeedFactor / kmh), 1LL, 0x7FFFFFFFLL));
            put(d, 4, unit.coasting ? 2ull * t : t, 4);
            d[8] = kCount;
            put(d, 9, t, 4);
            d[13] = kCount;
        }
    }
    return d;
}

Bytes Scramble(const Bytes& plain, unsigned row) {
    const auto& rows = Rows();
    const unsigned r = row & 3;
    Bytes b(kPacketSize, 0);
    // The row number stays in clear in byte 0, as the reader needs it to undo the rest.
    b[0] = static_cast<std::uint8_t>((plain.at(0) & 0x3F) | (r << 6));
    // The row gives the target position of each plain byte. at() throws if the packet is shorter
    // than 20 bytes.
    for (std::size_t j = 0; j < 19; ++j) b[rows[r][j]] = plain.at(j + 1);
    // The mask follows the final position, so it is applied after the whole shuffle. For row 0,
    // byte 1 is masked with 12 + 11 = 23; row 3 wraps round to rows 0 and 1.
    for (std::size_t j = 0; j < 19; ++j)
        b[j + 1] ^= static_cast<std::uint8_t>((rows[(r + 1) % 4][j] + rows[(r + 2) % 4][j]) & 0xFF);
    return b;
}

}  // namespace nolvi::sim::trainers::inride
