/*
 * Reads power and cadence from a trainer, and sends it grade or ERG commands, in packets scrambled
 * by a hash chain. The last byte is a salt sent in clear that starts the chain; each earlier byte
 * is XORed with the running hash, which then takes in the plain byte. SimulationCommand and
 * ErgCommand build plain packets ending in the salt, Send scrambles and writes them, and Read
 * descrambles what arrives. There is no control handshake: commands need only writeReady_ and a
 * manager that is not busy.
 */
#include "sensors/KurtSmartControlTrainer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "backend/LoginManager.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

constexpr std::uint8_t kSimulationMode = 0x03;
constexpr std::uint8_t kErgMode = 0x00;
constexpr float kRollingResistance = 0.004f;
constexpr float kWindResistance = 0.6f;
constexpr float kMaxGrade = 45;
// A notification carries power and cadence only from this length on.
constexpr std::size_t kPowerDataLength = 14;

// Rounded half to even and held to the unsigned 16-bit field: a product of 65536 or more
// sends 65535, never a wrapped value.
std::uint16_t Unsigned16(float value) {
    const float r = std::nearbyint(value);
    // Written as a negation so that NaN also gives 0 instead of reaching the integer conversion.
    if (!(r > 0)) return 0;
    if (r >= 65535.f) return 0xFFFF;
    return static_cast<std::uint16_t>(r);
}

void PutBig16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

std::function<std::uint8_t()> UniformSalt() {
    // Held by shared_ptr so that copies of the returned function draw from one engine instead of
    // repeating the same sequence.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] {
        // Drawn as int because the standard distribution does not support 8-bit types.
        return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(*engine));
    };
}

}  // namespace

KurtSmartControlTrainer::KurtSmartControlTrainer() : salt(UniformSalt()) {}

const KurtSmartControlTrainer::Table& KurtSmartControlTrainer::Crc8Table() {
    static const Table table = [] {
        Table t{};
        for (int i = 0; i < 256; ++i) {
            unsigned v = static_cast<unsigned>(i);
            // Works from the lowest bit up: an index of 1 becomes 0xE0 on the first step and ends
            // as 0x91 after eight.
            for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ 0xE0 : v >> 1;
            t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
        }
        return t;
    }();
    return table;
}

std::string KurtSmartControlTrainer::ServiceUUID() const {
    return "E9410200-B434-446B-B5CC-36592FC4C724";
}

std::string KurtSmartControlTrainer::SubscribeCharacteristic() const {
    return "E9410201-B434-446B-B5CC-36592FC4C724";
}

std::optional<std::string> KurtSmartControlTrainer::WriteCharacteristic() const {
    return "E9410203-B434-446B-B5CC-36592FC4C724";
}

std::vector<std::uint8_t> KurtSmartControlTrainer::SimulationCommand(float weightKg,
                                                                     float gradePercent,
                                                                     std::uint8_t salt) {
    // clamp would pass NaN through, and its conversion to an integer below is undefined.
    if (std::isnan(gradePercent)) gradePercent = 0;
    const float grade = std::clamp(gradePercent, -kMaxGrade, kMaxGrade);
    // The clamp limits this to ±4500, which fits 16 bits. A grade of -2.5 % becomes -250 and is
    // sent as FF 06.
    const auto gradeField = static_cast<std::int16_t>(std::nearbyint(grade * 100.f));
    std::vector<std::uint8_t> out{0x00, kSimulationMode};
    // Hundredths of a kilogram: 75 kg becomes 7500, sent as 1D 4C. From 655.35 kg up the field
    // stays at its maximum.
    PutBig16(out, Unsigned16(weightKg * 100.f));
    PutBig16(out, Unsigned16(kRollingResistance * 10000.f));
    PutBig16(out, Unsigned16(kWindResistance * 10000.f));
    PutBig16(out, static_cast<std::uint16_t>(gradeField));
    PutBig16(out, 0);  // wind speed
    out.push_back(salt);
    return out;
}

std::vector<std::uint8_t> KurtSmartControlTrainer::ErgCommand(int watts, std::uint8_t salt) {
    std::vector<std::uint8_t> out{0x00, kErgMode};
    // 250 W is sent as 00 FA; a negative target is sent as 0.
    PutBig16(out, static_cast<std::uint16_t>(std::clamp(watts, 0, 0xFFFF)));
    out.push_back(salt);
    return out;
}

std::vector<std::uint8_t> KurtSmartControlTrainer::Scramble(std::vector<std::uint8_t> plain) {
    if (plain.empty()) return plain;
    std::uint8_t h = hash8WithSeed(kSeed, plain.back());
    for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
        // Saved before the XOR because the chain continues from the plain byte, the one Descramble
        // also has at this point.
        const std::uint8_t p = plain[i];
        plain[i] = p ^ h;
        h = hash8WithSeed(h, p);
    }
    return plain;
}

std::vector<std::uint8_t> KurtSmartControlTrainer::Descramble(SensorBytes received) {
    std::vector<std::uint8_t> out(received.begin(), received.end());
    if (out.empty()) return out;
    std::uint8_t h = hash8WithSeed(kSeed, out.back());
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        out[i] ^= h;
        // Has to follow the XOR: out[i] is now the plain byte that Scramble hashed.
        h = hash8WithSeed(h, out[i]);
    }
    return out;
}

void KurtSmartControlTrainer::Read(SensorBytes bytes) {
    ResetTimeOuT();
    // A short notification zeroes both values rather than keeping the last ones.
    if (bytes.size() < kPowerDataLength) {
        CutShort(name(), bytes);
        _power = 0;
        _cadence = 0;
        return;
    }
    const auto p = Descramble(bytes);
    // High byte first: 01 2C is 300 W.
    _power = p[3] * 256 + p[4];
    // At the minimum length of 14 the salt is byte 13, so byte 12 is still a descrambled data
    // byte.
    _cadence = p[12];
}

void KurtSmartControlTrainer::Reset() {
    readReady_ = false;
    writeReady_ = false;
}

// Takes the plain packet with its salt last; callers must not scramble it themselves.
void KurtSmartControlTrainer::Send(const std::vector<std::uint8_t>& plain) {
    const auto bytes = Scramble(plain);
    BluetoothLEHardwareInterface::WriteCharacteristic(
        address_, ServiceUUID(), *WriteCharacteristic(), bytes, static_cast<int>(bytes.size()),
        true, [link = link](const std::string&) {
            if (link.log) link.log("Write Succeeded");
        });
}

void KurtSmartControlTrainer::SetTrainerSlope(float slopepercentage) {
    if (!writeReady_) return;
    if (SensorManager::instance && SensorManager::instance->busy) return;
    float weight = kDefaultWeightKg;
    // Without a logged-in user the default weight is sent; a user's weight is rounded to whole
    // kilograms.
    if (LoginManager* login = LoginManager::instance; login && login->loggedInUserInfo)
        weight = std::nearbyint(login->loggedInUserInfo->userWeight);
    // An unset salt function gives salt 0.
    Send(SimulationCommand(weight, slopepercentage, salt ? salt() : 0));
}

void KurtSmartControlTrainer::SetTargetPower(int power) {
    if (!writeReady_) return;
    if (SensorManager::instance && SensorManager::instance->busy) return;
    Send(ErgCommand(power, salt ? salt() : 0));
}

}  // namespace nolvi
