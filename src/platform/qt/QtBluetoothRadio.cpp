/*
 * Drives the computer's Bluetooth LE adapter from textual calls and reports back with formatted
 * events. Call parses on the caller's thread, answers logging and background methods itself and
 * queues the rest to Impl, whose Run carries them out on the Qt thread. Results arrive later
 * through Emit and Outlet::Send. A connection passes through connecting, service discovery and a
 * detail discovery per service before Find can resolve its characteristics. Links and scan state
 * belong to the Qt thread and have no lock; the receiver is guarded by the outlet's mutex.
 */
#include "platform/qt/QtBluetoothRadio.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothHostInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyDescriptor>
#include <QLowEnergyService>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <map>
#include <set>

#include "platform/BleWire.h"
#include "platform/Log.h"

namespace nolvi {

namespace {

using namespace blewire;

// How long OnDevice holds back a device that has sent no name, in milliseconds.
constexpr int kNameWaitMs = 2000;

// Lower case without braces is the form of the keys in Link::services. Find looks up a command's
// service unchanged, so it has to arrive in the same form.
std::string Text(const QBluetoothUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toLower().toStdString();
}

QBluetoothUuid ToUuid(const std::string& text) {
    return QBluetoothUuid(QUuid::fromString(QString::fromStdString(text)));
}

// Upper case is the form of the keys in seen_, where Connect looks up the address exactly as it
// was given.
std::string AddressText(const QBluetoothAddress& a) {
    return a.toString().toUpper().toStdString();
}

std::vector<std::uint8_t> Bytes(const QByteArray& b) {
    return {b.begin(), b.end()};
}

}  // namespace

// Looks only at the first adapter listed, the same choice AdapterUp makes. Without one the default
// Adapter is returned, and a nameless adapter is shown by its address.
QtBluetoothRadio::Adapter QtBluetoothRadio::FindAdapter() {
    Adapter adapter;
    const auto hosts = QBluetoothLocalDevice::allDevices();
    if (hosts.isEmpty()) return adapter;
    const QBluetoothHostInfo& host = hosts.first();
    adapter.name = (host.name().isEmpty() ? host.address().toString() : host.name()).toStdString();
    QBluetoothLocalDevice local(host.address());
    adapter.state = local.isValid() && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff
                        ? Adapter::State::Ready
                        : Adapter::State::PoweredOff;
    return adapter;
}

void QtBluetoothRadio::Outlet::Send(const std::string& message) {
    // Copied under the lock and called outside it, so a receiver may call SetReceiver without a
    // deadlock. A message already on its way can therefore still reach the old receiver.
    Receiver r;
    {
        std::lock_guard lock(mutex);
        r = receiver;
    }
    if (r) r(message);
}

// Lives on the Qt thread; turns commands into Qt Bluetooth calls and Qt's signals into events.
class QtBluetoothRadio::Impl : public QObject {
public:
    explicit Impl(std::shared_ptr<Outlet> outlet) : outlet_(std::move(outlet)) {}
    ~Impl() override {
        // Cuts the controllers' signals while the members still exist. The controllers are
        // children of this object and are deleted by the QObject base, after the members are gone.
        for (auto& [address, link] : links_) Drop(*link);
    }

    void Run(const Command& c);
    // Atomic because Call sets it on whatever thread it runs on, while the rest of Impl is used on
    // the Qt thread.
    std::atomic<bool> updateLogged{false};

private:
    // What is known of one connection. The services are children of the controller and go with it;
    // the QPointers then turn null instead of dangling.
    struct Link {
        std::string address;
        QPointer<QLowEnergyController> controller;
        std::map<std::string, QPointer<QLowEnergyService>> services;  // by lower-case UUID
    };

    void Emit(const Event& e) { outlet_->Send(FormatEvent(e)); }
    bool AdapterUp();
    void NotEnabled(const std::string& call);
    void Lost();
    void Initialize();
    void Scan(const Command& c);
    void OnDevice(const QBluetoothDeviceInfo& info, bool nameless = false);
    void Connect(const std::string& address);
    void OnServicesFound(Link& link);
    void WatchService(Link& link, QLowEnergyService* service);
    void LinkDown(const std::string& address);
    void Disconnect(const std::string& address);
    // The service object and characteristic a call names, or a log line and no service.
    QLowEnergyService* Find(const Command& c, QLowEnergyCharacteristic& out);
    void Subscribe(const Command& c, bool on);
    void DeInitialize();
    void Drop(Link& link);

