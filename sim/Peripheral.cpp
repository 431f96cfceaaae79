/*
 * Imitates Bluetooth LE cycling sensors and trainers closely enough for an app to discover, read,
 * subscribe to and control them. The constructor turns a configuration into a table of services
 * and characteristics, and runTo samples a simulated rider and advances the crank, wheel and
 * torque totals to a given time. notification then encodes that stored state without changing it,
 * so runTo has to come first for the bytes to be current. In the other direction, write decodes a
 * command into the trainer state, and steer passes that state on to the rider, whose response is
 * picked up by the next runTo. UUIDs are compared as plain strings, which works because incoming
 * text goes through NormalUuid first.
 */
#include "sim/Peripheral.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "sim/trainers/EliteCodec.h"
#include "sim/trainers/InRideCodec.h"
#include "sim/trainers/KineticCodec.h"
#include "sim/trainers/TacxCodec.h"
#include "sim/trainers/WahooCodec.h"

namespace nolvi::sim {

namespace gatt {

std::string FullUuid(std::uint16_t id) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "0000";
    // Takes the highest four bits first so the digits read in normal order: 0x2A37 gives 2, a, 3,
    // 7.
    for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(id >> shift) & 0xF];
    return s + "-0000-1000-8000-00805f9b34fb";
}

// Lower-cases first, then lets the length decide the form: 4 characters are a short id, 36 a full
// UUID, and anything else yields an empty string. Callers must treat that empty result as "not a
// UUID".
std::string NormalUuid(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (unsigned char c : text) s += static_cast<char>(std::tolower(c));
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (s.size() == 4) {
        // The digits are checked before std::stoul because it would throw on text without a number
        // and would accept forms such as "0x1f" or a leading sign.
        if (!std::all_of(s.begin(), s.end(), hex)) return {};
        return FullUuid(static_cast<std::uint16_t>(std::stoul(s, nullptr, 16)));
    }
    if (s.size() != 36) return {};
    // A dash must stand at exactly these four positions and a hex digit at the others, giving the
    // 8-4-4-4-12 grouping.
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
// Low byte first, as Bluetooth profiles send numbers: 0x1234 goes out as 34 12. Bits above the
// sixteenth are dropped.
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
    // Rounds to the nearest tick before wrapping, so the result stays within 0 to 65535. At 1024
    // ticks per second the counter wraps every 64 s: 65.5 s is 67072 ticks and comes out as 1536.
    // At 2048 per second it wraps every 32 s.
    return static_cast<unsigned>(static_cast<std::uint64_t>(std::llround(seconds * perSecond)) &
                                 0xFFFF);
}

// The vendor constants are returned as they stand, so they must already be in lower-case 128-bit
// form, or find would not match them against normalised text.
std::string ownService(PeripheralConfig::Kind kind) {
    using gatt::FullUuid;
    switch (kind) {
        case PeripheralConfig::Kind::HeartRate:
            return FullUuid(gatt::kHeartRateService);
        case PeripheralConfig::Kind::Power:
        case PeripheralConfig::Kind::Wahoo:
            return FullUuid(gatt::kCyclingPowerService);
        case PeripheralConfig::Kind::SpeedCadence:
            return FullUuid(gatt::kSpeedCadenceService);
        case PeripheralConfig::Kind::IndoorBike:
            return FullUuid(gatt::kFitnessMachineService);
        case PeripheralConfig::Kind::Elite:
            return trainers::elite::kService;
        case PeripheralConfig::Kind::Tacx:
            return trainers::tacx::kService;
        case PeripheralConfig::Kind::KineticSmart:
            return trainers::kinetic::kService;
        case PeripheralConfig::Kind::InRide:
            return trainers::inride::kService;
    }
    // Reached only for a value outside the enumerators, since the switch returns for every named
    // kind.
    return FullUuid(gatt::kHeartRateService);
}

