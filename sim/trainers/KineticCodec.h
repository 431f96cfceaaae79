#pragma once

#include <array>

#include "sim/trainers/TrainerCommand.h"

namespace nolvi::sim::trainers::kinetic {

inline constexpr char kService[] = "e9410200-b434-446b-b5cc-36592fc4c724";
inline constexpr char kNotify[] = "e9410201-b434-446b-b5cc-36592fc4c724";
inline constexpr char kWrite[] = "e9410203-b434-446b-b5cc-36592fc4c724";

// CRC-8 table of the reflected polynomial 0xE0 that keys the byte stream.
const std::array<std::uint8_t, 256>& Table();
// Both directions key the stream the same way: the salt is the last byte, in clear, and each
// byte's plain value moves the key on.
Bytes Scramble(const Bytes& plainWithSalt);
Bytes Descramble(const Bytes& scrambled);

// ERG (5 bytes) or simulation (13 bytes), scrambled.
Decoded DecodeWrite(const Bytes& bytes);
// The 20-byte power notification, scrambled with `salt`.
Bytes PowerNotification(int watts, int cadence, std::uint8_t salt);

}  // namespace nolvi::sim::trainers::kinetic