    std::shared_ptr<Outlet> outlet_;
    std::unique_ptr<QBluetoothLocalDevice> local_;
    // Created by the first scan, owned as a child of this object and kept for later scans.
    QBluetoothDeviceDiscoveryAgent* agent_ = nullptr;
    ScanHits hits_;
    // The latest advertisement of each device by upper-case address. Connect takes its device info
    // from here, and the name timer rereads it.
    std::map<std::string, QBluetoothDeviceInfo> seen_;
    // Addresses with a name timer running, so that each has one at a time.
    std::set<std::string> awaitingName_;
    // Held by pointer, because the lambdas in Connect keep a raw Link* that must stay valid when
    // ownership moves into the map.
    std::map<std::string, std::unique_ptr<Link>> links_;
    bool lost_ = false;  // a loss was reported and the adapter has not come back since
};

// More than a query: it rebinds local_ when another adapter has become the first one, and a
// powered adapter clears lost_, which allows the next loss to be reported.
bool QtBluetoothRadio::Impl::AdapterUp() {
    const auto hosts = QBluetoothLocalDevice::allDevices();
    if (hosts.isEmpty()) return false;
    if (!local_ || local_->address() != hosts.first().address()) {
        local_ = std::make_unique<QBluetoothLocalDevice>(hosts.first().address());
        QObject::connect(local_.get(), &QBluetoothLocalDevice::hostModeStateChanged, this,
                         [this](QBluetoothLocalDevice::HostMode mode) {
                             if (mode == QBluetoothLocalDevice::HostPoweredOff) Lost();
                         });
        QObject::connect(local_.get(), &QBluetoothLocalDevice::errorOccurred, this, [this] {
            // An adapter error alone is not a loss; the state is read again and only a missing or
            // unpowered adapter is reported.
            if (!AdapterUp()) Lost();
        });
    }
    const bool up =
        local_->isValid() && local_->hostMode() != QBluetoothLocalDevice::HostPoweredOff;
    if (up) lost_ = false;
    return up;
}

// Unlike Lost this is not limited to once: every command refused through it gets its own error
// event, and lost_ stays as it is.
void QtBluetoothRadio::Impl::NotEnabled(const std::string& call) {
    Log::Warning("BLE: no powered Bluetooth adapter; " + call + " refused");
    Emit(Error{std::string(kNotEnabled)});
}

// Once per loss: a flapping adapter must not flood the app, which resets its sensors on each.
void QtBluetoothRadio::Impl::Lost() {
    if (lost_) return;
    // Set before anything else, so that signals caused by stopping the scan cannot report the same
    // loss again.
    lost_ = true;
    Log::Warning("BLE: the Bluetooth adapter is gone or powered off");
    if (agent_) agent_->stop();
    Emit(Error{std::string(kNotEnabled)});
}

// Expects to run on the Qt thread, where Call queues it. Most outcomes are not known on return and
// are reported from signal handlers.
void QtBluetoothRadio::Impl::Run(const Command& c) {
    switch (c.method) {
        case Method::Initialize:
            Initialize();
            return;
        case Method::DeInitialize:
            DeInitialize();
            return;
        case Method::Enable:
            // No error from here: the app answers that error with this very call.
            if (!c.enable) {
                // The computer's adapter is the user's: the app does not switch it off.
                Log::Info("BLE: not switching the Bluetooth adapter off");
            } else if (AdapterUp()) {
                Log::Info("BLE: the Bluetooth adapter is already on");
            } else if (local_ && local_->isValid()) {
                Log::Info("BLE: switching the Bluetooth adapter on");
                // No event is sent from here. A later AdapterUp finds the adapter powered and
                // clears lost_.
                local_->powerOn();
            } else {
                Log::Info("BLE: no Bluetooth adapter to switch on");
            }
            return;
        case Method::Scan:
            Scan(c);
            return;
        case Method::StopScan:
            // The agent is only stopped, not deleted; the next Scan starts it again.
            if (agent_) agent_->stop();
            return;
        case Method::Connect:
            Connect(c.address);
            return;
        case Method::Disconnect:
            Disconnect(c.address);
            return;
        case Method::Read: {
            QLowEnergyCharacteristic ch;
            // The value comes back through characteristicRead as a ValueUpdate, just as a
            // notification does. When Find fails, its log line is the only trace.
            if (auto* s = Find(c, ch)) s->readCharacteristic(ch);
            return;
        }
        case Method::Write: {
            QLowEnergyCharacteristic ch;
            auto* s = Find(c, ch);
            if (!s) return;
            const QByteArray data(reinterpret_cast<const char*>(c.data.data()),
                                  static_cast<qsizetype>(c.data.size()));
            s->writeCharacteristic(ch, data,
                                   c.withResponse ? QLowEnergyService::WriteWithResponse
                                                  : QLowEnergyService::WriteWithoutResponse);
            // Qt confirms only writes with a response; the app waits for one either way.
            if (!c.withResponse) Emit(DidWrite{c.characteristic});
            return;
        }
        case Method::Subscribe:
            Subscribe(c, true);
            return;
        case Method::Unsubscribe:
            Subscribe(c, false);
            return;
        // Log, Update and the background methods are answered in Call and are not queued to this
        // point.
        default:
            return;
    }
}

void QtBluetoothRadio::Impl::Initialize() {
    if (!AdapterUp()) {
        NotEnabled("initialising");
        return;
    }
    Emit(Initialized{});
}

void QtBluetoothRadio::Impl::Scan(const Command& c) {
    if (!AdapterUp()) {
        NotEnabled("scan");
        return;
    }
    if (!agent_) {
        agent_ = new QBluetoothDeviceDiscoveryAgent(local_->address(), this);
        agent_->setLowEnergyDiscoveryTimeout(0);  // until the app stops it
        QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                         [this](const QBluetoothDeviceInfo& info) { OnDevice(info); });
        // An update takes the same way as a discovery, since it may bring the name or the services
        // that the first advertisement lacked.
        QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                         [this](const QBluetoothDeviceInfo& info) { OnDevice(info); });
        QObject::connect(
            agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
            [this](QBluetoothDeviceDiscoveryAgent::Error error) {
                Log::Warning("BLE: scan failed: " + agent_->errorString().toStdString());
                // These cases mean that the adapter itself is unusable, which Lost reports once
                // per loss. AdapterUp also catches a loss that the error code doesn't name. Other
                // errors are passed on with their text.
                if (error == QBluetoothDeviceDiscoveryAgent::PoweredOffError ||
                    error == QBluetoothDeviceDiscoveryAgent::InvalidBluetoothAdapterError ||
                    !AdapterUp())
                    Lost();
                else
                    Emit(Error{"scan failed: " + agent_->errorString().toStdString()});
            });
    }
    // Has to come before the replay of known devices below, because OnDevice passes them through
    // hits_ and they must be matched against this scan's services.
    hits_.Start(c.services);
    // A scan already running goes on undisturbed; only the services looked for are replaced.
    if (!agent_->isActive()) agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // Devices already known to the adapter are reported again, as a fresh scan would.
    for (const auto& info : agent_->discoveredDevices()) OnDevice(info);
}

