#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nolvi::sim::trainers {

using Bytes = std::vector<std::uint8_t>;

// What one accepted write asks of a trainer; every field the write does not carry stays empty.
struct TrainerCommand {
    std::optional<int> targetWatts;      // ERG
    std::optional<double> gradePercent;  // simulation
    std::optional<double> crr;
    std::optional<double> cw;  // kg/m
    std::optional<double> weightKg;
    std::optional<double> gearKg;
    // Tacx: the user configuration arrived (the trainer stops asking for it).
    bool userConfiguration = false;
    Bytes reply;  // the indication that answers the write, when the protocol has one
};

// A decoder's answer: the command, or why the bytes were refused.
struct Decoded {
    std::optional<TrainerCommand> command;
    std::string error;
    static Decoded Fail(std::string why) { return {std::nullopt, std::move(why)}; }
    static Decoded Ok(TrainerCommand c) { return {std::move(c), {}}; }
};

inline unsigned Le16(const Bytes& b, std::size_t at) {
    return b[at] | (static_cast<unsigned>(b[at + 1]) << 8);
}
inline unsigned Be16(const Bytes& b, std::size_t at) {
    return (static_cast<unsigned>(b[at]) << 8) | b[at + 1];
}

}  // namespace nolvi::sim::trainers