// The power and crank data of the cycling power measurement, with the given power.
void powerMeasurement(std::vector<std::uint8_t>& b, std::uint8_t flags, double watts, double torque,
                      std::uint32_t wheelRevs, unsigned wheelTicks, unsigned crankRevs,
                      unsigned crankTicks);

std::string upper(std::string s) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A name goes out inside a "~"-separated message: no separator, no control characters.
std::string safeName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        // Bytes from 0x80 up pass unchanged, so UTF-8 names survive. "a~b" followed by a newline
        // becomes "a-b".
        if (c == '~')
            out += '-';
        else if (c >= 0x20 && c != 0x7F)
            out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

// The initialisers read config_ rather than the parameter, which has already been moved from. This
// depends on config_ being declared before address_ and name_ in the class, because members are
// initialised in declaration order.
Peripheral::Peripheral(PeripheralConfig config)
    : config_(std::move(config)), address_(upper(config_.address)), name_(safeName(config_.name)) {
    using gatt::FullUuid;
    using Kind = PeripheralConfig::Kind;
    const std::string own = ownService(config_.kind);
    // Entries that are not UUIDs are dropped silently. If none is left, the default advertisement
    // below applies, just as for an empty list.
    for (const auto& a : config_.advertised)
        if (auto u = gatt::NormalUuid(a); !u.empty()) advertised_.push_back(u);
    if (advertised_.empty()) {
        advertised_.push_back(own);
        // The vendor service is what the registry looks for; the measurement lives in 1818.
        if (config_.kind == Kind::Elite)
            advertised_.push_back(FullUuid(gatt::kCyclingPowerService));
    }

    // The two helpers append to this object by reference, so it may be moved into services_ only
    // after the switch has finished.
    Service service{own, {}};
    auto add = [&](std::uint16_t id, bool notify, bool read, bool write) {
        service.characteristics.push_back({FullUuid(id), notify, read, write});
    };
    auto addText = [&](const std::string& uuid, bool notify, bool read, bool write) {
        service.characteristics.push_back({uuid, notify, read, write});
    };
    // Holds further services with characteristics of their own, kept apart so that the kind's own
    // service stays first in services_.
    std::vector<Service> extra;
    switch (config_.kind) {
        case Kind::HeartRate:
            add(gatt::kHeartRateMeasurement, true, false, false);
            add(gatt::kBodySensorLocation, false, true, false);
            break;
        case Kind::Power:
            add(gatt::kCyclingPowerMeasurement, true, false, false);
            add(gatt::kCyclingPowerFeature, false, true, false);
            add(gatt::kSensorLocation, false, true, false);
            add(gatt::kCyclingPowerControlPoint, true, false, true);
            break;
        case Kind::SpeedCadence:
            add(gatt::kSpeedCadenceMeasurement, true, false, false);
            add(gatt::kSpeedCadenceFeature, false, true, false);
            add(gatt::kSensorLocation, false, true, false);
            add(gatt::kSpeedCadenceControlPoint, true, false, true);
            break;
        case Kind::IndoorBike:
            add(gatt::kIndoorBikeData, true, false, false);
            add(gatt::kFitnessMachineFeature, false, true, false);
            add(gatt::kFitnessMachineControlPoint, true, false, true);  // indicates
            break;
        case Kind::Wahoo:
            add(gatt::kCyclingPowerMeasurement, true, false, false);
            add(gatt::kCyclingPowerFeature, false, true, false);
            addText(trainers::wahoo::kControl, true, false, true);  // indicates
            if (config_.kickrBike)
                extra.push_back({trainers::wahoo::kBikeService,
                                 {{trainers::wahoo::kButtons, true, false, false},
                                  {trainers::wahoo::kGears, true, false, false}}});
            break;
        case Kind::Elite:
            addText(trainers::elite::kControl, false, false, true);
            addText(trainers::elite::kRiderInfo, false, false, true);
            extra.push_back({FullUuid(gatt::kCyclingPowerService),
                             {{FullUuid(gatt::kCyclingPowerMeasurement), true, false, false},
                              {FullUuid(gatt::kCyclingPowerFeature), false, true, false}}});
            break;
        case Kind::Tacx:
            addText(trainers::tacx::kNotify, true, false, false);
            addText(trainers::tacx::kWrite, false, false, true);
            break;
        case Kind::KineticSmart:
            addText(trainers::kinetic::kNotify, true, false, false);
            addText(trainers::kinetic::kWrite, false, false, true);
            break;
        case Kind::InRide:
            addText(trainers::inride::kNotify, true, false, false);
            break;
    }
    // Seeds the readings from a default rider, so a notification asked for before the first runTo
    // reports that rider's values instead of zeros. The counters still start without any
    // revolutions.
    const SimulatedRider fresh;
    now_ = {fresh.power(), fresh.cadence(), fresh.heartRate(), fresh.speed()};
    trainer_.watts = now_.power;
    services_.push_back(std::move(service));
    for (auto& e : extra) services_.push_back(std::move(e));
    // Every advertised service is discoverable; only the kind's own ones have characteristics.
    for (const auto& a : advertised_)
        if (std::none_of(services_.begin(), services_.end(),
                         [&](const Service& sv) { return sv.uuid == a; }))
            services_.push_back({a, {}});
}

