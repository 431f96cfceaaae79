#pragma once

#include "sim/trainers/TrainerCommand.h"

namespace nolvi::sim::trainers::tacx {

inline constexpr char kService[] = "6e40fec1-b5a3-f393-e0a9-e50e24dcca9e";
inline constexpr char kNotify[] = "6e40fec2-b5a3-f393-e0a9-e50e24dcca9e";
inline constexpr char kWrite[] = "6e40fec3-b5a3-f393-e0a9-e50e24dcca9e";

inline constexpr std::size_t kFrameSize = 13;
inline constexpr std::uint8_t kPageGeneral = 16;
inline constexpr std::uint8_t kPageTrainer = 25;
inline constexpr std::uint8_t kPageTargetPower = 49;
inline constexpr std::uint8_t kPageTrackResistance = 51;
inline constexpr std::uint8_t kPageUserConfiguration = 55;

// The exclusive or of the bytes.
std::uint8_t Checksum(const Bytes& bytes, std::size_t count);
// A command frame: sync, length 9, acknowledged data, any channel, a page, a good checksum.
Decoded DecodeWrite(const Bytes& bytes);

// Trainer data (page 25): cadence, 12-bit power, and the status bit asking for the user
// configuration.
Bytes TrainerDataFrame(unsigned eventCount, int cadence, int watts, unsigned accumulatedWatts,
                       bool wantUserConfiguration);
// General data (page 16): elapsed time, distance and speed.
Bytes GeneralDataFrame(double elapsedSeconds, double distanceM, double speedMps);

}  // namespace nolvi::sim::trainers::tacx
