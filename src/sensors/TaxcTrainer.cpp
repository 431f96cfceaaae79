/*
 * Translates between the app and a trainer that exchanges framed 8-byte pages over Bluetooth.
 * Outgoing values become a page, BuildFrame wraps it with header and checksum, and Send writes it.
 * Incoming frames go through Read, which updates power and cadence and answers a request for the
 * user's weight. Writing depends on writeReady_, which Reset clears and the connecting row sets.
 */
#include "sensors/TaxcTrainer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "backend/LoginManager.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

constexpr std::uint8_t kSync = 0xA4;
// Counts the channel byte and the eight page bytes, not the sync, type or checksum.
constexpr std::uint8_t kMessageLength = 0x09;
constexpr std::uint8_t kAcknowledgedData = 0x4F;
constexpr std::uint8_t kChannel = 0x05;

// Byte positions of a received frame.
constexpr std::size_t kPageByte = 4;
constexpr std::size_t kCadenceByte = 6;
constexpr std::size_t kPowerLowByte = 9;
constexpr std::size_t kPowerHighAndStatusByte = 10;

// Fractions are cut off, not rounded.
std::uint16_t Field16(float value) {
    // NaN and anything outside the field are held, never wrapped.
    if (!(value > 0)) return 0;
    if (value >= 65535.f) return 0xFFFF;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::string TaxcTrainer::ServiceUUID() const {
    return "6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E";
}

std::string TaxcTrainer::SubscribeCharacteristic() const {
    return "6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E";
}

std::optional<std::string> TaxcTrainer::WriteCharacteristic() const {
    return "6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E";
}

TaxcTrainer::Frame TaxcTrainer::BuildFrame(const Page& page) {
    Frame frame{kSync, kMessageLength, kAcknowledgedData, kChannel};
    std::copy(page.begin(), page.end(), frame.begin() + 4);
    // XOR of the twelve bytes before it, so it must be computed after the page is copied in.
    std::uint8_t checksum = 0;
    for (std::size_t i = 0; i < 12; ++i) checksum ^= frame[i];
    frame[12] = checksum;
    return frame;
}

TaxcTrainer::Page TaxcTrainer::TrackResistance(float gradePercent) {
    // Without this a NaN would pass through min and max, become 0 in Field16 and be sent as -200
    // %. With it the trainer gets a flat road. A grade of 5 % gives 20500, sent low byte first as
    // 0x14 0x50.
    if (std::isnan(gradePercent)) gradePercent = 0;
    const float held = std::min(std::max(gradePercent, -200.f), 200.f);
    // Units of 0.01 % from -200 %: 0 … 40000.
    const std::uint16_t g = Field16((held + 200.f) * 100.f);
    return {kTrackResistancePage,
            0xFF,
            0xFF,
            0xFF,
            0xFF,
            static_cast<std::uint8_t>(g & 0xFF),
            static_cast<std::uint8_t>(g >> 8),
            0xFF};
}

TaxcTrainer::Page TaxcTrainer::TargetPower(int watts) {
    const int held = std::clamp(watts, 0, kMaxTargetPower);
    const auto p = static_cast<std::uint16_t>(held * 4);  // units of 0.25 W
    return {kTargetPowerPage,
            0xFF,
            0xFF,
            0xFF,
            0xFF,
            0xFF,
            static_cast<std::uint8_t>(p & 0xFF),
            static_cast<std::uint8_t>(p >> 8)};
}

TaxcTrainer::Page TaxcTrainer::UserConfiguration(float weightKg) {
    // 75 kg gives 7500, sent as 0x4C 0x1D. NaN or a negative weight is sent as 0.
    const std::uint16_t w = Field16(std::floor(weightKg / 0.01f));  // units of 0.01 kg
    return {kUserConfigPage,
            static_cast<std::uint8_t>(w & 0xFF),
            static_cast<std::uint8_t>(w >> 8),
            0xFF,
            0x8F,
            0x00,
            0xFF,
            0x00};
}

void TaxcTrainer::Read(SensorBytes bytes) {
    ResetTimeOuT();
    if (bytes.size() <= kPageByte) {
        CutShort(name(), bytes);
        return;
    }
    if (bytes[kPageByte] != kTrainerDataPage) return;
    if (bytes.size() <= kPowerHighAndStatusByte) {
        CutShort(name(), bytes);
        return;
    }
    const std::uint8_t status = bytes[kPowerHighAndStatusByte];
    // Power has 12 bits: a low byte of 0x2C with a status of 0x01 gives 44 + 256 = 300 W. The
    // upper status bits are masked off, and kNoPower keeps the previous reading.
    if (const int watts = bytes[kPowerLowByte] + 256 * (status & 0x0F); watts != kNoPower)
        _power = watts;
    _cadence = bytes[kCadenceByte];
    // _cadence holds the raw 255 in this case, so check _invalid before using it.
    _invalid = bytes[kCadenceByte] == 255;
    if (status & kUserConfigRequested) SendUserConfig();
}

void TaxcTrainer::Reset() {
    readReady_ = false;
    writeReady_ = false;
}

void TaxcTrainer::Send(const Page& page) {
    // Pages are dropped, not queued, while the link is not ready or the manager is busy. A dropped
    // weight is sent again when a later frame still carries the request bit.
    if (!writeReady_) return;
    if (SensorManager::instance && SensorManager::instance->busy) return;
    const Frame frame = BuildFrame(page);
    const std::vector<std::uint8_t> bytes(frame.begin(), frame.end());
    BluetoothLEHardwareInterface::WriteCharacteristic(
        address_, ServiceUUID(), *WriteCharacteristic(), bytes, static_cast<int>(bytes.size()),
        true, [link = link](const std::string&) {
            if (link.log) link.log("Write Succeeded");
        });
}

void TaxcTrainer::SetTrainerSlope(float slopepercentage) {
    Send(TrackResistance(slopepercentage));
}

void TaxcTrainer::SetTargetPower(int power) {
    Send(TargetPower(power));
}

void TaxcTrainer::SendUserConfig() {
    LoginManager* login = LoginManager::instance;
    if (!login || !login->loggedInUserInfo) return;
    Send(UserConfiguration(login->loggedInUserInfo->userWeight));
}

}  // namespace nolvi
