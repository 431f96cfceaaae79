/*
 * Scrambles and descrambles Kinetic packets, decodes the commands written to the trainer and
 * builds its power notification. Both directions go through run(), whose key starts from the last
 * byte and moves on with each plain byte. Commands are therefore descrambled before a field is
 * read, and a notification is filled in completely before it is scrambled.
 */
#include "sim/trainers/KineticCodec.h"

#include <algorithm>

namespace nolvi::sim::trainers::kinetic {

namespace {

constexpr std::uint8_t kSeed = 0x42;
constexpr std::uint8_t kModeErg = 0x00;
constexpr std::uint8_t kModeSimulation = 0x03;

// plainFirst: the bytes are plain and go out scrambled; else the other way.
Bytes run(const Bytes& in, bool plainFirst) {
    Bytes out = in;
    // back() must not be called on an empty vector.
    if (in.empty()) return out;
    const auto& t = Table();
    std::uint8_t h = t[kSeed ^ in.back()];
    // The last byte is the salt and stays as it is, so the receiver can derive the same first key.
    for (std::size_t i = 0; i + 1 < in.size(); ++i) {
        const std::uint8_t p = plainFirst ? in[i] : static_cast<std::uint8_t>(in[i] ^ h);
        out[i] = static_cast<std::uint8_t>(p ^ h);
        // When descrambling, the line above has only restored the input byte; the plain value
        // replaces it here.
        if (!plainFirst) out[i] = p;
        h = t[h ^ p];
    }
    return out;
}

}  // namespace

const std::array<std::uint8_t, 256>& Table() {
    static const auto table = [] {
        std::array<std::uint8_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned v = i;
            // One step per bit, low bit first: 0x80 shifts down to 1 in seven steps, and the
            // eighth gives 0xE0.
            for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xE0 : v >> 1;
            t[i] = static_cast<std::uint8_t>(v);
        }
        return t;
    }();
    return table;
}

Bytes Scramble(const Bytes& plain) {
    return run(plain, true);
}

Bytes Descramble(const Bytes& scrambled) {
    return run(scrambled, false);
}

Decoded DecodeWrite(const Bytes& bytes) {
    // These lengths keep every index below in range.
    if (bytes.size() != 5 && bytes.size() != 13)
        return Decoded::Fail("kinetic: a command is 5 or 13 bytes");
    const Bytes p = Descramble(bytes);
    TrainerCommand c;
    if (p[0] != 0x00) return Decoded::Fail("kinetic: first byte is not 00");
    if (bytes.size() == 5 && p[1] == kModeErg) {
        c.targetWatts = static_cast<int>(Be16(p, 2));
        return Decoded::Ok(std::move(c));
    }
    if (bytes.size() == 13 && p[1] == kModeSimulation) {
        c.weightKg = Be16(p, 2) / 100.0;
        c.crr = Be16(p, 4) / 10000.0;
        // The wind coefficient goes as a plain factor; the model's cw is in kg/m.
        c.cw = Be16(p, 6) / 10000.0;
        // The grade is signed: 0xFF38 becomes -200, so -2 %.
        c.gradePercent = static_cast<std::int16_t>(Be16(p, 8)) / 100.0;
        return Decoded::Ok(std::move(c));
    }
    return Decoded::Fail("kinetic: unknown mode " + std::to_string(p[1]));
}

Bytes PowerNotification(int watts, int cadence, std::uint8_t salt) {
    Bytes p(20, 0);
    const int w = std::clamp(watts, 0, 0xFFFF);
    p[3] = static_cast<std::uint8_t>(w >> 8);
    p[4] = static_cast<std::uint8_t>(w & 0xFF);
    p[12] = static_cast<std::uint8_t>(std::clamp(cadence, 0, 255));
    // The salt must be in place before Scramble(), which takes its first key from it.
    p[19] = salt;
    return Scramble(p);
}

}  // namespace nolvi::sim::trainers::kinetic