void QtBluetoothRadio::Impl::OnDevice(const QBluetoothDeviceInfo& info, bool nameless) {
    // Devices that speak only classic Bluetooth are dropped.
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
    const std::string address = AddressText(info.address());
    // Stored before the name test, so that the timer below finds the newest advertisement and not
    // the one that started it.
    seen_[address] = info;
    // The name often comes in a later scan response, and the registry picks drivers by name:
    // a nameless device waits a moment for it before it is reported without one.
    if (info.name().isEmpty() && !nameless) {
        // insert tells whether the address is new, so repeated nameless advertisements share a
        // timer. If one comes at 0 ms and another at 500 ms, the device is reported at 2000 ms
        // with the data of the second; a name arriving at 800 ms goes through at once.
        if (awaitingName_.insert(address).second)
            QTimer::singleShot(kNameWaitMs, this, [this, address] {
                awaitingName_.erase(address);
                // DeInitialize empties seen_, so a timer that fires after it finds nothing to
                // report. Passing true keeps a device that is still nameless from waiting again.
                if (auto it = seen_.find(address); it != seen_.end()) OnDevice(it->second, true);
            });
        return;
    }
    std::vector<std::string> advertised;
    for (const auto& uuid : info.serviceUuids()) advertised.push_back(Text(uuid));
    for (auto& hit : hits_.Seen(address, info.name().toStdString(), advertised)) Emit(hit);
}

