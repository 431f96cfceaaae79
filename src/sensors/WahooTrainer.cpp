/*
 * Turns the trainer's cycling power notifications into power and crank cadence, and sends grade,
 * simulation and target power as small command packets, low byte first. Commands pass MayCommand
 * first and are dropped, not queued, while the link is not ready or the sensor manager is busy. On
 * the bike model the first slope that gets through also starts the button subscription, whose
 * confirmation starts the gear subscription. The subscription callbacks can arrive late, so they
 * test Alive() before touching the object.
 */
#include "sensors/WahooTrainer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/AppLog.h"
#include "backend/LoginManager.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "sensors/Profiles.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

// The range tests come before the cast because converting a NaN or out-of-range float to an
// integer is undefined in C++. What is left loses its fraction: 34406.4 becomes 34406.
std::uint16_t Clamp16(float value) {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= 65535.f) return 65535;
    return static_cast<std::uint16_t>(value);
}

// A negative value becomes 0 and 70000 becomes 65535, where a bare cast would wrap.
std::uint16_t Clamp16(int value) {
    return static_cast<std::uint16_t>(std::clamp(value, 0, 65535));
}

// to_chars writes the shortest text that reads back as the same float, whatever the locale, and 32
// characters hold it. It adds no terminating zero, so the string is built from the end pointer.
std::string FloatText(float value) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// The field reads of the bike's notifications; none past the end.
std::optional<std::uint32_t> Field(SensorBytes bytes, int size, int at) {
    // As the callers use it, size counts bits while at counts bytes.
    return SensorManager::ReadField(bytes, size, at);
}

}  // namespace

std::vector<std::uint8_t> WahooTrainer::GradeCommand(float slopepercentage) {
    // A NaN grade rides level rather than reaching the cast.
    const float grade = std::isnan(slopepercentage) ? 0.f : slopepercentage;
    // The range -100 % to +100 % is laid over the 16-bit field, with level ground at 32768. For 5
    // %, unit is 0.05 and 1.05 * 32768 gives 34406, or 0x8666, so the command is 46 66 86.
    const float unit = std::min(std::max(grade / 100.f, -1.f), 1.f);
    // +100 % would be 65536: the field stays at its top instead of wrapping to 0.
    const std::uint16_t u = Clamp16((unit + 1.f) * 65536.f * 0.5f);
    return {0x46, static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)};
}

std::vector<std::uint8_t> WahooTrainer::SimulationCommand(float weightKg) {
    // The weight goes out in hundredths: 65 becomes 6500, or 0x1964, sent as 64 19. Anything above
    // 655.35 stays at 65535.
    const std::uint16_t m = Clamp16(weightKg * 100.f);
    // Bytes 3-6: the fixed 16-bit values 40 and 510.
    return {0x43,
            static_cast<std::uint8_t>(m & 0xFF),
            static_cast<std::uint8_t>(m >> 8),
            0x28,
            0x00,
            0xFE,
            0x01};
}

std::vector<std::uint8_t> WahooTrainer::TargetPowerCommand(int power) {
    // A target of 250 is 0x00FA and is sent as 42 FA 00; a negative target is sent as 0.
    const std::uint16_t p = Clamp16(power);
    return {0x42, static_cast<std::uint8_t>(p & 0xFF), static_cast<std::uint8_t>(p >> 8)};
}

std::string WahooTrainer::ServiceUUID() const {
    return profiles::PlatformUUID(profiles::kCyclingPowerService);
}

std::string WahooTrainer::SubscribeCharacteristic() const {
    return profiles::PlatformUUID(profiles::kCyclingPowerMeasurement);
}

void WahooTrainer::Read(SensorBytes bytes) {
    // Done before parsing, so even a notification that turns out cut short restarts the timeout
    // that makes power() and cadence() return 0.
    ResetTimeOuT();
    // No feature read and no doubling: the trainer is the whole power.
    const auto record = profiles::ParseCyclingPower(bytes);
    // Power is taken before the completeness test: a record cut off after its power field still
    // updates it, while cadence keeps its last state.
    if (record.power) _power = *record.power;
    if (!record.complete) {
        CutShort(name(), bytes);
        return;
    }
    if (record.crank) {
        ComputeCrankCadence(CadenceVariant::power, crank,
                            static_cast<double>(record.crank->revolutions),
                            record.crank->eventTime);
        // A usable cadence ends the method here. A result of kNoCadence or above falls through to
        // the same invalid handling as a record without crank data.
        if (crank.cadence < kNoCadence) {
            crank.invalid = false;
            return;
        }
    } else {
        // Wheel data is not cadence.
        crank.cadence = kNoCadence;
    }
    // Said once per change to invalid.
    if (!crank.invalid && link.removeMobileCadence) link.removeMobileCadence();
    crank.invalid = true;
}

void WahooTrainer::Indicate(SensorBytes bytes) {
    std::string text = "wahoo indicate ";
    // Room for two hex digits, the space and the terminating zero. Values below 16 print as one
    // digit.
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%X ", b);
        text += buf;
    }
    AppLog::Log(text);
}

void WahooTrainer::Reset() {
    readReady_ = false;
    writeReady_ = false;
    // With the flag cleared, the next record without cadence counts as a change again and calls
    // removeMobileCadence once more.
    crank.invalid = false;
    gearinfo.clear();
    if (kickrBikeServiceStarted) {
        // Clearing the flag lets the next permitted slope subscribe the buttons again.
        kickrBikeServiceStarted = false;
        // The gears subscription stays: only the buttons are dropped.
        if (link.unsubscribe) link.unsubscribe(address_, kBikeService, kBikeButtons);
    }
}