// Accepts short or long UUIDs in any case, since both arguments are normalised before comparing.
// The result points into services_ and must not outlive this peripheral; it is null when the pair
// does not exist.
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

// Advances a counter over the interval at a constant rate and works out when its last whole
// revolution was completed. Example: from 1.75 revolutions at 1.5 per second between t = 10 and t
// = 11, the total becomes 3.25; revolution 3 was reached 1.25 / 1.5 s into the interval, so
// lastEvent is about 10.83.
void Peripheral::turn(Counter& c, double ratePerSecond, double from, double to) {
    // At standstill both the total and the event time stay frozen, which is how a reader
    // recognises that nothing turned. It also keeps the division below from meeting a zero rate.
    if (ratePerSecond <= 0) return;
    const double next = c.revolutions + ratePerSecond * (to - from);
    const double whole = std::floor(next);
    // The event time moves only if a whole revolution was passed. With several in one interval,
    // only the last counts.
    if (whole > std::floor(c.revolutions))
        c.lastEvent = from + (whole - c.revolutions) / ratePerSecond;
    c.revolutions = next;
}

void Peripheral::runTo(double t, const SimulatedRider& rider) {
    // The readings are refreshed even if the clock has not advanced, so a change in the rider
    // shows at once; the counters below move only for a later t, and no interval is counted twice.
    now_ = {rider.power(), rider.cadence(), rider.heartRate(), rider.speed()};
    if (isTrainer()) trainer_.watts = now_.power;
    if (t <= time_) return;
    const double crankRate = now_.cadence / 60;
    // Saved because turn overwrites the total, and the torque sum needs the revolutions added in
    // this step. Example: 200 W at 90 rpm is 1.5 turns per second and about 21.2 Nm; one second
    // adds 1.5 turns, so torque_ grows by about 31.8.
    const double before = crank_.revolutions;
    turn(crank_, crankRate, time_, t);
    // Metres per second divided by metres per turn gives turns per second: 8.42 m/s on a 2.105 m
    // wheel is 4.
    turn(wheel_, now_.speed / config_.wheelCircumferenceM, time_, t);
    // Torque per crank turn, summed over the turned angle.
    if (crankRate > 0) torque_ += now_.power / (kTwoPi * crankRate) * (crank_.revolutions - before);
    // Set last, because the turn calls above use the old time_ as the start of their interval.
    time_ = t;
}

