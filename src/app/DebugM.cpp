/*
 * Encodes a road grade as a three-byte packet and logs two samples beside their expected bytes at
 * start.
 */
#include "app/DebugM.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Log.h"

namespace nolvi {

DebugM::Packet DebugM::SlopePacket(float gradePercent) {
    // NaN would pass through clamp, and converting it to an integer is undefined.
    if (!std::isfinite(gradePercent)) gradePercent = 0;
    const float grade = std::clamp(gradePercent / 100.f, -1.f, 1.f);
    // For 1.4439121 this is about 33241.1, truncated to 0x81D9 and sent as D9 81. For -4.453297 it
    // is about 31308.7; truncation gives 0x7A4C, where rounding would give 0x7A4D.
    const float scaled = (grade + 1.f) * 65536.f * 0.5f;
    // A grade of +100 % gives 65536, one past what 16 bits hold.
    const auto value = static_cast<std::uint16_t>(std::min(scaled, 65535.f));
    return {0x46, static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

std::string DebugM::PacketText(const Packet& packet) {
    std::string text;
    for (std::uint8_t b : packet) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%X", b);
        text += buf;
        text += ' ';
    }
    return text;
}

void DebugM::Start() {
    const auto logPacket = [](float grade) {
        Log::Info("[SLOPE DEBUG] BLE WAHOO slope packet: " + PacketText(SlopePacket(grade)));
    };
    Log::Info("expecting 46 D9 81");
    logPacket(1.4439121f);
    Log::Info("expecting 46 4C 7A ");
    logPacket(-4.453297f);
}

}  // namespace nolvi
