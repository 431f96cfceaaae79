#include "sim/Peripheral.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace nolvi::sim {

namespace gatt {

std::string FullUuid(std::uint16_t id) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "0000";
    for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(id >> shift) & 0xF];
    return s + "-0000-1000-8000-00805f9b34fb";
}

std::string NormalUuid(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (unsigned char c : text) s += static_cast<char>(std::tolower(c));
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (s.size() == 4) {
        if (!std::all_of(s.begin(), s.end(), hex)) return {};
        return FullUuid(static_cast<std::uint16_t>(std::stoul(s, nullptr, 16)));
    }
    if (s.size() != 36) return {};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !hex(s[i])) return {};
    }
    return s;
}

}  // namespace gatt

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

void put8(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
}
void put16(std::vector<std::uint8_t>& b, unsigned v) {
    put8(b, v & 0xFF);
    put8(b, (v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Event times are free-running 16-bit counters of 1/1024 s (1/2048 s for the power wheel).
unsigned ticks(double seconds, double perSecond) {
    return static_cast<unsigned>(static_cast<std::uint64_t>(std::llround(seconds * perSecond)) &
                                 0xFFFF);
}

std::uint16_t ownService(PeripheralConfig::Kind kind) {
    switch (kind) {
        case PeripheralConfig::Kind::HeartRate:
            return gatt::kHeartRateService;
        case PeripheralConfig::Kind::Power:
            return gatt::kCyclingPowerService;
        case PeripheralConfig::Kind::SpeedCadence:
            return gatt::kSpeedCadenceService;
        case PeripheralConfig::Kind::IndoorBike:
            return gatt::kFitnessMachineService;
    }
    return gatt::kHeartRateService;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A name goes out inside a "~"-separated message: no separator, no control characters.
std::string safeName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c == '~')
            out += '-';
        else if (c >= 0x20 && c != 0x7F)
            out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

double Rider::CadenceRpm(double t) {
    return 85 + 4 * std::sin(kTwoPi * t / 37);
}
double Rider::PowerWatts(double t) {
    return 180 + 25 * std::sin(kTwoPi * t / 53) + 6 * std::sin(kTwoPi * t / 7);
}
double Rider::HeartRateBpm(double t) {
    return 130 + 6 * std::sin(kTwoPi * t / 90);
}
double Rider::SpeedMps(double t) {
    return 8.5 + 0.6 * std::sin(kTwoPi * t / 53);
}

Peripheral::Peripheral(PeripheralConfig config)
    : config_(std::move(config)), address_(upper(config_.address)), name_(safeName(config_.name)) {
    using gatt::FullUuid;
    const std::uint16_t own = ownService(config_.kind);
    for (const auto& a : config_.advertised)
        if (auto u = gatt::NormalUuid(a); !u.empty()) advertised_.push_back(u);
    if (advertised_.empty()) advertised_.push_back(FullUuid(own));

    Service service{FullUuid(own), {}};
    auto add = [&](std::uint16_t id, bool notify, bool read, bool write) {
        service.characteristics.push_back({FullUuid(id), notify, read, write});
    };
    switch (config_.kind) {
        case PeripheralConfig::Kind::HeartRate:
            add(gatt::kHeartRateMeasurement, true, false, false);
            add(gatt::kBodySensorLocation, false, true, false);
            break;
        case PeripheralConfig::Kind::Power:
            add(gatt::kCyclingPowerMeasurement, true, false, false);
            add(gatt::kCyclingPowerFeature, false, true, false);
            add(gatt::kSensorLocation, false, true, false);
            add(gatt::kCyclingPowerControlPoint, true, false, true);
            break;
        case PeripheralConfig::Kind::SpeedCadence:
            add(gatt::kSpeedCadenceMeasurement, true, false, false);
            add(gatt::kSpeedCadenceFeature, false, true, false);
            add(gatt::kSensorLocation, false, true, false);
            add(gatt::kSpeedCadenceControlPoint, true, false, true);
            break;
        case PeripheralConfig::Kind::IndoorBike:
            add(gatt::kIndoorBikeData, true, false, false);
            add(gatt::kFitnessMachineFeature, false, true, false);
            add(gatt::kFitnessMachineControlPoint, true, false, true);  // indicates
            break;
    }
    trainer_.watts = Rider::PowerWatts(0);
    // Every advertised service is discoverable; only the kind's own one has characteristics.
    for (const auto& a : advertised_)
        if (a != service.uuid) services_.push_back({a, {}});
    services_.insert(services_.begin(), std::move(service));
}

const Peripheral::Characteristic* Peripheral::find(const std::string& service,
                                                   const std::string& characteristic) const {
    const std::string s = gatt::NormalUuid(service);
    const std::string c = gatt::NormalUuid(characteristic);
    for (const auto& sv : services_) {
        if (sv.uuid != s) continue;
        for (const auto& ch : sv.characteristics)
            if (ch.uuid == c) return &ch;
    }
    return nullptr;
}

void Peripheral::turn(Counter& c, double ratePerSecond, double from, double to) {
    if (ratePerSecond <= 0) return;
    const double next = c.revolutions + ratePerSecond * (to - from);
    const double whole = std::floor(next);
    if (whole > std::floor(c.revolutions))
        c.lastEvent = from + (whole - c.revolutions) / ratePerSecond;
    c.revolutions = next;
}

void Peripheral::runTo(double t) {
    // Small steps, so that the event times follow the changing cadence closely.
    constexpr double kStep = 0.05;
    while (time_ < t) {
        const double dt = std::min(kStep, t - time_);
        const double crankRate = Rider::CadenceRpm(time_) / 60;
        const double before = crank_.revolutions;
        turn(crank_, crankRate, time_, time_ + dt);
        turn(wheel_, Rider::SpeedMps(time_) / config_.wheelCircumferenceM, time_, time_ + dt);
        // Torque per crank turn, summed over the turned angle.
        torque_ += Rider::PowerWatts(time_) / (kTwoPi * crankRate) * (crank_.revolutions - before);
        if (config_.kind == PeripheralConfig::Kind::IndoorBike) {
            const double step = kRampWattsPerSecond * dt;
            const double want = demandWatts(time_);
            trainer_.watts = want > trainer_.watts ? std::min(want, trainer_.watts + step)
                                                   : std::max(want, trainer_.watts - step);
        }
        time_ += dt;
    }
}

std::vector<std::uint8_t> Peripheral::notification(const std::string& characteristic) const {
    const std::string c = gatt::NormalUuid(characteristic);
    std::vector<std::uint8_t> b;
    const auto crankRevs = static_cast<unsigned>(
        (config_.crankStart + static_cast<std::uint64_t>(crank_.revolutions)) & 0xFFFF);
    const auto wheelRevs = static_cast<std::uint32_t>(
        config_.wheelStart + static_cast<std::uint64_t>(wheel_.revolutions));
    if (config_.kind == PeripheralConfig::Kind::HeartRate &&
        c == gatt::FullUuid(gatt::kHeartRateMeasurement)) {
        const auto bpm = static_cast<unsigned>(std::lround(Rider::HeartRateBpm(time_)));
        // Sensor contact supported and detected, which readers must skip over.
        constexpr std::uint8_t kContact = 0x06;
        if (config_.hr16Bit) {
            put8(b, gatt::kHrValue16Bit | kContact);
            put16(b, bpm);
        } else {
            put8(b, kContact);
            put8(b, bpm);
        }
    } else if (config_.kind == PeripheralConfig::Kind::Power &&
               c == gatt::FullUuid(gatt::kCyclingPowerMeasurement)) {
        const std::uint8_t f = config_.powerFlags;
        put16(b, f);
        const auto watts = static_cast<std::int16_t>(std::lround(Rider::PowerWatts(time_)));
        put16(b, static_cast<std::uint16_t>(watts));
        if (f & gatt::kCpBalancePresent) put8(b, 100);  // 50 %, in halves of a percent
        if (f & gatt::kCpTorquePresent)
            put16(b, static_cast<unsigned>(static_cast<std::uint64_t>(torque_ * 32) & 0xFFFF));
        if (f & gatt::kCpWheelPresent) {
            put32(b, wheelRevs);
            put16(b, ticks(wheel_.lastEvent, 2048));
        }
        if (f & gatt::kCpCrankPresent) {
            put16(b, crankRevs);
            put16(b, ticks(crank_.lastEvent, 1024));
        }
    } else if (config_.kind == PeripheralConfig::Kind::SpeedCadence &&
               c == gatt::FullUuid(gatt::kSpeedCadenceMeasurement)) {
        const std::uint8_t f = config_.cscFlags;
        put8(b, f);
        if (f & gatt::kCscWheelPresent) {
            put32(b, wheelRevs);
            put16(b, ticks(wheel_.lastEvent, 1024));
        }
        if (f & gatt::kCscCrankPresent) {
            put16(b, crankRevs);
            put16(b, ticks(crank_.lastEvent, 1024));
        }
    } else if (config_.kind == PeripheralConfig::Kind::IndoorBike &&
               c == gatt::FullUuid(gatt::kIndoorBikeData)) {
        // Speed (bit 0 clear), cadence in half rpm and power.
        put16(b, gatt::kIbdCadencePresent | gatt::kIbdPowerPresent);
        put16(b, static_cast<unsigned>(std::lround(Rider::SpeedMps(time_) * 3.6 * 100)));
        put16(b, static_cast<unsigned>(std::lround(Rider::CadenceRpm(time_) * 2)));
        put16(b,
              static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(trainer_.watts))));
    }
    return b;
}

double Peripheral::demandWatts(double t) const {
    switch (trainer_.mode) {
        case Trainer::Mode::free:
            return Rider::PowerWatts(t);
        case Trainer::Mode::erg:
            return trainer_.targetWatts;
        case Trainer::Mode::simulation: {
            // The rider holds a steady speed; climbing, rolling and air resistance decide the
            // power it takes.
            constexpr double kG = 9.81;
            const double angle = std::atan(trainer_.gradePercent / 100);
            const double v = kBikeSpeedMps;
            const double force =
                kBikeMassKg * kG * (trainer_.crr * std::cos(angle) + std::sin(angle)) +
                trainer_.cw * v * v;
            return std::clamp(force * v, 0.0, 2000.0);
        }
    }
    return 0;
}

void Peripheral::linkStarted() {
    const double watts = trainer_.watts;
    trainer_ = Trainer{};
    trainer_.watts = watts;
}

std::vector<std::uint8_t> Peripheral::controlPoint(const std::string& characteristic,
                                                   const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return {};
    const std::uint8_t op = bytes[0];
    if (config_.kind != PeripheralConfig::Kind::IndoorBike) {
        // Op code not supported, as a bare sensor would answer.
        return {0x20, op, 0x02};
    }
    if (gatt::NormalUuid(characteristic) != gatt::FullUuid(gatt::kFitnessMachineControlPoint))
        return {};
    const auto answer = [op](std::uint8_t result) {
        return std::vector<std::uint8_t>{gatt::kFmcpResponseCode, op, result};
    };
    const auto s16 = [&](std::size_t at) {
        return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
    };
    switch (op) {
        case gatt::kFmcpRequestControl:
            if (faults.refuseControl) return answer(gatt::kFmcpControlNotPermitted);
            trainer_.controlled = true;
            return answer(gatt::kFmcpSuccess);
        case gatt::kFmcpReset:
        case gatt::kFmcpStartOrResume:
        case gatt::kFmcpSetTargetPower:
        case gatt::kFmcpSimulationParameters:
            break;
        default:
            return answer(gatt::kFmcpOpCodeNotSupported);
    }
    if (!trainer_.controlled) return answer(gatt::kFmcpControlNotPermitted);
    switch (op) {
        case gatt::kFmcpReset:
            linkStarted();
            return answer(gatt::kFmcpSuccess);
        case gatt::kFmcpStartOrResume:
            return answer(bytes.size() == 1 ? gatt::kFmcpSuccess : gatt::kFmcpInvalidParameter);
        case gatt::kFmcpSetTargetPower: {
            if (bytes.size() != 3 || s16(1) < 0) return answer(gatt::kFmcpInvalidParameter);
            trainer_.mode = Trainer::Mode::erg;
            trainer_.targetWatts = s16(1);
            return answer(gatt::kFmcpSuccess);
        }
        default: {  // simulation parameters
            if (bytes.size() != 7) return answer(gatt::kFmcpInvalidParameter);
            trainer_.mode = Trainer::Mode::simulation;
            trainer_.gradePercent = s16(3) * 0.01;
            trainer_.crr = bytes[5] * 0.0001;
            trainer_.cw = bytes[6] * 0.01;
            return answer(gatt::kFmcpSuccess);
        }
    }
}

std::optional<std::vector<std::uint8_t>> Peripheral::read(const std::string& characteristic) const {
    const std::string c = gatt::NormalUuid(characteristic);
    std::vector<std::uint8_t> b;
    switch (config_.kind) {
        case PeripheralConfig::Kind::HeartRate:
            if (c != gatt::FullUuid(gatt::kBodySensorLocation)) return std::nullopt;
            put8(b, 1);  // chest
            return b;
        case PeripheralConfig::Kind::Power:
            if (c == gatt::FullUuid(gatt::kCyclingPowerFeature)) {
                const std::uint8_t f = config_.powerFlags;
                std::uint32_t v = 0;
                if (f & gatt::kCpBalancePresent) v |= gatt::kCpfBalanceSupported;
                if (f & gatt::kCpTorquePresent) v |= gatt::kCpfTorqueSupported;
                if (f & gatt::kCpWheelPresent) v |= gatt::kCpfWheelSupported;
                if (f & gatt::kCpCrankPresent) v |= gatt::kCpfCrankSupported;
                put32(b, config_.powerFeature.value_or(v));
                return b;
            }
            if (c != gatt::FullUuid(gatt::kSensorLocation)) return std::nullopt;
            put8(b, 6);  // right crank
            return b;
        case PeripheralConfig::Kind::SpeedCadence:
            if (c == gatt::FullUuid(gatt::kSpeedCadenceFeature)) {
                put16(b, config_.cscFlags & (gatt::kCscWheelPresent | gatt::kCscCrankPresent));
                return b;
            }
            if (c != gatt::FullUuid(gatt::kSensorLocation)) return std::nullopt;
            put8(b, 11);  // chainstay
            return b;
        case PeripheralConfig::Kind::IndoorBike:
            if (c != gatt::FullUuid(gatt::kFitnessMachineFeature)) return std::nullopt;
            put32(b, gatt::kFmfCadenceSupported | gatt::kFmfPowerMeasurementSupported);
            put32(b, gatt::kFmtPowerTargetSupported | gatt::kFmtSimulationSupported);
            return b;
    }
    return std::nullopt;
}

}  // namespace nolvi::sim