void QtBluetoothRadio::Impl::Connect(const std::string& address) {
    const QBluetoothAddress qaddress(QString::fromStdString(address));
    if (qaddress.isNull()) {
        Log::Warning("BLE: cannot connect to \"" + address + "\": not a device address");
        // Reported as a disconnect, so the attempt ends with an event for that address and not
        // just a log line.
        Emit(DisconnectedPeripheral{address});
        return;
    }
    if (!AdapterUp()) {
        NotEnabled("connect to " + address);
        return;
    }
    if (auto it = links_.find(address); it != links_.end()) {
        // A second connect starts over: the app's own retry.
        Drop(*it->second);
        links_.erase(it);
    }
    QBluetoothDeviceInfo info;
    if (auto it = seen_.find(address); it != seen_.end()) {
        info = it->second;
    } else {
        // A device no scan has seen is built from its address alone; without an advertisement to
        // say so, it has to be marked as Low Energy by hand.
        info = QBluetoothDeviceInfo(qaddress, QString(), 0);
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    }
    auto link = std::make_unique<Link>();
    link->address = address;
    auto* controller = QLowEnergyController::createCentral(info, local_->address(), this);
    link->controller = controller;
    // The lambdas below use this raw pointer. Wherever a Link leaves links_, Drop must first cut
    // the controller's signals, or they would reach a deleted Link.
    Link* l = link.get();
    links_[address] = std::move(link);

    QObject::connect(controller, &QLowEnergyController::connected, this, [this, l] {
        Emit(ConnectedPeripheral{l->address});
        // Started after the event, so the app hears of the connection before any of its services.
        l->controller->discoverServices();
    });
    QObject::connect(controller, &QLowEnergyController::discoveryFinished, this,
                     [this, l] { OnServicesFound(*l); });
    // Captures a copy of the address, not the link: LinkDown erases the Link and then still uses
    // the address for its event, so a reference into the Link would dangle.
    QObject::connect(controller, &QLowEnergyController::disconnected, this,
                     [this, address] { LinkDown(address); });
    QObject::connect(
        controller, &QLowEnergyController::errorOccurred, this,
        [this, address, controller](QLowEnergyController::Error) {
            Log::Warning("BLE: " + address + ": " + controller->errorString().toStdString());
            if (!AdapterUp()) Lost();
            // Only an error that left the controller unconnected ends the link. Others are logged
            // and the link stays.
            if (controller->state() == QLowEnergyController::UnconnectedState) LinkDown(address);
        });
    // Called after all signals are connected, so that none is missed.
    controller->connectToDevice();
}

void QtBluetoothRadio::Impl::OnServicesFound(Link& link) {
    if (!link.controller) return;
    for (const auto& uuid : link.controller->services()) {
        // The controller is made the parent, so deleting it deletes its services too.
        QLowEnergyService* service = link.controller->createServiceObject(uuid, link.controller);
        if (!service) continue;
        link.services[Text(uuid)] = service;
        Emit(DiscoveredService{link.address, Text(uuid)});
        // The handlers must be in place before discoverDetails, whose result arrives through
        // stateChanged.
        WatchService(link, service);
        service->discoverDetails();
    }
}