bool WahooTrainer::MayCommand() const {
    if (!writeReady_) return false;
    // Without a sensor manager, writeReady_ alone decides.
    return !(SensorManager::instance && SensorManager::instance->busy);
}

void WahooTrainer::WriteControl(const std::vector<std::uint8_t>& bytes,
                                std::function<void(const std::string&)> done) {
    BluetoothLEHardwareInterface::WriteCharacteristic(address_, ServiceUUID(), kControl, bytes,
                                                      static_cast<int>(bytes.size()), true,
                                                      std::move(done));
}

void WahooTrainer::SetTrainerSlope(float slopepercentage) {
    if (!MayCommand()) return;
    // Placed after MayCommand, so the subscription also waits for a writable link and an idle
    // manager.
    if (isKickrBike && !kickrBikeServiceStarted) StartKickrService();
    // Three grades, then the simulation mode; msgcount survives Reset.
    if (++msgcount < 4) {
        const std::string grade = FloatText(slopepercentage);
        if (link.log) link.log("[1903] wahoo send slope: " + grade);
        // The callback holds copies of the log function and the text instead of this, so it may
        // run after the driver is gone.
        WriteControl(GradeCommand(slopepercentage), [log = link.log, grade](const std::string&) {
            if (log) log("[1903] wahoo Write Succeeded. slope " + grade);
        });
        return;
    }
    // Starts the next round of four. The fourth call sends the rider's weight in place of its
    // grade; calls refused by MayCommand do not count.
    msgcount = 0;
    float weight = kDefaultWeight;
    if (LoginManager::instance && LoginManager::instance->loggedInUserInfo)
        weight = LoginManager::instance->loggedInUserInfo->userWeight;
    WriteControl(SimulationCommand(weight), [log = link.log](const std::string&) {
        if (log) log(" wahoo Write Succeeded");
    });
}

void WahooTrainer::SetTargetPower(int power) {
    if (!MayCommand()) return;
    WriteControl(TargetPowerCommand(power), [log = link.log](const std::string&) {
        if (log) log(" wahoo set erg Write Succeeded");
    });
}

void WahooTrainer::StartKickrService() {
    // Set before the request, so later slopes do not subscribe a second time while the
    // confirmation is pending.
    kickrBikeServiceStarted = true;
    if (!link.subscribe) return;
    link.subscribe(
        address_, kBikeService, kBikeButtons,
        [this, alive = Alive()](const std::string&, const std::string&) {
            // The weak handle must be tested before link is read, since link belongs to the object
            // that may be gone.
            if (alive.expired()) return;
            if (link.log) link.log("kickr bike buttons subscribed");
            if (!link.subscribe) return;
            link.subscribe(
                address_, kBikeService, kBikeGears,
                [this, alive](const std::string&, const std::string&) {
                    if (!alive.expired() && link.log) link.log("kickr bike gears subscribed");
                },
                [this, alive](const std::string&, const std::string&, SensorBytes value) {
                    if (!alive.expired()) ReadKickrStatusBike(value);
                });
        },
        [this, alive = Alive()](const std::string&, const std::string&, SensorBytes value) {
            if (!alive.expired()) ReadKickrBike(value);
        });
}

void WahooTrainer::ReadKickrBike(SensorBytes bytes) {
    // The packet is a 16-bit mask followed by one byte for each set bit, lowest bit first. With
    // mask 0x0820, byte 2 belongs to button 5 and byte 3 to button 11.
    const auto mask = Field(bytes, 16, 0);
    if (!mask) {
        CutShort(name(), bytes);
        return;
    }
    int next = 2;
    for (int b = 0; b < 16; ++b) {
        if (!(*mask & (1u << b))) continue;
        // next advances for released buttons too; otherwise the following buttons would read the
        // wrong byte.
        const auto button = Field(bytes, 8, next++);
        if (!button) {
            CutShort(name(), bytes);
            return;
        }
        if (!(*button & 0x80)) continue;  // released
        if (b == 5 && link.cameraButton) link.cameraButton(kLookBehindCamera);
        if (b == 11 && link.wave) link.wave();
    }
}

void WahooTrainer::ReadKickrStatusBike(SensorBytes bytes) {
    const auto flags = Field(bytes, 16, 0);
    if (!flags) {
        CutShort(name(), bytes);
        return;
    }
    // With bit 0 clear the report is ignored and the last shown gears stand.
    if (!(*flags & 0x01)) return;
    const auto front = Field(bytes, 8, 2);
    const auto rear = Field(bytes, 8, 3);
    if (!front || !rear) {
        CutShort(name(), bytes);
        return;
    }
    // Gears arrive counted from 0 and are shown from 1: front 1 and rear 4 become "2 - 5" and the
    // command "dev showgear 2 5".
    const std::string f = std::to_string(*front + 1);
    const std::string r = std::to_string(*rear + 1);
    const std::string text = f + " - " + r;
    // A repeated report stops here, so the command goes out only when the gears differ from the
    // last ones or after Reset has cleared gearinfo.
    if (text == gearinfo) return;
    if (link.consoleCommand) link.consoleCommand("dev showgear " + f + " " + r);
    gearinfo = text;
}

}  // namespace nolvi
