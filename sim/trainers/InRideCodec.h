#pragma once

#include <array>

#include "sim/trainers/TrainerCommand.h"

namespace nolvi::sim::trainers::inride {

inline constexpr char kService[] = "e9410100-b434-446b-b5cc-36592fc4c724";
inline constexpr char kNotify[] = "e9410101-b434-446b-b5cc-36592fc4c724";

inline constexpr std::size_t kPacketSize = 20;
// The shuffle and mask rows; each is a permutation of 1 … 19.
const std::array<std::array<std::uint8_t, 19>, 4>& Rows();

struct Unit {
    enum class Calibration { standard, pro, none } calibration = Calibration::standard;
    bool coasting = false;  // the first interval slower, as when the rider stops pedalling
};

// The fields of a plain packet (20 bytes) that reads as `watts` and `cadence`.
Bytes PlainPacket(double watts, double cadence, const Unit& unit);
// Shuffled and masked by `row` (0 … 3), which goes into the header's top two bits.
Bytes Scramble(const Bytes& plain, unsigned row);

}  // namespace nolvi::sim::trainers::inride