// Picks the encoder by kind and characteristic together; a pair that matches no branch leaves the
// buffer empty. Being const, it gives the same bytes again until the state changes, and it ignores
// replacements, which takeNotification applies.
std::vector<std::uint8_t> Peripheral::notification(const std::string& characteristic) const {
    const std::string c = gatt::NormalUuid(characteristic);
    std::vector<std::uint8_t> b;
    // Only whole revolutions are reported, offset by the configured start and wrapped to 16 bits:
    // a start of 65535 with 2.7 turns gives 65537, sent as 1.
    const auto crankRevs = static_cast<unsigned>(
        (config_.crankStart + static_cast<std::uint64_t>(crank_.revolutions)) & 0xFFFF);
    // The sum is made in 64 bits and the cast wraps it to 32, the width of the wheel field.
    const auto wheelRevs = static_cast<std::uint32_t>(
        config_.wheelStart + static_cast<std::uint64_t>(wheel_.revolutions));
    if (config_.kind == PeripheralConfig::Kind::HeartRate &&
        c == gatt::FullUuid(gatt::kHeartRateMeasurement)) {
        const auto bpm = static_cast<unsigned>(std::lround(now_.heartRate));
        // Sensor contact supported and detected, which readers must skip over.
        constexpr std::uint8_t kContact = 0x06;
        if (config_.hr16Bit) {
            // The 16-bit flag tells the reader how wide the value is, so it has to change together
            // with put16 and put8.
            put8(b, gatt::kHrValue16Bit | kContact);
            put16(b, bpm);
        } else {
            put8(b, kContact);
            put8(b, bpm);
        }
    } else if (config_.kind == PeripheralConfig::Kind::Power &&
               c == gatt::FullUuid(gatt::kCyclingPowerMeasurement)) {
        powerMeasurement(b, config_.powerFlags, now_.power, torque_, wheelRevs,
                         ticks(wheel_.lastEvent, 2048), crankRevs, ticks(crank_.lastEvent, 1024));
    } else if ((config_.kind == PeripheralConfig::Kind::Wahoo ||
                config_.kind == PeripheralConfig::Kind::Elite) &&
               c == gatt::FullUuid(gatt::kCyclingPowerMeasurement)) {
        // The flags announce crank data only, so the zeros for torque and wheel are placeholders
        // that powerMeasurement never writes.
        powerMeasurement(b, gatt::kCpCrankPresent, trainer_.watts, 0, 0, 0, crankRevs,
                         ticks(crank_.lastEvent, 1024));
    } else if (config_.kind == PeripheralConfig::Kind::Wahoo && c == trainers::wahoo::kGears) {
        b = trainers::wahoo::GearReport(front_, rear_);
    } else if (config_.kind == PeripheralConfig::Kind::Tacx && c == trainers::tacx::kNotify) {
        // Trainer data and general data take turns.
        const auto n = static_cast<unsigned>(std::llround(time_ / 0.25));
        const int watts = static_cast<int>(std::lround(trainer_.watts));
        // The last argument of the trainer frame stays true until a write has delivered a user
        // configuration in this session; linkStarted makes it true again.
        if (n % 2 == 0)
            b = trainers::tacx::TrainerDataFrame(
                n / 2, static_cast<int>(std::lround(now_.cadence)), watts,
                static_cast<unsigned>(n / 2 * static_cast<unsigned>(std::max(watts, 0))),
                !trainer_.userConfiguration);
        else
            b = trainers::tacx::GeneralDataFrame(
                time_, wheel_.revolutions * config_.wheelCircumferenceM, now_.speed);
    } else if (config_.kind == PeripheralConfig::Kind::KineticSmart &&
               c == trainers::kinetic::kNotify) {
        // A salt of the device's own choosing, different each time.
        const auto n = static_cast<unsigned>(std::llround(time_ / 0.25));
        b = trainers::kinetic::PowerNotification(static_cast<int>(std::lround(trainer_.watts)),
                                                 static_cast<int>(std::lround(now_.cadence)),
                                                 static_cast<std::uint8_t>((n * 149 + 23) & 0xFF));
    } else if (config_.kind == PeripheralConfig::Kind::InRide && c == trainers::inride::kNotify) {
        trainers::inride::Unit unit;
        using S = PeripheralConfig::Spindown;
        unit.calibration = config_.spindown == S::pro ? trainers::inride::Unit::Calibration::pro
                           : config_.spindown == S::none
                               ? trainers::inride::Unit::Calibration::none
                               : trainers::inride::Unit::Calibration::standard;
        unit.coasting = config_.coasting;
        // The remainder cycles the second argument of Scramble through 0 to 3, one step per
        // quarter second.
        const auto n = static_cast<unsigned>(std::llround(time_ / 0.25));
        b = trainers::inride::Scramble(
            trainers::inride::PlainPacket(trainer_.watts, now_.cadence, unit), n % 4);
    } else if (config_.kind == PeripheralConfig::Kind::SpeedCadence &&
               c == gatt::FullUuid(gatt::kSpeedCadenceMeasurement)) {
        const std::uint8_t f = config_.cscFlags;
        put8(b, f);
        // The fields must follow in this order, wheel before crank, and each only if its flag is
        // set, because the reader finds its position from the flags alone. The wheel time is in
        // 1/1024 s here, whereas the power measurement sends the same event in 1/2048 s.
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
        // Speed goes from m/s to hundredths of a km/h: 10 m/s is 36 km/h, sent as 3600. A cadence
        // of 90 is sent as 180.
        put16(b, static_cast<unsigned>(std::lround(now_.speed * 3.6 * 100)));
        put16(b, static_cast<unsigned>(std::lround(now_.cadence * 2)));
        put16(b,
              static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(trainer_.watts))));
    }
    return b;
}

