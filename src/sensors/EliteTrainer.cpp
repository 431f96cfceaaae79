/*
 * Decodes power and crank cadence from measurements and turns slope and power requests into byte
 * commands for a vendor service. Incoming values refresh the silence timer, then update the stored
 * power and crank state. Commands go out only while the driver is write-ready and the registry is
 * not busy, and the first slope request that gets through is spent on the weights.
 */
#include "sensors/EliteTrainer.h"

#include <algorithm>
#include <cmath>

#include "backend/LoginManager.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "sensors/Profiles.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

// Kilograms to one byte: halves to even (the default rounding mode), clamped, never wrapped.
std::uint8_t WeightByte(float kg) {
    // NaN would pass both range checks below, and casting it to a byte is undefined.
    if (std::isnan(kg)) return 0;
    // 72.5 becomes 72 and 73.5 becomes 74.
    const float rounded = std::nearbyint(kg);
    if (rounded <= 0) return 0;
    if (rounded >= 255.f) return 255;
    return static_cast<std::uint8_t>(rounded);
}

}  // namespace

std::vector<std::uint8_t> EliteTrainer::RiderInfoCommand(float riderKg, float gearKg) {
    return {0x02, WeightByte(riderKg), WeightByte(gearKg)};
}

std::vector<std::uint8_t> EliteTrainer::SimulationCommand(float slopepercentage) {
    // The clamp would let NaN through, so it is replaced first.
    const float grade = std::isnan(slopepercentage) ? 0.f : slopepercentage;
    // At most 400 x 100: always inside the 16 bits.
    const auto g =
        static_cast<std::uint16_t>((std::min(std::max(grade, -200.f), 200.f) + 200.f) * 100.f);
    // The offset of 200 keeps the grade field unsigned, low byte first: 5 percent is 20500, sent
    // as 14 50.
    return {0x02,
            static_cast<std::uint8_t>(g & 0xFF),
            static_cast<std::uint8_t>(g >> 8),
            0x50,
            0x33,
            0x7F,
            0x64};
}

std::vector<std::uint8_t> EliteTrainer::TargetPowerCommand(int power) {
    const auto p = static_cast<std::uint16_t>(std::clamp(power, 0, 65535));
    // 250 W is sent as 00 FA 00.
    return {0x00, static_cast<std::uint8_t>(p & 0xFF), static_cast<std::uint8_t>(p >> 8)};
}

std::string EliteTrainer::SubscribeCharacteristic() const {
    return profiles::PlatformUUID(profiles::kCyclingPowerMeasurement);
}

void EliteTrainer::Read(SensorBytes bytes) {
    // Even a value that turns out to be cut short restarts the silence timer.
    ResetTimeOuT();
    const auto record = profiles::ParseCyclingPower(bytes);
    // Stored before the completeness check, so a cut value can still update the power.
    if (record.power) _power = *record.power;
    if (!record.complete) {
        CutShort(name(), bytes);
        return;
    }
    if (record.crank) {
        ComputeCrankCadence(CadenceVariant::power, crank,
                            static_cast<double>(record.crank->revolutions),
                            record.crank->eventTime);
    } else if (!record.hasWheel) {
        // Said once per change to invalid; wheel data alone keeps the cadence as it is.
        if (!crank.invalid && link.removeMobileCadence) link.removeMobileCadence();
        // Stays set until ComputeCrankCadence works out a new cadence of at most 254.
        crank.invalid = true;
    }
}

void EliteTrainer::Reset() {
    readReady_ = false;
    writeReady_ = false;
}

bool EliteTrainer::MayCommand() const {
    if (!writeReady_) return false;
    // A missing registry counts as not busy.
    return !(SensorManager::instance && SensorManager::instance->busy);
}

void EliteTrainer::WriteTo(const char* characteristic, const std::vector<std::uint8_t>& bytes,
                           std::function<void(const std::string&)> done) {
    BluetoothLEHardwareInterface::WriteCharacteristic(address_, kService, characteristic, bytes,
                                                      static_cast<int>(bytes.size()), true,
                                                      std::move(done));
}

void EliteTrainer::SetTrainerSlope(float slopepercentage) {
    // Checked before riderInfoSent is touched, so a refused call does not use up the one sending
    // of the weights.
    if (!MayCommand()) return;
    if (!riderInfoSent) {
        // A failed write is not repeated: nothing depends on its outcome.
        riderInfoSent = true;
        float rider = kDefaultRiderWeight;
        float gear = kDefaultGearWeight;
        if (LoginManager::instance && LoginManager::instance->loggedInUserInfo) {
            rider = LoginManager::instance->loggedInUserInfo->userWeight;
            gear = LoginManager::instance->loggedInUserInfo->gearWeight;
        }
        // The callback captures a copy of the log function, not this, so it does not depend on the
        // driver still existing.
        WriteTo(kRiderInfo, RiderInfoCommand(rider, gear), [log = link.log](const std::string&) {
            if (log) log("Elite set weight Write Succeeded");
        });
        // This call's slope is not sent; the grade goes out from the next permitted call on.
        return;
    }
    WriteTo(kControl, SimulationCommand(slopepercentage), [log = link.log](const std::string&) {
        if (log) log("Elite SetIndoorBikeSimulationParameter Write Succeeded");
    });
}

void EliteTrainer::SetTargetPower(int power) {
    if (!MayCommand()) return;
    WriteTo(kControl, TargetPowerCommand(power), [log = link.log](const std::string&) {
        if (log) log("Elite set target power Write Succeeded");
    });
}

}  // namespace nolvi