void QtBluetoothRadio::Impl::WatchService(Link& link, QLowEnergyService* service) {
    // Copies for the lambdas, which then do not depend on the Link's lifetime.
    const std::string address = link.address;
    const std::string serviceText = Text(service->serviceUuid());
    QObject::connect(service, &QLowEnergyService::stateChanged, this,
                     [this, address, serviceText, service](QLowEnergyService::ServiceState s) {
                         // Characteristics are known only once the details are discovered. Earlier
                         // states are skipped, and until then Find cannot resolve a characteristic
                         // of this service.
                         if (s != QLowEnergyService::RemoteServiceDiscovered) return;
                         for (const auto& ch : service->characteristics())
                             Emit(DiscoveredCharacteristic{address, serviceText, Text(ch.uuid())});
                     });
    // Shared by notifications and finished reads, so both reach the app as the same event.
    const auto value = [this, address](const QLowEnergyCharacteristic& ch, const QByteArray& v) {
        Emit(ValueUpdate{address, Text(ch.uuid()), Bytes(v)});
    };
    QObject::connect(service, &QLowEnergyService::characteristicChanged, this, value);
    QObject::connect(service, &QLowEnergyService::characteristicRead, this, value);
    QObject::connect(service, &QLowEnergyService::characteristicWritten, this,
                     [this](const QLowEnergyCharacteristic& ch, const QByteArray&) {
                         Emit(DidWrite{Text(ch.uuid())});
                     });
    QObject::connect(
        service, &QLowEnergyService::descriptorWritten, this,
        [this, address, service](const QLowEnergyDescriptor& d, const QByteArray& v) {
            // Other descriptors are ignored: only the one that switches notifications and
            // indications matters here.
            if (d.uuid() !=
                QBluetoothUuid(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration))
                return;
            // Only switching on is confirmed: the app waits for that, never for an off.
            if (v == QLowEnergyCharacteristic::CCCDDisable) return;
            // The signal names the descriptor but not its characteristic, so the owner is found by
            // comparing each characteristic's own configuration descriptor.
            for (const auto& ch : service->characteristics())
                if (ch.clientCharacteristicConfiguration() == d)
                    Emit(NotificationState{address, Text(ch.uuid())});
        });
    // Logged only; a service error neither ends the link nor sends an event.
    QObject::connect(service, &QLowEnergyService::errorOccurred, this,
                     [address, serviceText](QLowEnergyService::ServiceError e) {
                         Log::Warning("BLE: " + address + " service " + serviceText + ": error " +
                                      std::to_string(static_cast<int>(e)));
                     });
}

void QtBluetoothRadio::Impl::LinkDown(const std::string& address) {
    auto it = links_.find(address);
    if (it == links_.end()) return;  // already reported (an error and then a disconnect)
    // Drop first, then erase, then the event: by the time the app hears of it, the link is gone
    // from the map.
    Drop(*it->second);
    links_.erase(it);
    Emit(DisconnectedPeripheral{address});
}

void QtBluetoothRadio::Impl::Disconnect(const std::string& address) {
    auto it = links_.find(address);
    if (it == links_.end() || !it->second->controller) {
        // An unknown or already closed link is still answered, so every disconnect request leads
        // to an event.
        Emit(DisconnectedPeripheral{address});
        return;
    }
    const auto state = it->second->controller->state();
    // In these states the controller has a connection to close, and its signal leads to LinkDown.
    // The iterator must not be used after disconnectFromDevice, because that signal may erase the
    // entry.
    if (state == QLowEnergyController::ConnectedState ||
        state == QLowEnergyController::DiscoveringState ||
        state == QLowEnergyController::DiscoveredState) {
        it->second->controller->disconnectFromDevice();  // "disconnected" reports it
        return;
    }
    // In any other state, such as still connecting, no signal is awaited and the link is closed
    // and reported right here.
    LinkDown(address);
}

// Resolves link, service and characteristic in turn. The out parameter is usable only when a
// service is returned; a failure is logged and sends no event, so callers just return.
QLowEnergyService* QtBluetoothRadio::Impl::Find(const Command& c, QLowEnergyCharacteristic& out) {
    const auto link = links_.find(c.address);
    if (link == links_.end()) {
        Log::Warning("BLE: " + c.address + " is not connected; dropped a call on " +
                     c.characteristic);
        return nullptr;
    }
    const auto service = link->second->services.find(c.service);
    // The second test covers a service object that Qt has deleted, whose QPointer is now null.
    if (service == link->second->services.end() || !service->second) {
        Log::Warning("BLE: " + c.address + " has no service " + c.service);
        return nullptr;
    }
    out = service->second->characteristic(ToUuid(c.characteristic));
    if (!out.isValid()) {
        Log::Warning("BLE: " + c.address + " has no characteristic " + c.characteristic);
        return nullptr;
    }
    return service->second;
}