namespace {
// Writes the two flag bytes and the power, then the optional fields in ascending order of their
// flag bits. The order is fixed by the format, so a new field belongs at the place of its bit.
void powerMeasurement(std::vector<std::uint8_t>& b, std::uint8_t f, double watts, double torque,
                      std::uint32_t wheelRevs, unsigned wheelTicks, unsigned crankRevs,
                      unsigned crankTicks) {
    put16(b, f);
    // Passing through int16_t keeps negative power in two's complement: -5 becomes 0xFFFB.
    put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(watts))));
    if (f & gatt::kCpBalancePresent) put8(b, 100);  // 50 %, in halves of a percent
    // Torque is sent in 1/32 Nm with the fraction cut off: 31.83 Nm gives 1018. The 16-bit field
    // wraps every 2048 Nm.
    if (f & gatt::kCpTorquePresent)
        put16(b, static_cast<unsigned>(static_cast<std::uint64_t>(torque * 32) & 0xFFFF));
    if (f & gatt::kCpWheelPresent) {
        put32(b, wheelRevs);
        put16(b, wheelTicks);
    }
    if (f & gatt::kCpCrankPresent) {
        put16(b, crankRevs);
        put16(b, crankTicks);
    }
}
}  // namespace

// Only hands the request over; the readings here do not change until runTo samples the rider
// again. Without a request the rider goes back to riding freely.
void Peripheral::steer(SimulatedRider& rider) const {
    switch (trainer_.mode) {
        case Trainer::Mode::free:
            rider.ride();
            return;
        case Trainer::Mode::erg:
            rider.setErgTarget(trainer_.targetWatts);
            return;
        case Trainer::Mode::simulation:
            rider.setGrade(trainer_.gradePercent);
            return;
    }
}

// Starts from a default Trainer and copies over what must survive, so a field added to Trainer is
// reset unless it is carried over here. The present watts are kept so that notifications before
// the next runTo still report them. Counters and pending replacements are not touched. The control
// point's reset uses this too.
void Peripheral::linkStarted() {
    Trainer fresh;
    fresh.watts = trainer_.watts;
    fresh.weightKg = trainer_.weightKg;
    fresh.gearKg = trainer_.gearKg;
    trainer_ = fresh;
}

