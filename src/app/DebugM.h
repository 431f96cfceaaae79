#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/Component.h"

namespace nolvi {

// Developer self-test: at start it logs two trainer grade packets next to the bytes they must
// have, so a wrong encoding shows in the in-app log.
class DebugM : public Component {
public:
    using Packet = std::array<std::uint8_t, 3>;

    // The trainer's grade packet: 0x46 and (clamp(grade / 100, -1, 1) + 1) * 32768, truncated
    // and held to 16 bits, low byte first.
    static Packet SlopePacket(float gradePercent);
    // Each byte in upper-case hex without a leading zero, a blank after each.
    static std::string PacketText(const Packet& packet);

protected:
    void Start() override;
};

}  // namespace nolvi
