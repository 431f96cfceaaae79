#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimulatedRider.h"
#include "sim/trainers/TrainerCommand.h"

namespace nolvi::sim {

// Assigned numbers of the standard profiles the virtual sensors speak, as 16-bit ids.
namespace gatt {
inline constexpr std::uint16_t kHeartRateService = 0x180D;
inline constexpr std::uint16_t kHeartRateMeasurement = 0x2A37;
inline constexpr std::uint16_t kBodySensorLocation = 0x2A38;
inline constexpr std::uint16_t kCyclingPowerService = 0x1818;
inline constexpr std::uint16_t kCyclingPowerMeasurement = 0x2A63;
inline constexpr std::uint16_t kCyclingPowerFeature = 0x2A65;
inline constexpr std::uint16_t kCyclingPowerControlPoint = 0x2A66;
inline constexpr std::uint16_t kSensorLocation = 0x2A5D;
inline constexpr std::uint16_t kSpeedCadenceService = 0x1816;
inline constexpr std::uint16_t kSpeedCadenceMeasurement = 0x2A5B;
inline constexpr std::uint16_t kSpeedCadenceFeature = 0x2A5C;
inline constexpr std::uint16_t kSpeedCadenceControlPoint = 0x2A55;
inline constexpr std::uint16_t kFitnessMachineService = 0x1826;
inline constexpr std::uint16_t kIndoorBikeData = 0x2AD2;
inline constexpr std::uint16_t kFitnessMachineControlPoint = 0x2AD9;
inline constexpr std::uint16_t kFitnessMachineFeature = 0x2ACC;

// Heart rate measurement flags.
inline constexpr std::uint8_t kHrValue16Bit = 0x01;
// Cycling power measurement flags (low byte).
inline constexpr std::uint8_t kCpBalancePresent = 0x01;
inline constexpr std::uint8_t kCpTorquePresent = 0x04;
inline constexpr std::uint8_t kCpWheelPresent = 0x10;
inline constexpr std::uint8_t kCpCrankPresent = 0x20;
// Cycling power feature bits.
inline constexpr std::uint32_t kCpfBalanceSupported = 1u << 0;
inline constexpr std::uint32_t kCpfTorqueSupported = 1u << 1;
inline constexpr std::uint32_t kCpfWheelSupported = 1u << 2;
inline constexpr std::uint32_t kCpfCrankSupported = 1u << 3;
// Speed and cadence measurement flags, also its feature bits.
inline constexpr std::uint8_t kCscWheelPresent = 0x01;
inline constexpr std::uint8_t kCscCrankPresent = 0x02;
// Indoor bike data flags: bit 0 clear means the speed is there.
inline constexpr std::uint16_t kIbdCadencePresent = 1u << 2;
inline constexpr std::uint16_t kIbdPowerPresent = 1u << 6;
// Fitness machine feature bits (first word) and target setting bits (second word).
inline constexpr std::uint32_t kFmfCadenceSupported = 1u << 1;
inline constexpr std::uint32_t kFmfPowerMeasurementSupported = 1u << 14;
inline constexpr std::uint32_t kFmtPowerTargetSupported = 1u << 3;
inline constexpr std::uint32_t kFmtSimulationSupported = 1u << 13;
// Fitness machine control point op codes and result codes.
inline constexpr std::uint8_t kFmcpRequestControl = 0x00;
inline constexpr std::uint8_t kFmcpReset = 0x01;
inline constexpr std::uint8_t kFmcpSetTargetPower = 0x05;
inline constexpr std::uint8_t kFmcpStartOrResume = 0x07;
inline constexpr std::uint8_t kFmcpSimulationParameters = 0x11;
inline constexpr std::uint8_t kFmcpResponseCode = 0x80;
inline constexpr std::uint8_t kFmcpSuccess = 0x01;
inline constexpr std::uint8_t kFmcpOpCodeNotSupported = 0x02;
inline constexpr std::uint8_t kFmcpInvalidParameter = 0x03;
inline constexpr std::uint8_t kFmcpControlNotPermitted = 0x05;

// A 16-bit id in the 128-bit base form, lower case ("0000180d-0000-1000-8000-00805f9b34fb").
std::string FullUuid(std::uint16_t id);
// Any UUID text (4 hex digits or 128-bit, any case) in the lower-case 128-bit form; empty when
// it is neither.
std::string NormalUuid(const std::string& text);
}  // namespace gatt

struct PeripheralConfig {
    // IndoorBike speaks the fitness machine profile; the vendor trainers follow it.
    enum class Kind {
        HeartRate,
        Power,
        SpeedCadence,
        IndoorBike,
        Wahoo,
        Elite,
        Tacx,
        KineticSmart,
        InRide
    };
    Kind kind = Kind::HeartRate;
    std::string address;  // any case; the radio reports it upper-cased
    std::string name;     // advertised name; "~" is replaced before it goes out
    // Services in the advertisement (16-bit ids or 128-bit texts); empty: the kind's own one.
    // Only the kind's own service has characteristics.
    std::vector<std::string> advertised;
    bool hr16Bit = false;                             // heart rate: 16-bit values
    std::uint8_t powerFlags = gatt::kCpCrankPresent;  // power: which optional fields are sent
    std::optional<std::uint32_t> powerFeature;  // power: the 2A65 value; default follows flags
    std::uint8_t cscFlags = gatt::kCscWheelPresent | gatt::kCscCrankPresent;
    // Starting counters, to show wraps of the 16-bit crank counter and the event times.
    std::uint32_t wheelStart = 0;
    std::uint16_t crankStart = 0;
    double wheelCircumferenceM = 2.105;
    bool kickrBike = false;  // wahoo: the bike service with its buttons and gears
    // inRide: the spin-down the sensor reports and a rider who stops pedalling.
    enum class Spindown { standard, pro, none } spindown = Spindown::standard;
    bool coasting = false;
};

// How one peripheral misbehaves, for tests of the app's connection handling.
struct PeripheralFaults {
    int dropConnects = 0;          // the next N connects drop the link instead of connecting
    bool withholdConfirm = false;  // subscriptions are never confirmed and never notify
    bool silent = false;           // subscriptions stay, but no notification is sent
    bool refuseControl = false;    // indoor bike: every control request is not permitted
    bool refuseWrites = false;     // every write is answered by an error and changes nothing
};

// One virtual sensor: its GATT table, its counters and its measurement bytes.
class Peripheral {
public:
    struct Characteristic {
        std::string uuid;  // lower-case 128-bit
        bool notify = false;
        bool read = false;
        bool write = false;
    };
    struct Service {
        std::string uuid;  // lower-case 128-bit
        std::vector<Characteristic> characteristics;
    };