// Lists the plain sensors and treats the rest as trainers, so a newly added kind counts as a
// trainer unless it is named here.
bool Peripheral::isTrainer() const {
    switch (config_.kind) {
        case PeripheralConfig::Kind::HeartRate:
        case PeripheralConfig::Kind::Power:
        case PeripheralConfig::Kind::SpeedCadence:
            return false;
        default:
            return true;
    }
}

// Changes only what the command carries; absent fields keep their earlier values.
// userConfiguration can only be switched on here, and linkStarted clears it.
void Peripheral::apply(const trainers::TrainerCommand& c) {
    if (c.weightKg) trainer_.weightKg = c.weightKg;
    if (c.gearKg) trainer_.gearKg = c.gearKg;
    if (c.userConfiguration) trainer_.userConfiguration = true;
    if (c.crr) trainer_.crr = *c.crr;
    if (c.cw) trainer_.cw = *c.cw;
    // A target power takes precedence if a command also holds a grade; that grade is then not
    // stored.
    if (c.targetWatts) {
        trainer_.mode = Trainer::Mode::erg;
        trainer_.targetWatts = *c.targetWatts;
    } else if (c.gradePercent) {
        trainer_.mode = Trainer::Mode::simulation;
        trainer_.gradePercent = *c.gradePercent;
    }
}

// A target of 0 still means ERG, at 0 W; a negative target selects the grade. It goes through
// apply and so does not need control to have been requested.
void Peripheral::drive(int targetWatts, double gradePercent) {
    trainers::TrainerCommand c;
    if (targetWatts >= 0)
        c.targetWatts = targetWatts;
    else
        c.gradePercent = gradePercent;
    apply(c);
}

// Vendor trainers are decoded here, and a write without a valid command is refused before any
// state changes. The remaining kinds go to controlPoint, where the write itself counts as accepted
// and a rejection is reported inside the indication.
Peripheral::WriteResult Peripheral::write(const std::string& characteristic,
                                          const std::vector<std::uint8_t>& bytes) {
    WriteResult r;
    // Checked before decoding, so a refused write leaves the trainer exactly as it was.
    if (faults.refuseWrites) {
        r.accepted = false;
        r.error = "write refused by " + address_;
        return r;
    }
    const std::string c = gatt::NormalUuid(characteristic);
    trainers::Decoded d;
    switch (config_.kind) {
        case PeripheralConfig::Kind::Wahoo:
            d = trainers::wahoo::DecodeControl(bytes);
            break;
        case PeripheralConfig::Kind::Elite:
            // A write to anything but the control characteristic is decoded as rider information.
            d = c == trainers::elite::kControl ? trainers::elite::DecodeControl(bytes)
                                               : trainers::elite::DecodeRiderInfo(bytes);
            break;
        case PeripheralConfig::Kind::Tacx:
            d = trainers::tacx::DecodeWrite(bytes);
            break;
        case PeripheralConfig::Kind::KineticSmart:
            d = trainers::kinetic::DecodeWrite(bytes);
            break;
        // Besides the standard profiles this also takes InRide, which has no writable
        // characteristic in its table.
        default:
            r.indication = controlPoint(c, bytes);
            return r;
    }
    if (!d.command) {
        r.accepted = false;
        r.error = d.error;
        return r;
    }
    apply(*d.command);
    r.indication = d.command->reply;
    return r;
}

// Stored under the normalised UUID, the form takeNotification looks up. Replacement and size share
// one entry, so both can be set for the same notification, in either order; a second call before
// it is taken overwrites the first.
void Peripheral::replaceNext(const std::string& characteristic, std::vector<std::uint8_t> bytes) {
    next_[gatt::NormalUuid(characteristic)].bytes = std::move(bytes);
}

void Peripheral::truncateNext(const std::string& characteristic, std::size_t size) {
    next_[gatt::NormalUuid(characteristic)].size = size;
}

