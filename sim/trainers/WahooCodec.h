#pragma once

#include "sim/trainers/TrainerCommand.h"

namespace nolvi::sim::trainers::wahoo {

inline constexpr char kControl[] = "a026e005-0a7d-4ab3-97fa-f1500f9feb8b";
inline constexpr char kBikeService[] = "a026ee0d-0a7d-4ab3-97fa-f1500f9feb8b";
inline constexpr char kButtons[] = "a026e03c-0a7d-4ab3-97fa-f1500f9feb8b";
inline constexpr char kGears[] = "a026e03a-0a7d-4ab3-97fa-f1500f9feb8b";

inline constexpr std::uint8_t kSetErg = 0x42;
inline constexpr std::uint8_t kSetWeight = 0x43;
inline constexpr std::uint8_t kSetGrade = 0x46;

// A write to the control characteristic; accepted ones reply 01 and the op code.
Decoded DecodeControl(const Bytes& bytes);
// A buttons report of one button: the mask with its bit, then its byte (bit 7: pressed).
Bytes ButtonReport(unsigned bit, bool pressed);
// A gears report: flags (bit 0: gears valid), front and rear index from 0.
Bytes GearReport(int front, int rear);

}  // namespace nolvi::sim::trainers::wahoo
