#pragma once

#include "sim/trainers/TrainerCommand.h"

namespace nolvi::sim::trainers::elite {

inline constexpr char kService[] = "347b0001-7635-408b-8918-8ff3949ce592";
inline constexpr char kControl[] = "347b0010-7635-408b-8918-8ff3949ce592";
inline constexpr char kRiderInfo[] = "347b0001-7635-408b-8918-8ff3949ce592";

// Simulation (02 g g 50 33 7F 64) or target power (00 p p).
Decoded DecodeControl(const Bytes& bytes);
// Rider information: 02, rider kg, gear kg.
Decoded DecodeRiderInfo(const Bytes& bytes);

}  // namespace nolvi::sim::trainers::elite