// Takes the regular bytes, then applies the replacement and the cut, and removes the entry so the
// following notification is regular again.
std::vector<std::uint8_t> Peripheral::takeNotification(const std::string& characteristic) {
    const std::string c = gatt::NormalUuid(characteristic);
    auto bytes = notification(c);
    const auto o = next_.find(c);
    if (o == next_.end()) return bytes;
    if (o->second.bytes) bytes = *o->second.bytes;
    // The size is applied after the replacement, so it shortens those bytes too. It only cuts: a
    // size above the length adds no padding.
    if (o->second.size && bytes.size() > *o->second.size) bytes.resize(*o->second.size);
    next_.erase(o);
    return bytes;
}

// Held until the next gear notification, which only the Wahoo kind sends.
void Peripheral::setGears(int front, int rear) {
    front_ = front;
    rear_ = rear;
}

// Answers a fitness machine request with three bytes: the response code, the op code repeated, and
// the result. Checks run in a fixed order: known op code, control granted, then parameter length
// and range.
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
    // Reads a signed little-endian value: 2C 01 is 300 and 38 FF is -200. It does not check
    // bounds, so the caller must have verified the length first.
    const auto s16 = [&](std::size_t at) {
        return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
    };
    // Unknown op codes are sorted out before the control check, so a client without control still
    // learns that an op code is unsupported. Requesting control is answered here because it cannot
    // require control already held.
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
            // This also drops control, so the client has to request it again before its next
            // command.
            linkStarted();
            return answer(gatt::kFmcpSuccess);
        case gatt::kFmcpStartOrResume:
            return answer(bytes.size() == 1 ? gatt::kFmcpSuccess : gatt::kFmcpInvalidParameter);
        case gatt::kFmcpSetTargetPower: {
            // The length is tested first, so s16 is evaluated only when both bytes exist. 05 C8 00
            // sets 200 W.
            if (bytes.size() != 3 || s16(1) < 0) return answer(gatt::kFmcpInvalidParameter);
            trainer_.mode = Trainer::Mode::erg;
            trainer_.targetWatts = s16(1);
            return answer(gatt::kFmcpSuccess);
        }
        // Only the simulation op code gets here, as the first switch has returned for unlisted
        // ones. Example: 11 00 00 F4 01 28 33 gives a grade of 500 × 0.01 = 5 %, crr 40 × 0.0001 =
        // 0.004 and cw 51 × 0.01 = 0.51. Bytes 1 and 2 do not affect the state.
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

// The values come from the configuration or are constants, so reads do not depend on runTo. The
// cases must agree with the characteristics the constructor marks as readable.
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
                // Measurement flags and feature bits are numbered differently, so each is
                // translated. Wheel and crank flags, 0x30, become bits 2 and 3, 0x0C. A configured
                // powerFeature replaces the result, even if it disagrees with the fields sent.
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
                // These two flags have the same values as the feature bits, so masking is enough.
                put16(b, config_.cscFlags & (gatt::kCscWheelPresent | gatt::kCscCrankPresent));
                return b;
            }
            if (c != gatt::FullUuid(gatt::kSensorLocation)) return std::nullopt;
            put8(b, 11);  // chainstay
            return b;
        case PeripheralConfig::Kind::IndoorBike:
            if (c != gatt::FullUuid(gatt::kFitnessMachineFeature)) return std::nullopt;
            // Two 32-bit words, features then target settings: 0x4002 and 0x2008, sent as 02 40 00
            // 00 08 20 00 00.
            put32(b, gatt::kFmfCadenceSupported | gatt::kFmfPowerMeasurementSupported);
            put32(b, gatt::kFmtPowerTargetSupported | gatt::kFmtSimulationSupported);
            return b;
        case PeripheralConfig::Kind::Wahoo:
        case PeripheralConfig::Kind::Elite:
            if (c != gatt::FullUuid(gatt::kCyclingPowerFeature)) return std::nullopt;
            // Crank data only, matching the fixed flags that notification uses for these two
            // kinds.
            put32(b, gatt::kCpfCrankSupported);
            return b;
        // Tacx, KineticSmart and InRide have no readable characteristic in their tables.
        default:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace nolvi::sim
