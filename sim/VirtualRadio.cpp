/*
 * Plays the Bluetooth LE plug-in of the app on a simulated clock. Call logs a named method and its
 * handler changes state and queues text messages, each with a due time. Advance delivers them in
 * order and, every quarter second of simulated time, runs a tick that moves the rider and the
 * sensors and queues subscribed notifications. One mutex guards queue, links, sensors and rider,
 * and is released while the receiver runs, so the app may call back in. Scan and connect need
 * initialize first; subscribe, read and write also need a link. RealTimeRadio feeds Advance from a
 * Qt timer.
 */
#include "sim/VirtualRadio.h"

#include <QByteArray>
#include <QDateTime>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "sim/trainers/EliteCodec.h"
#include "sim/trainers/InRideCodec.h"
#include "sim/trainers/KineticCodec.h"
#include "sim/trainers/TacxCodec.h"
#include "sim/trainers/WahooCodec.h"

namespace nolvi::sim {

namespace {

std::string upper(std::string s) {
    // Going through unsigned char matters: toupper is undefined for a negative char, which a byte
    // above 0x7F may be.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Text that came from the app and goes back inside a message: no separator, no control bytes.
std::string clean(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if (c != '~' && c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
    return out;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    // The size is passed along because the bytes may contain zeros, which would otherwise end the
    // text early.
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<qsizetype>(bytes.size()));
    return raw.toBase64().toStdString();
}

// The device-type tag the plug-in attaches to a hit of each scanned service.
struct ScanTag {
    // Compared as plain text, so it has to be the full 128-bit form in lower case.
    const char* service;
    const char* tag;
};
constexpr std::array<ScanTag, 8> kScanTags{{
    {"347b0001-7635-408b-8918-8ff3949ce592", "elite"},
    {"6e40fec1-b5a3-f393-e0a9-e50e24dcca9e", "tacx"},
    {"e9410200-b434-446b-b5cc-36592fc4c724", "kurtsmart"},
    {"00001826-0000-1000-8000-00805f9b34fb", "ftms"},
    {"00001818-0000-1000-8000-00805f9b34fb", "power"},
    {"e9410100-b434-446b-b5cc-36592fc4c724", "kurtinride"},
    {"0000180d-0000-1000-8000-00805f9b34fb", "hr"},
    {"00001816-0000-1000-8000-00805f9b34fb", "cadence"},
}};

// Returns nullptr for a service without a tag; scan then reports no hit for it.
const char* tagOf(const std::string& service) {
    for (const auto& t : kScanTags)
        if (service == t.service) return t.tag;
    return nullptr;
}

// Advertising data of the long hit form: flags, the service lists and the name.
std::vector<std::uint8_t> advertisement(const Peripheral& p) {
    // Each field is a length byte, a type byte and data. The flags come first: length 2, type 1,
    // value 6.
    std::vector<std::uint8_t> ad{0x02, 0x01, 0x06};
    std::vector<std::uint8_t> short16, long128;
    for (const auto& u : p.advertised()) {
        // A UUID built on the Bluetooth base, with only digits 4 to 7 free, is advertised in its
        // two-byte form; the others need all sixteen bytes.
        if (u.substr(8) == "-0000-1000-8000-00805f9b34fb" && u.substr(0, 4) == "0000") {
            // 0000180d-... gives id 0x180D, which goes out low byte first as 0D 18.
            const auto id = static_cast<unsigned>(std::stoul(u.substr(4, 4), nullptr, 16));
            short16.push_back(static_cast<std::uint8_t>(id & 0xFF));
            short16.push_back(static_cast<std::uint8_t>(id >> 8));
        } else {
            std::string hex;
            for (char c : u)
                if (c != '-') hex += c;
            // Without hyphens there are 32 hex digits. Reading the pairs from index 30 down to 0
            // puts the bytes in the reversed order that advertising data uses.
            for (int i = 30; i >= 0; i -= 2)
                long128.push_back(
                    static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
    }
    auto field = [&](std::uint8_t type, const std::vector<std::uint8_t>& data) {
        // An empty field is left out, and so is one that could not fit: 29 data bytes plus length
        // and type make 31, the size of a classic advertising packet. Two 128-bit services take 32
        // bytes, so that list is dropped whole, not cut.
        if (data.empty() || data.size() > 29) return;
        // The length counts the type byte but not itself: a single two-byte service gives 03 03 0D
        // 18.
        ad.push_back(static_cast<std::uint8_t>(data.size() + 1));
        ad.push_back(type);
        ad.insert(ad.end(), data.begin(), data.end());
    };
    field(0x03, short16);
    field(0x07, long128);
    field(0x09, std::vector<std::uint8_t>(p.name().begin(), p.name().end()));
    return ad;
}

}  // namespace

// The return value is empty on every path; results and errors travel as queued messages. Logging
// comes before the lookup, so unknown methods and calls with too few arguments show up in the log
// as well.
std::string VirtualRadio::Call(const std::string& method, const std::vector<std::string>& args) {
    // The app's own log lines (several per notification) are no radio traffic, and over a long
    // ride they would fill the log.
    if (method == "androidBluetoothLog") return {};
    TrafficLog::Entry e;
    e.channel = QStringLiteral("ble");
    e.kind = QString::fromStdString(method);
    // Plug-in arguments have a position but no name, so the name of each pair stays empty.
    for (const auto& a : args) e.form.append({QString(), QString::fromStdString(a)});
    e.time = QDateTime::currentDateTimeUtc();
    log_.add(std::move(e));

    using Handler = void (VirtualRadio::*)(const Args&);
    struct Method {
        const char* name;
        // The smallest number of arguments accepted; extra ones are ignored.
        std::size_t arity;
        Handler handler;  // nullptr: accepted and logged, nothing to answer
    };
    static constexpr std::array<Method, 15> kMethods{{
        {"androidBluetoothInitialize", 2, &VirtualRadio::initialize},
        {"androidBluetoothDeInitialize", 0, &VirtualRadio::deInitialize},
        {"androidBluetoothEnable", 1, nullptr},
        {"androidBluetoothScanForPeripheralsWithServices", 3, &VirtualRadio::scan},
        {"androidBluetoothStopScan", 0, &VirtualRadio::stopScan},
        {"androidBluetoothConnectToPeripheral", 1, &VirtualRadio::connect},
        {"androidBluetoothDisconnectPeripheral", 1, &VirtualRadio::disconnect},
        {"androidReadCharacteristic", 3, &VirtualRadio::read},
        {"androidWriteCharacteristic", 6, &VirtualRadio::write},
        {"androidSubscribeCharacteristic", 3, &VirtualRadio::subscribe},
        {"androidUnsubscribeCharacteristic", 3, &VirtualRadio::unsubscribe},
        {"androidBluetoothLog", 1, nullptr},
        {"NolviStartBackground", BackgroundRelay::kValueCount, &VirtualRadio::startBackground},
        {"NolviStopBackground", 0, &VirtualRadio::stopBackground},
        {"NolviUpdate", 2, &VirtualRadio::updateBackground},
    }};
    const auto m = std::find_if(kMethods.begin(), kMethods.end(),
                                [&](const Method& x) { return method == x.name; });
    // An unknown method is passed over in silence, just like a listed one without a handler.
    if (m == kMethods.end() || !m->handler) return {};
    // The mutex is not recursive and is held for the whole handler, so handlers and their helpers
    // must not call a public method that locks it again.
    std::lock_guard lock(mutex_);
    // The handlers index their arguments without looking at the size, so this check is what keeps
    // a[0], a[1] and so on within bounds.
    if (args.size() < m->arity) {
        queueError(method + " needs " + std::to_string(m->arity) + " arguments");
        return {};
    }
    (this->*(m->handler))(args);
    return {};
}

void VirtualRadio::SetReceiver(Receiver receiver) {
    // A delivery that has already copied the old receiver may still call it once after this
    // returns.
    std::lock_guard lock(mutex_);
    receiver_ = std::move(receiver);
}

void VirtualRadio::Send(const std::string& message) {
    Receiver r;
    {
        // The receiver is copied under the lock and called after it is released; calling it inside
        // would deadlock as soon as the app answered with a Call.
        std::lock_guard lock(mutex_);
        r = receiver_;
    }
    if (r) r(message);
}

void VirtualRadio::AddPeripheral(PeripheralConfig config) {
    std::lock_guard lock(mutex_);
    Peripheral p(std::move(config));
    // The newcomer is brought to the rider's present time before it joins, so it starts in step
    // with the sensors already there.
    p.runTo(rider_.time(), rider_);
    // The link goes without a DisconnectedPeripheral message; the app has to connect again to
    // reach the new sensor.
    links_.erase(p.address());
    auto same = std::find_if(peripherals_.begin(), peripherals_.end(),
                             [&](const Peripheral& x) { return x.address() == p.address(); });
    if (same != peripherals_.end())
        *same = std::move(p);
    else
        peripherals_.push_back(std::move(p));
}

bool VirtualRadio::SetFaults(const std::string& address, PeripheralFaults faults) {
    std::lock_guard lock(mutex_);
    Peripheral* p = find(address);
    if (!p) return false;
    // The whole set is replaced, so a default PeripheralFaults takes earlier faults back.
    p->faults = faults;
    return true;
}

// The trainer has to stay last, because DemoTrainer takes the back of this list for "ftms".
std::vector<PeripheralConfig> VirtualRadio::DemoPeripherals() {
    using Kind = PeripheralConfig::Kind;
    PeripheralConfig hr;
    hr.kind = Kind::HeartRate;
    hr.address = "C0:FF:EE:00:0D:01";
    hr.name = "NOLVI HR 01";
    PeripheralConfig power;
    power.kind = Kind::Power;
    power.address = "C0:FF:EE:00:18:01";
    power.name = "NOLVI POWER 01";
    power.powerFlags = gatt::kCpBalancePresent | gatt::kCpCrankPresent;
    PeripheralConfig cadence;
    cadence.kind = Kind::SpeedCadence;
    cadence.address = "C0:FF:EE:00:16:01";
    cadence.name = "NOLVI CADENCE 01";
    cadence.cscFlags = gatt::kCscCrankPresent;
    PeripheralConfig trainer;
    trainer.kind = Kind::IndoorBike;
    trainer.address = "C0:FF:EE:00:26:01";
    trainer.name = "NOLVI TRAINER 01";
    return {hr, power, cadence, trainer};
}

// DemoTrainer finds its entries here by name, so a name changed in this list must be changed there
// too.
std::vector<PeripheralConfig> VirtualRadio::TrainerPeripherals() {
    using Kind = PeripheralConfig::Kind;
    const auto make = [](Kind kind, const char* address, const char* name) {
        PeripheralConfig c;
        c.kind = kind;
        c.address = address;
        c.name = name;
        return c;
    };
    auto bike = make(Kind::Wahoo, "C0:FF:EE:01:00:05", "KICKR BIKE 3C2D");
    // This flag, not the name, is what pressButton and shiftGear ask for.
    bike.kickrBike = true;
    return {make(Kind::Wahoo, "C0:FF:EE:01:00:01", "KICKR CORE 5A1B"),
            make(Kind::Wahoo, "C0:FF:EE:01:00:02", "SARIS HAMMER 0142"),
            make(Kind::Wahoo, "C0:FF:EE:01:00:03", "SARIS 0777"),
            bike,
            make(Kind::Elite, "C0:FF:EE:01:00:10", "QD"),
            make(Kind::Tacx, "C0:FF:EE:01:00:20", "TACX 1234"),
            make(Kind::Tacx, "C0:FF:EE:01:00:21", "NOZA 0099"),
            make(Kind::KineticSmart, "C0:FF:EE:01:00:30", "SMART CONTROL 2A4F"),
            make(Kind::InRide, "C0:FF:EE:01:00:40", "INRIDE 0042")};
}

std::optional<PeripheralConfig> VirtualRadio::DemoTrainer(const std::string& kind) {
    if (kind == "ftms") return DemoPeripherals().back();
    // The kinds other than "ftms", each with the name of its entry in TrainerPeripherals. A kind
    // whose name matches no entry ends in nullopt.
    static const std::pair<const char*, const char*> kByName[] = {{"wahoo", "KICKR CORE 5A1B"},
                                                                  {"kickr-bike", "KICKR BIKE 3C2D"},
                                                                  {"saris", "SARIS HAMMER 0142"},
                                                                  {"elite", "QD"},
                                                                  {"tacx", "TACX 1234"},
                                                                  {"xplova", "NOZA 0099"},
                                                                  {"kinetic", "SMART CONTROL 2A4F"},
                                                                  {"inride", "INRIDE 0042"}};
    for (const auto& [k, name] : kByName) {
        if (kind != k) continue;
        for (auto& c : TrainerPeripherals())
            if (c.name == name) return c;
    }
    return std::nullopt;
}

bool VirtualRadio::sendRaw(const std::string& address, const std::string& characteristic,
                           std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    Peripheral* p = find(address);
    if (!p) return false;
    // This only arms the sensor and queues nothing itself.
    p->replaceNext(characteristic, std::move(bytes));
    return true;
}

bool VirtualRadio::sendShort(const std::string& address, const std::string& characteristic,
                             std::size_t size) {
    std::lock_guard lock(mutex_);
    Peripheral* p = find(address);
    if (!p) return false;
    p->truncateNext(characteristic, size);
    return true;
}

// Queues a report outside the tick, under the same conditions a tick applies: the sensor is
// linked, not silenced and subscribed. Otherwise the report is dropped, not kept for later. The
// characteristic must be spelled as the link stores it.
void VirtualRadio::notifyNow(Peripheral& p, const std::string& characteristic,
                             std::vector<std::uint8_t> b, double delay) {
    const auto link = links_.find(p.address());
    if (link == links_.end() || p.faults.silent || !link->second.subscribed.count(characteristic))
        return;
    queue("DidUpdateValueForCharacteristic~" + p.address() + "~" + characteristic + "~" + base64(b),
          delay);
}

bool VirtualRadio::pressButton(const std::string& address, unsigned bit) {
    std::lock_guard lock(mutex_);
    Peripheral* p = find(address);
    // Buttons are numbered 0 to 15. A true result means that the sensor is such a bike, not that a
    // report went out.
    if (!p || !p->config().kickrBike || bit > 15) return false;
    namespace wahoo = trainers::wahoo;
    notifyNow(*p, wahoo::kButtons, wahoo::ButtonReport(bit, true), 0);
    // The release is due one notification interval after the press, so the app sees the button
    // held for 0.25 s.
    notifyNow(*p, wahoo::kButtons, wahoo::ButtonReport(bit, false), kNotifyInterval);
    // Away from the app, the relay passes the two ride buttons on to the gateway.
    const auto values = relay_.values();
    // The size is checked before the values are indexed. The press is passed on only if the relay
    // runs and its trainer is this very bike; upper makes both comparisons ignore case.
    if (relay_.running() && values.size() == BackgroundRelay::kValueCount &&
        upper(values[BackgroundRelay::trainerDevice]) == p->address() &&
        upper(values[BackgroundRelay::bikeService]) == "KICKR BIKE")
        relay_.bikeButton(bit);
    return true;
}

bool VirtualRadio::shiftGear(const std::string& address, int front, int rear) {
    std::lock_guard lock(mutex_);
    Peripheral* p = find(address);
    // Each gear number has to fit one byte; anything else is refused before the bike changes.
    if (!p || !p->config().kickrBike || front < 0 || front > 255 || rear < 0 || rear > 255)
        return false;
    // The gears change even when nobody is subscribed; only the report depends on a subscription.
    p->setGears(front, rear);
    notifyNow(*p, trainers::wahoo::kGears, trainers::wahoo::GearReport(front, rear), 0);
    return true;
}

void VirtualRadio::Advance(double seconds) {
    double target;
    {
        std::lock_guard lock(mutex_);
        // A negative step counts as none, so the target never lies before the present time.
        target = now_ + std::max(0.0, seconds);
    }
    // One message at a time, outside the lock: the receiver may call back in, and answers it
    // causes that fall due before `target` are delivered in this same pass.
    for (;;) {
        std::string message;
        Receiver r;
        {
            std::lock_guard lock(mutex_);
            const bool haveDue = !due_.empty() && due_.begin()->first.first <= target;
            // A message due no later than the next tick goes first. Take Advance(0.3) from time 0
            // with an answer due at 0.05: the answer is delivered, the tick runs at 0.25, its
            // notifications follow, and the clock ends at 0.3.
            if (haveDue && due_.begin()->first.first <= nextTick_) {
                now_ = std::max(now_, due_.begin()->first.first);
                message = std::move(due_.begin()->second);
                // Removed before the lock is released, so an Advance called from inside the
                // receiver cannot deliver the same message twice.
                due_.erase(due_.begin());
                r = receiver_;
            } else if (nextTick_ <= target) {
                // The clock is set before the tick because queue stamps messages with now_.
                now_ = nextTick_;
                tick(now_);
                // Counted on from the planned time, not from the target, so ticks keep their 0.25
                // s grid whatever the size of the steps.
                nextTick_ += kNotifyInterval;
                continue;
            } else {
                // The rider and the sensors move at the ticks, where what they measure goes out.
                now_ = target;
                return;
            }
        }
        // Without a receiver the message is lost; it has already left the queue.
        if (r) r(message);
    }
}

double VirtualRadio::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void VirtualRadio::SetLatency(double seconds) {
    std::lock_guard lock(mutex_);
    // Applies to answers queued from now on; those already waiting keep their due time.
    latency_ = std::max(0.0, seconds);
}

void VirtualRadio::runTo(double t) {
    // Short steps, so that the sensors' event times follow a changing cadence closely.
    constexpr double kStep = 0.05;
    while (rider_.time() < t) {
        // The last step is cut to what remains, so the rider ends at t: a move of 0.12 s is made
        // of 0.05, 0.05 and 0.02.
        rider_.step(std::min(kStep, t - rider_.time()));
        // The sensors follow within every small step, after the rider, so they measure the state
        // the rider has just reached.
        for (auto& p : peripherals_) p.runTo(rider_.time(), rider_);
    }
}

void VirtualRadio::steer(const Peripheral& p, const Peripheral::Trainer& before) {
    // Only a change is a new demand: a refused or repeated command (another trainer's, too)
    // leaves the rider as it is.
    const auto& now = p.trainer();
    // Mode, target and grade are compared; a change in the measured watts alone is no new demand.
    if (!p.isTrainer() || (now.mode == before.mode && now.targetWatts == before.targetWatts &&
                           now.gradePercent == before.gradePercent))
        return;
    p.steer(rider_);
}

// The order counts: rider and sensors move first, so that the relay and the notifications carry
// values of this moment.
void VirtualRadio::tick(double at) {
    runTo(at);
    // The relay sends at the notification rate, with the power the sensor measures now.
    if (relay_.running()) {
        // A trainer reports its own watts, another sensor the rider's power. If the relay's source
        // is not among the sensors, nothing is sent in this tick.
        if (Peripheral* p = find(relay_.powerSource()))
            relay_.send(p->isTrainer() ? p->trainer().watts : rider_.power(),
                        QDateTime::currentSecsSinceEpoch());
    }
    relay_.flushRequests();
    for (auto& p : peripherals_) {
        const auto link = links_.find(p.address());
        // A sensor without a link or silenced by a fault has still been moved on by runTo; it
        // merely sends nothing.
        if (link == links_.end() || p.faults.silent) continue;
        for (const auto& c : link->second.subscribed) {
            // No bytes means that this characteristic has nothing to report in this tick.
            const auto bytes = p.takeNotification(c);
            if (!bytes.empty())
                queue("DidUpdateValueForCharacteristic~" + p.address() + "~" + c + "~" +
                          base64(bytes),
                      0);
        }
    }
}

void VirtualRadio::queue(std::string message, double delay) {
    // The running number breaks ties between equal times, so messages queued together arrive in
    // the order they were queued. Without it a second message with the same due time would be
    // refused by the map.
    due_.emplace(std::make_pair(now_ + delay, seq_++), std::move(message));
}

void VirtualRadio::queueError(const std::string& text) {
    // The text may quote arguments from the app, so it is cleaned: a "~" in it would look like
    // another message field.
    queue("Error~" + clean(text), latency_);
}

SimulatedRider VirtualRadio::rider() const {
    std::lock_guard lock(mutex_);
    return rider_;
}

std::optional<Peripheral::Trainer> VirtualRadio::trainerState(const std::string& address) {
    std::lock_guard lock(mutex_);
    Peripheral* p = find(address);
    // Only an unknown address gives none; a sensor that is no trainer still returns its trainer
    // record.
    if (!p) return std::nullopt;
    return p->trainer();
}

// Only the searched address is raised to upper case, so the lookup relies on sensors holding
// theirs that way. The pointer leads into the vector and must not be kept across AddPeripheral.
Peripheral* VirtualRadio::find(const std::string& address) {
    const std::string a = upper(address);
    for (auto& p : peripherals_)
        if (p.address() == a) return &p;
    return nullptr;
}

bool VirtualRadio::ready(const std::string& method) {
    if (!initialized_) queueError(method + ": Bluetooth LE Not Initialized");
    return initialized_;
}

Peripheral* VirtualRadio::linked(const std::string& method, const std::string& address) {
    if (!ready(method)) return nullptr;
    Peripheral* p = find(address);
    // An unknown address and a known but unconnected one get the same error.
    if (!p || !links_.count(p->address())) {
        queueError(method + ": not connected to " + address);
        return nullptr;
    }
    return p;
}

void VirtualRadio::initialize(const Args&) {
    initialized_ = true;
    queue("Initialized", latency_);
}

void VirtualRadio::deInitialize(const Args&) {
    // The disconnect messages are queued before the links are cleared, since the links are what
    // names them, and they arrive ahead of DeInitialized.
    for (const auto& [address, link] : links_) queue("DisconnectedPeripheral~" + address, latency_);
    links_.clear();
    initialized_ = false;
    scanning_ = false;
    queue("DeInitialized", latency_);
}

void VirtualRadio::scan(const Args& a) {
    if (!ready("scan")) return;
    // An empty set means no filter: every advertised service that has a tag is reported.
    std::set<std::string> wanted;
    std::string rest = a[0];
    while (!rest.empty()) {
        const auto bar = rest.find('|');
        const std::string item = rest.substr(0, bar);
        // "180d|1826" yields "180d" and then "1826"; without a bar the whole rest is the last
        // item.
        rest = bar == std::string::npos ? std::string() : rest.substr(bar + 1);
        // An item that is no UUID costs an error message, and the scan goes on with the others.
        const std::string u = gatt::NormalUuid(item);
        if (u.empty())
            queueError("scan: not a service UUID: " + item);
        else
            wanted.insert(u);
    }
    const bool longForm = a[1] == "true";
    scanning_ = true;
    // Each device is heard once per advertised service the scan asks for.
    for (const auto& p : peripherals_) {
        for (const auto& service : p.advertised()) {
            const char* tag = tagOf(service);
            // A service without a tag gives no hit, even if it was asked for by name.
            if (!tag || (!wanted.empty() && !wanted.count(service))) continue;
            std::string m = "DiscoveredPeripheral~" + p.address() + "~" + p.name() + "~";
            // The long form puts two more fields between name and tag, so the tag is the last
            // field in both.
            if (longForm) m += "-58~" + base64(advertisement(p)) + "~";
            queue(m + tag, latency_);
        }
    }
}

void VirtualRadio::stopScan(const Args&) {
    scanning_ = false;
}

void VirtualRadio::connect(const Args& a) {
    if (!ready("connect")) return;
    Peripheral* p = find(a[0]);
    if (!p) {
        // Nothing answers: the attempt ends as a lost link, after the usual wait.
        queue("DisconnectedPeripheral~" + upper(clean(a[0])), 1.0);
        return;
    }
    // Counts failed attempts down: with 2, two connects end as lost links and the third succeeds.
    // A link that already existed is lost as well.
    if (p->faults.dropConnects > 0) {
        --p->faults.dropConnects;
        links_.erase(p->address());
        queue("DisconnectedPeripheral~" + p->address(), latency_);
        return;
    }
    // Creates the link if there is none; connecting again over a live link keeps its
    // subscriptions.
    links_[p->address()];
    p->linkStarted();
    // All these messages share one due time and keep their order: the connection, then each
    // service followed by its characteristics.
    queue("ConnectedPeripheral~" + p->address(), latency_);
    for (const auto& s : p->services()) {
        queue("DiscoveredService~" + p->address() + "~" + s.uuid, latency_);
        for (const auto& c : s.characteristics)
            queue("DiscoveredCharacteristic~" + p->address() + "~" + s.uuid + "~" + c.uuid,
                  latency_);
    }
}

// Needs neither initialization nor a link, and confirms even an unknown address.
void VirtualRadio::disconnect(const Args& a) {
    Peripheral* p = find(a[0]);
    const std::string address = p ? p->address() : upper(clean(a[0]));
    links_.erase(address);
    queue("DisconnectedPeripheral~" + address, latency_);
}

void VirtualRadio::subscribe(const Args& a) {
    Peripheral* p = linked("subscribe", a[0]);
    if (!p) return;
    // A characteristic the sensor lacks is never confirmed, as on a real device; no error, so
    // that an app probing for optional ones sees nothing alarming.
    const auto* c = p->find(a[1], a[2]);
    if (!c || !c->notify) return;
    // A withheld confirm stands for a descriptor write that never completes: nothing flows.
    if (p->faults.withholdConfirm) return;
    // The subscription counts from this moment on, while its confirmation follows after the
    // latency.
    links_[p->address()].subscribed.insert(c->uuid);
    queue("DidUpdateNotificationStateForCharacteristic~" + p->address() + "~" + c->uuid, latency_);
}

void VirtualRadio::unsubscribe(const Args& a) {
    // Quiet on a link that is already gone: there is nothing left to undo.
    Peripheral* p = find(a[0]);
    // A null sensor is mapped to end(), so one test covers both an unknown address and a missing
    // link.
    const auto link = p ? links_.find(p->address()) : links_.end();
    if (link == links_.end()) return;
    if (const auto* c = p->find(a[1], a[2])) link->second.subscribed.erase(c->uuid);
}

void VirtualRadio::read(const Args& a) {
    Peripheral* p = linked("read", a[0]);
    if (!p) return;
    const auto* c = p->find(a[1], a[2]);
    // Covers a missing characteristic, one that is not readable and one without a value; all three
    // end in the same error.
    const auto bytes = c && c->read ? p->read(c->uuid) : std::nullopt;
    if (!bytes) {
        queueError("read: no readable characteristic " + a[2] + " in service " + a[1]);
        return;
    }
    queue("DidUpdateValueForCharacteristic~" + p->address() + "~" + c->uuid + "~" + base64(*bytes),
          latency_);
}

void VirtualRadio::write(const Args& a) {
    Peripheral* p = linked("write", a[0]);
    if (!p) return;
    const auto* c = p->find(a[1], a[2]);
    if (!c || !c->write) {
        queueError("write: no writable characteristic " + a[2] + " in service " + a[1]);
        return;
    }
    // The strict option makes a stray character an error; the default would skip it and decode
    // something else.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(a[3]),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    bool lengthOk = false;
    const int length = QString::fromStdString(a[4]).toInt(&lengthOk);
    // The length argument may be smaller than the data but not larger: with five decoded bytes,
    // "3" writes the first three and "6" is refused.
    if (!decoded || decoded.decoded.isEmpty() || !lengthOk || length < 1 ||
        length > decoded.decoded.size()) {
        queueError("write: bad data for " + a[2]);
        return;
    }
    const std::vector<std::uint8_t> written(decoded.decoded.begin(),
                                            decoded.decoded.begin() + length);
    // Kept from before the write, because steer needs the old demand to tell whether anything
    // changed.
    const auto before = p->trainer();
    const auto result = p->write(c->uuid, written);
    if (!result.accepted) {
        queueError("write: " + result.error);
        return;
    }
    steer(*p, before);
    queue("DidWriteCharacteristic~" + c->uuid, latency_);
    // Control points answer by indication, when it is subscribed.
    if (!result.indication.empty() && links_[p->address()].subscribed.count(c->uuid)) {
        queue("DidUpdateValueForCharacteristic~" + p->address() + "~" + c->uuid + "~" +
                  base64(result.indication),
              latency_);
    }
}

void VirtualRadio::startBackground(const Args& a) {
    std::string error;
    if (!relay_.start(a, &error)) queueError("NolviStartBackground: " + error);
}

void VirtualRadio::stopBackground(const Args&) {
    relay_.stop();
}

namespace {

// The relay drives the trainer as its controller: control first, then the target or grade.
void driveAsRelay(Peripheral& p, float slope, int target) {
    if (p.config().kind != PeripheralConfig::Kind::IndoorBike) {
        p.drive(target, static_cast<double>(slope));
        return;
    }
    const std::string cp = gatt::FullUuid(gatt::kFitnessMachineControlPoint);
    p.controlPoint(cp, {gatt::kFmcpRequestControl});
    if (target >= 0) {
        // The power goes out low byte first, 200 W as C8 00. The cap keeps the value positive as a
        // signed 16-bit number.
        const auto w = static_cast<std::uint16_t>(std::min(target, 0x7FFF));
        p.controlPoint(cp, {gatt::kFmcpSetTargetPower, static_cast<std::uint8_t>(w & 0xFF),
                            static_cast<std::uint8_t>(w >> 8)});
        return;
    }
    // The grade is sent in hundredths of a percent: 2.5 becomes 250 (FA 00) and -1.5 becomes -150
    // (6A FF). Clamping comes before the cast so that a steep slope does not wrap around.
    const auto grade = static_cast<std::int16_t>(
        std::clamp(std::lround(static_cast<double>(slope) * 100), -32768L, 32767L));
    const auto g = static_cast<std::uint16_t>(grade);
    // In the Fitness Machine layout the two zeros are the wind speed, and after the grade come the
    // rolling resistance (40 is 0.0040) and the wind resistance (51 is 0.51 kg/m).
    p.controlPoint(cp, {gatt::kFmcpSimulationParameters, 0, 0, static_cast<std::uint8_t>(g & 0xFF),
                        static_cast<std::uint8_t>(g >> 8), 40, 51});
}

}  // namespace

void VirtualRadio::updateBackground(const Args& a) {
    bool slopeOk = false;
    bool targetOk = false;
    const float slope = QString::fromStdString(a[0]).toFloat(&slopeOk);
    const int target = QString::fromStdString(a[1]).toInt(&targetOk);
    // toFloat also accepts "inf" and "nan", hence the extra test.
    if (!slopeOk || !targetOk || !std::isfinite(slope)) {
        queueError("NolviUpdate: bad slope or target: " + clean(a[0]) + " " + clean(a[1]));
        return;
    }
    // The relay gets the new values even while it is stopped; the trainer is driven only while it
    // runs and has that trainer as its power source.
    relay_.update({slope, target});
    Peripheral* p = relay_.running() ? find(relay_.powerSource()) : nullptr;
    if (!p || !p->isTrainer()) return;
    const auto before = p->trainer();
    driveAsRelay(*p, slope, target);
    steer(*p, before);
}

RealTimeRadio::RealTimeRadio(std::shared_ptr<VirtualRadio> radio) : radio_(std::move(radio)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const qint64 ms = clock_.elapsed();
        // After a stalled event loop the radio skips ahead instead of sending a burst.
        const qint64 step = std::min<qint64>(ms - lastMs_, 1000);
        lastMs_ = ms;
        // The radio is held weakly, so this timer does not keep it alive; once it is gone the
        // timeouts do nothing.
        if (auto r = radio_.lock()) r->Advance(static_cast<double>(step) / 1000.0);
    });
}

void RealTimeRadio::start(int intervalMs) {
    // Clock and last reading restart together, so time spent stopped is not made up.
    clock_.start();
    lastMs_ = 0;
    timer_.start(intervalMs);
}

void RealTimeRadio::stop() {
    timer_.stop();
}

}  // namespace nolvi::sim