    explicit Peripheral(PeripheralConfig config);

    const PeripheralConfig& config() const { return config_; }
    const std::string& address() const { return address_; }
    // The advertised name, safe for a "~"-separated message.
    const std::string& name() const { return name_; }
    // Lower-case 128-bit UUIDs of the advertisement, in order.
    const std::vector<std::string>& advertised() const { return advertised_; }
    const std::vector<Service>& services() const { return services_; }
    const Characteristic* find(const std::string& service, const std::string& characteristic) const;

    // Runs the counters on to time t (seconds of the radio's clock; never backwards) at what
    // `rider` does now, and measures that.
    void runTo(double t, const SimulatedRider& rider);
    // The bytes of a notification of `characteristic` at the current time; empty when it has
    // none.
    std::vector<std::uint8_t> notification(const std::string& characteristic) const;
    // The bytes of a read; nullopt when the characteristic cannot be read.
    std::optional<std::vector<std::uint8_t>> read(const std::string& characteristic) const;
    // A write to a control point: what it changes, and the bytes of the indication that
    // answers it (empty: none).
    std::vector<std::uint8_t> controlPoint(const std::string& characteristic,
                                           const std::vector<std::uint8_t>& bytes);
    // Any write: refused (with why, changing nothing) or accepted, with its indication.
    struct WriteResult {
        bool accepted = true;
        std::string error;
        std::vector<std::uint8_t> indication;
    };
    WriteResult write(const std::string& characteristic, const std::vector<std::uint8_t>& bytes);
    bool isTrainer() const;
    // What a trainer is asked: ERG at target >= 0, else the grade (the relay's update).
    void drive(int targetWatts, double gradePercent);
    // The next notification of `characteristic` is these bytes instead.
    void replaceNext(const std::string& characteristic, std::vector<std::uint8_t> bytes);
    // The next notification of `characteristic` is cut to `size` bytes.
    void truncateNext(const std::string& characteristic, std::size_t size);
    // The notification due now with the replacements applied (and used up).
    std::vector<std::uint8_t> takeNotification(const std::string& characteristic);
    // KICKR BIKE: the gears now (indexes from 0).
    void setGears(int front, int rear);
    // A new link starts a new session: a trainer gives up control when its link goes.
    void linkStarted();

    // A trainer's rider: who controls it and what it is asked to do.
    struct Trainer {
        bool controlled = false;
        enum class Mode { free, erg, simulation } mode = Mode::free;
        int targetWatts = 0;
        double gradePercent = 0;
        double crr = 0.004;
        double cw = 0.51;  // kg/m
        double watts = 0;  // what the rider puts out now
        // Rider details a trainer was told; they outlast a link.
        std::optional<double> weightKg;
        std::optional<double> gearKg;
        bool userConfiguration = false;  // tacx: page 55 arrived in this session
    };
    const Trainer& trainer() const { return trainer_; }
    // Tells the rider what this trainer was last asked to do.
    void steer(SimulatedRider& rider) const;
    // The rider information a trainer recorded (weight, gear).
    std::pair<std::optional<double>, std::optional<double>> riderInfo() const {
        return {trainer_.weightKg, trainer_.gearKg};
    }

    PeripheralFaults faults;

private:
    struct Counter {
        double revolutions = 0;  // running total, fractional
        double lastEvent = 0;    // seconds of the last whole revolution
    };
    static void turn(Counter& c, double ratePerSecond, double from, double to);

    PeripheralConfig config_;
    std::string address_;
    std::string name_;
    std::vector<std::string> advertised_;
    std::vector<Service> services_;
    double time_ = 0;
    // What the rider did at the last run, as every measurement reports it.
    struct Reading {
        double power = 0;
        double cadence = 0;
        double heartRate = 0;
        double speed = 0;
    } now_;
    Counter crank_;
    Counter wheel_;
    double torque_ = 0;  // accumulated, newton metres
    Trainer trainer_;
    int front_ = 1;
    int rear_ = 10;
    struct Override {
        std::optional<std::vector<std::uint8_t>> bytes;
        std::optional<std::size_t> size;
    };
    std::map<std::string, Override> next_;  // by lower-case 128-bit characteristic
    void apply(const trainers::TrainerCommand& c);
};

}  // namespace nolvi::sim
