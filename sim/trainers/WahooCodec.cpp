/*
 * Decodes writes to a Wahoo control characteristic by their op code and builds the button and gear
 * reports. Each op code has its own length check before its value is read, and only a command that
 * passes gets a reply.
 */
#include "sim/trainers/WahooCodec.h"

namespace nolvi::sim::trainers::wahoo {

Decoded DecodeControl(const Bytes& b) {
    if (b.empty()) return Decoded::Fail("wahoo: empty command");
    TrainerCommand c;
    switch (b[0]) {
        case kSetErg:
            if (b.size() != 3) return Decoded::Fail("wahoo: target power needs 3 bytes");
            c.targetWatts = static_cast<int>(Le16(b, 1));
            break;
        case kSetWeight:
            // The fixed tail (40 and 510) marks the simulation mode command.
            if (b.size() != 7 || b[3] != 0x28 || b[4] != 0x00 || b[5] != 0xFE || b[6] != 0x01)
                return Decoded::Fail("wahoo: simulation mode needs 43 w w 28 00 FE 01");
            c.weightKg = Le16(b, 1) * 0.01;
            break;
        case kSetGrade:
            if (b.size() != 3) return Decoded::Fail("wahoo: grade needs 3 bytes");
            // The 16-bit range is centred on 0x8000: 0 is -100 %, 0x8000 is level and 0xC000 is 50
            // %.
            c.gradePercent = (Le16(b, 1) / 32768.0 - 1) * 100;
            break;
        default:
            return Decoded::Fail("wahoo: unknown op code " + std::to_string(b[0]));
    }
    // Refused writes have returned by now, so they carry no reply.
    c.reply = {0x01, b[0]};
    return Decoded::Ok(std::move(c));
}

Bytes ButtonReport(unsigned bit, bool pressed) {
    // The and keeps the shift within the 16-bit mask. Bit 9 pressed gives 0x0200, sent as 00 02
    // 80.
    const unsigned mask = 1u << (bit & 15);
    return {static_cast<std::uint8_t>(mask & 0xFF), static_cast<std::uint8_t>(mask >> 8),
            static_cast<std::uint8_t>(pressed ? 0x80 : 0x00)};
}

Bytes GearReport(int front, int rear) {
    return {0x01, 0x00, static_cast<std::uint8_t>(front), static_cast<std::uint8_t>(rear)};
}

}  // namespace nolvi::sim::trainers::wahoo
