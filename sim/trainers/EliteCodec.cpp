/*
 * Turns the bytes written to an Elite trainer into a TrainerCommand, or into an error text when
 * the length, op code or fixed bytes do not match. Each decoder checks the size before it reads a
 * field and keeps no state.
 */
#include "sim/trainers/EliteCodec.h"

namespace nolvi::sim::trainers::elite {

Decoded DecodeControl(const Bytes& b) {
    TrainerCommand c;
    if (b.size() == 3 && b[0] == 0x00) {
        c.targetWatts = static_cast<int>(Le16(b, 1));
        return Decoded::Ok(std::move(c));
    }
    if (b.size() == 7 && b[0] == 0x02) {
        if (b[3] != 0x50 || b[4] != 0x33 || b[5] != 0x7F || b[6] != 0x64)
            return Decoded::Fail("elite: simulation tail is not 50 33 7F 64");
        // Hundredths of a percent, shifted up by 200: 20550 gives 205.5 - 200 = 5.5 %.
        c.gradePercent = Le16(b, 1) / 100.0 - 200;
        return Decoded::Ok(std::move(c));
    }
    return Decoded::Fail("elite: not a simulation or target power command");
}

Decoded DecodeRiderInfo(const Bytes& b) {
    if (b.size() != 3 || b[0] != 0x02) return Decoded::Fail("elite: rider information is 02 w g");
    TrainerCommand c;
    c.weightKg = b[1];
    c.gearKg = b[2];
    return Decoded::Ok(std::move(c));
}

}  // namespace nolvi::sim::trainers::elite