void QtBluetoothRadio::Impl::Subscribe(const Command& c, bool on) {
    QLowEnergyCharacteristic ch;
    auto* service = Find(c, ch);
    if (!service) return;
    // Notifications are switched by writing to this descriptor on the device; a characteristic
    // without it cannot be subscribed to.
    const QLowEnergyDescriptor cccd = ch.clientCharacteristicConfiguration();
    if (!cccd.isValid()) {
        Log::Warning("BLE: " + c.address + " " + c.characteristic + " cannot notify");
        return;
    }
    QByteArray value = QLowEnergyCharacteristic::CCCDDisable;
    // Notification is preferred where the characteristic offers it, and indication is used
    // otherwise. Success shows in descriptorWritten, which sends NotificationState.
    if (on)
        value = ch.properties() & QLowEnergyCharacteristic::Notify
                    ? QLowEnergyCharacteristic::CCCDEnableNotification
                    : QLowEnergyCharacteristic::CCCDEnableIndication;
    service->writeDescriptor(cccd, value);
}

// Ends all links without a DisconnectedPeripheral for each; DeInitialized stands for them. The
// adapter object and the agent are kept for a later start.
void QtBluetoothRadio::Impl::DeInitialize() {
    if (agent_) agent_->stop();
    for (auto& [address, link] : links_) Drop(*link);
    links_.clear();
    seen_.clear();
    awaitingName_.clear();
    Emit(DeInitialized{});
}

// Forgets a link without reporting it: its signals are cut before the controller goes.
void QtBluetoothRadio::Impl::Drop(Link& link) {
    // A null controller means the link was dropped before, so a second Drop does nothing.
    if (!link.controller) return;
    QLowEnergyController* controller = link.controller;
    // Must precede disconnectFromDevice: its disconnected signal would otherwise enter LinkDown
    // and erase the link that the caller is still working on.
    QObject::disconnect(controller, nullptr, this, nullptr);
    // The services send signals of their own, which cutting the controller's does not stop.
    for (auto& [uuid, service] : link.services)
        if (service) QObject::disconnect(service, nullptr, this, nullptr);
    controller->disconnectFromDevice();
    // Deleted later, not now, because Drop can run inside a handler of this controller's own
    // signal.
    controller->deleteLater();
    link.controller = nullptr;
}

QtBluetoothRadio::QtBluetoothRadio() : impl_(std::make_unique<Impl>(outlet_)) {}

QtBluetoothRadio::~QtBluetoothRadio() = default;

// Returns an empty string on every path; what a call achieves shows only in events. It may run on
// any thread, so it touches nothing of Impl except the atomic flag and the queue.
std::string QtBluetoothRadio::Call(const std::string& method,
                                   const std::vector<std::string>& args) {
    Parsed parsed = ParseCall(method, args);
    if (!parsed.command) {
        Log::Warning("BLE: refused a call: " + parsed.error);
        return {};
    }
    const Command& c = *parsed.command;
    switch (c.method) {
        case Method::Log:
            Log::Info("BLE plug-in log: " + c.text);
            return {};
        case Method::StartBackground:
        case Method::StopBackground:
            Log::Info("BLE: the background relay does not run on the desktop; " + method +
                      " ignored");
            return {};
        case Method::Update:
            // Called for every road-server datagram, from its thread: said once, then quiet.
            if (!impl_->updateLogged.exchange(true))
                Log::Info(
                    "BLE: the background relay does not run on the desktop; NolviUpdate ignored");
            return {};
        default:
            break;
    }
    // Queued, so Qt's Bluetooth objects are used only on Impl's thread and the caller never waits
    // for them. With Impl as the context object, calls still queued are discarded when it is
    // destroyed. The command is moved out here, so c must not be read afterwards.
    QMetaObject::invokeMethod(
        impl_.get(), [impl = impl_.get(), cmd = std::move(*parsed.command)] { impl->Run(cmd); },
        Qt::QueuedConnection);
    return {};
}

void QtBluetoothRadio::SetReceiver(Receiver receiver) {
    // The mutex that Send takes to copy the receiver. It does not wait for a delivery already
    // under way.
    std::lock_guard lock(outlet_->mutex);
    outlet_->receiver = std::move(receiver);
}

}  // namespace nolvi
