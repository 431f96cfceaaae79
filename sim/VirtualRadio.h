#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/BleNative.h"
#include "sim/BackgroundRelay.h"
#include "sim/Peripheral.h"
#include "sim/TrafficLog.h"

namespace nolvi::sim {

// The BLE radio of the simulator, behind the app's plug-in interface: the plug-in's method table
// and its "~" messages, with virtual heart-rate, power, speed/cadence sensors and trainers. Every
// call is logged on the channel "ble". Answers never reach the receiver inside Call: they are due a
// little later on the radio's own clock, which only Advance moves (a RealTimeRadio drives it in
// a running program, a test drives it on its virtual clock). Thread-safe.
class VirtualRadio : public BleNative {
public:
    static constexpr double kNotifyInterval = 0.25;  // four notifications a second
    static constexpr double kDefaultLatency = 0.05;

    explicit VirtualRadio(TrafficLog& log) : log_(log) {}

    std::string Call(const std::string& method, const std::vector<std::string>& args) override;
    void SetReceiver(Receiver receiver) override;

    // Sends a message to the app at once, as the plug-in would (for tests).
    void Send(const std::string& message);

    // Adds a sensor, or replaces the one of the same address (dropping its link).
    void AddPeripheral(PeripheralConfig config);
    // Fault hooks; false when no sensor has that address.
    bool SetFaults(const std::string& address, PeripheralFaults faults);
    // The sensors of the demo: a heart-rate strap, a power meter, a cadence sensor and an
    // indoor bike trainer.
    static std::vector<PeripheralConfig> DemoPeripherals();
    // One trainer of each vendor protocol the app drives, at distinct addresses.
    static std::vector<PeripheralConfig> TrainerPeripherals();
    // The demo's trainer of a kind: ftms, wahoo, kickr-bike, saris, elite, tacx, xplova,
    // kinetic, inride; none for another kind.
    static std::optional<PeripheralConfig> DemoTrainer(const std::string& kind);

    // The next notification of a characteristic goes out as these bytes instead (raw), or cut
    // to `size` bytes (short); false when no sensor has that address.
    bool sendRaw(const std::string& address, const std::string& characteristic,
                 std::vector<std::uint8_t> bytes);
    bool sendShort(const std::string& address, const std::string& characteristic, std::size_t size);
    // KICKR BIKE: a press of button `bit` (a pressed report, then a released one), and a gear
    // change (reported at once); false when that sensor is no bike.
    bool pressButton(const std::string& address, unsigned bit);
    bool shiftGear(const std::string& address, int front, int rear);

    // Moves the radio's clock on and delivers, in order, every answer and notification due.
    void Advance(double seconds);
    double Now() const;
    // How long after a call its answers are due.
    void SetLatency(double seconds);
    // The background relay the app starts when it leaves during a ride.
    BackgroundRelay& relay() { return relay_; }
    // What the trainer of `address` is asked to do now; none for an unknown address.
    std::optional<Peripheral::Trainer> trainerState(const std::string& address);
    // The one rider every sensor of this radio measures, as it is now.
    SimulatedRider rider() const;

private:
    using Args = std::vector<std::string>;
    struct Link {
        std::set<std::string> subscribed;  // lower-case 128-bit characteristics
    };

    // Plug-in methods; run under the lock and only queue messages.
    void initialize(const Args& a);
    void deInitialize(const Args& a);
    void scan(const Args& a);
    void stopScan(const Args& a);
    void connect(const Args& a);
    void disconnect(const Args& a);
    void subscribe(const Args& a);
    void unsubscribe(const Args& a);
    void read(const Args& a);
    void write(const Args& a);
    void startBackground(const Args& a);
    void stopBackground(const Args& a);
    void updateBackground(const Args& a);

    Peripheral* find(const std::string& address);
    // The connected sensor of `address`, or nullptr after queueing an error.
    Peripheral* linked(const std::string& method, const std::string& address);
    bool ready(const std::string& method);
    void queue(std::string message, double delay);
    void queueError(const std::string& text);
    // A notification of `characteristic` now, when its link subscribed it.
    void notifyNow(Peripheral& p, const std::string& characteristic, std::vector<std::uint8_t> b,
                   double delay);
    void tick(double at);
    // Moves the rider and every sensor on to `t` together.
    void runTo(double t);
    // After a write to a trainer: a new demand goes to the rider.
    void steer(const Peripheral& p, const Peripheral::Trainer& before);

    TrafficLog& log_;
    mutable std::mutex mutex_;
    Receiver receiver_;
    std::vector<Peripheral> peripherals_;
    SimulatedRider rider_;
    std::map<std::string, Link> links_;  // by upper-case address
    bool initialized_ = false;
    bool scanning_ = false;
    double now_ = 0;
    double nextTick_ = kNotifyInterval;
    double latency_ = kDefaultLatency;
    std::uint64_t seq_ = 0;
    std::map<std::pair<double, std::uint64_t>, std::string> due_;
    BackgroundRelay relay_;
};

// Drives a radio's clock by the wall clock, on the thread it is created on (a Qt event loop).
class RealTimeRadio {
public:
    explicit RealTimeRadio(std::shared_ptr<VirtualRadio> radio);
    void start(int intervalMs = 50);
    void stop();
    bool running() const { return timer_.isActive(); }

private:
    std::weak_ptr<VirtualRadio> radio_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastMs_ = 0;
};

}  // namespace nolvi::sim
