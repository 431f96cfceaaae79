/*
 * Offers the BLE operations as static calls that become named plug-in calls with text arguments.
 * An operation with callbacks first stores them in the receiver component and then calls the
 * plug-in; the answers come back later as messages, which BluetoothDeviceScript matches to those
 * callbacks. Initialize creates the receiver and fetches the plug-in, so it comes before the rest.
 * Without a receiver the callbacks are dropped, and without a plug-in the calls are skipped, in
 * both cases silently.
 */
#include "sensors/BluetoothLEHardwareInterface.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

#include "platform/Ascii.h"
#include "platform/Base64.h"
#include "platform/Engine.h"

namespace nolvi {

namespace {

// The fetched plug-in. The receive thread of the road server reads it too, so it sits behind a
// lock; a call is made on a copy outside the lock. It belongs to the run that fetched it: once
// that run's scene is gone, the next run fetches again.
struct PluginHandle {
    std::mutex mutex;
    // Weak, so this static does not keep the plug-in alive after its owner lets go.
    std::weak_ptr<BleNative> plugin;
    NodeRef run;
};

PluginHandle& Handle() {
    // A local static is built on first use, and the language makes that safe when two threads
    // arrive together.
    static PluginHandle handle;
    return handle;
}

// Main thread only.
Ref<BluetoothDeviceScript>& ReceiverHandle() {
    static Ref<BluetoothDeviceScript> receiver;
    return receiver;
}

// Gives null once the run is gone, even if the plug-in itself still exists. The shared_ptr it
// returns keeps the plug-in alive for the length of the caller's call, after the lock is released.
std::shared_ptr<BleNative> Plugin() {
    PluginHandle& h = Handle();
    std::lock_guard lock(h.mutex);
    if (h.run.expired()) return nullptr;
    return h.plugin.lock();
}

void FetchPlugin() {
    Engine* engine = Engine::Current();
    // Plugin() takes the same mutex, which is not recursive, so this test has to stay ahead of the
    // lock below. A handle that is still good is kept as it is.
    if (!engine || Plugin()) return;
    const std::shared_ptr<BleNative>& ble = engine->GetPlatform().ble;
    if (!ble) return;  // a platform without BLE: every call stays skipped
    PluginHandle& h = Handle();
    std::lock_guard lock(h.mutex);
    h.plugin = ble;
    h.run = engine->Root().Weak();
}

// Arguments are matched by position and are all text, so their order and number are part of the
// agreement with the plug-in.
void CallPlugin(const char* method, const std::vector<std::string>& args) {
    if (auto plugin = Plugin()) plugin->Call(method, args);
}

Node* ReceiverNode() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    Node* node = engine->Root().Find(BluetoothDeviceScript::kObjectName);
    // A node already marked destroyed can still be found by name; it counts as absent, so
    // Initialize can make a new one.
    return node && !node->IsDestroyed() ? node : nullptr;
}

// Goes through the stored handle, not the scene, so it is null until Initialize has set it.
// ReceiverNode searches the scene by name instead.
BluetoothDeviceScript* Receiver() {
    return ReceiverHandle().Get();
}

const char* BoolText(bool b) {
    return b ? "true" : "false";
}

// Decimal with a point, so the plug-in reads it as a float ("2" would read as an int).
std::string FloatText(float value) {
    // to_chars would write "nan" or "inf" here, which is not a decimal number.
    if (!std::isfinite(value)) return "0.0";
    char buf[64];
    // Fixed form never uses an exponent, and to_chars ignores the locale, so the separator is a
    // point everywhere. The shortest exact text of a float stays below 64 characters, even for the
    // largest and smallest values. A slope of 2 comes out as "2" and becomes "2.0" below; 1.5 is
    // left alone.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string text(buf, result.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string BluetoothLEHardwareInterface::FullUUID(const std::string& uuid) {
    // Four characters are taken as a short UUID and placed in the Bluetooth base UUID: "180D"
    // becomes "0000180D-0000-1000-8000-00805f9b34fb". Other lengths pass unchanged, and no digits
    // are checked.
    if (uuid.size() == 4) return "0000" + uuid + "-0000-1000-8000-00805f9b34fb";
    return uuid;
}

// Gives one key for every spelling of a characteristic: "2a37", "2A37" and the full form in either
// case all become "00002a37-0000-1000-8000-00805f9b34fb". Incoming values are looked up under this
// form.
std::string BluetoothLEHardwareInterface::CharacteristicKey(const std::string& characteristic) {
    return AsciiLower(FullUUID(AsciiUpper(characteristic)));
}

BluetoothDeviceScript* BluetoothLEHardwareInterface::bluetoothDeviceScript() {
    return Receiver();
}

BluetoothDeviceScript* BluetoothLEHardwareInterface::Initialize(
    bool asCentral, bool asPeripheral, BluetoothDeviceScript::Action action,
    BluetoothDeviceScript::TextAction errorAction) {
    ReceiverHandle().Reset();
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    if (!ReceiverNode()) {
        NodePtr node = engine->CreateNode(BluetoothDeviceScript::kObjectName);
        auto& receiver = node->AddComponent<BluetoothDeviceScript>();
        receiver.InitializedAction = std::move(action);
        receiver.ErrorAction = std::move(errorAction);
        ReceiverHandle() = &receiver;
    }
    // Comes after the receiver is set up, so the callbacks are in place before the plug-in can
    // answer, and before CallPlugin, which does not fetch by itself.
    FetchPlugin();
    CallPlugin("androidBluetoothInitialize", {BoolText(asCentral), BoolText(asPeripheral)});
    return Receiver();
}

// Starts the shutdown only. The receiver node stays until the plug-in answers with
// "DeInitialized"; Dispatch then calls FinishDeInitialize and after it the action stored here.
void BluetoothLEHardwareInterface::DeInitialize(BluetoothDeviceScript::Action action) {
    if (auto* r = Receiver()) r->DeinitializedAction = std::move(action);
    CallPlugin("androidBluetoothDeInitialize", {});
}

void BluetoothLEHardwareInterface::FinishDeInitialize() {
    if (Node* node = ReceiverNode()) node->GetEngine().Destroy(node);
}

void BluetoothLEHardwareInterface::BluetoothEnable(bool enable) {
    CallPlugin("androidBluetoothEnable", {BoolText(enable)});
}

void BluetoothLEHardwareInterface::ScanForPeripheralsWithServices(
    const std::vector<std::string>& serviceUUIDs, BluetoothDeviceScript::DiscoveredAction action,
    BluetoothDeviceScript::AdvertisingAction actionAdvertisingInfo, bool rssiOnly,
    bool /*clearPeripheralList*/, int recordType) {
    if (auto* r = Receiver()) {
        r->DiscoveredPeripheralAction = std::move(action);
        r->DiscoveredPeripheralWithAdvertisingInfoAction = std::move(actionAdvertisingInfo);
        // Without this, devices seen in an earlier scan would count as known and their discovery
        // would not be reported again.
        r->DiscoveredDeviceList.clear();
    }
    // The services travel as one argument: "A" and "B" become "A|B", and an empty list becomes an
    // empty text. They are sent as given, without expanding short UUIDs.
    std::string uuids;
    for (const std::string& uuid : serviceUUIDs) {
        if (!uuids.empty()) uuids += '|';
        uuids += uuid;
    }
    CallPlugin("androidBluetoothScanForPeripheralsWithServices",
               {uuids, BoolText(rssiOnly), std::to_string(recordType)});
}

void BluetoothLEHardwareInterface::StopScan() {
    CallPlugin("androidBluetoothStopScan", {});
}

void BluetoothLEHardwareInterface::ConnectToPeripheral(
    const std::string& address, BluetoothDeviceScript::TextAction connectAction,
    BluetoothDeviceScript::ServiceAction serviceAction,
    BluetoothDeviceScript::CharacteristicAction characteristicAction,
    BluetoothDeviceScript::TextAction disconnectAction) {
    // There is one set of slots for all devices. Connecting to B while A is connected replaces A's
    // callbacks, so a later disconnect of A reaches B's disconnectAction, with A's address as its
    // argument.
    if (auto* r = Receiver()) {
        r->ConnectedPeripheralAction = std::move(connectAction);
        r->DiscoveredServiceAction = std::move(serviceAction);
        r->DiscoveredCharacteristicAction = std::move(characteristicAction);
        r->ConnectedDisconnectPeripheralAction = std::move(disconnectAction);
    }
    CallPlugin("androidBluetoothConnectToPeripheral", {address});
}

void BluetoothLEHardwareInterface::DisconnectPeripheral(const std::string& address,
                                                        BluetoothDeviceScript::TextAction action) {
    // A separate slot from the one ConnectToPeripheral fills, so asking for a disconnect leaves
    // that callback in place and both are called.
    if (auto* r = Receiver()) r->DisconnectedPeripheralAction = std::move(action);
    CallPlugin("androidBluetoothDisconnectPeripheral", {address});
}

void BluetoothLEHardwareInterface::ReadCharacteristic(const std::string& address,
                                                      const std::string& service,
                                                      const std::string& characteristic,
                                                      BluetoothDeviceScript::DataAction action) {
    if (auto* r = Receiver())
        r->DidUpdateCharacteristicValueAction[address][CharacteristicKey(characteristic)] =
            std::move(action);
    CallPlugin("androidReadCharacteristic", {address, service, characteristic});
}

// The bytes go out as base64, while length is passed on as given and not compared with them, so
// the caller has to keep the two in step. The slot is shared by all writes: a second write before
// the first is confirmed replaces its callback.
void BluetoothLEHardwareInterface::WriteCharacteristic(
    const std::string& address, const std::string& service, const std::string& characteristic,
    SensorBytes data, int length, bool withResponse, BluetoothDeviceScript::TextAction action) {
    if (auto* r = Receiver()) r->DidWriteCharacteristicAction = std::move(action);
    CallPlugin("androidWriteCharacteristic", {address, service, characteristic, EncodeBase64(data),
                                              std::to_string(length), BoolText(withResponse)});
}

void BluetoothLEHardwareInterface::SubscribeCharacteristicWithDeviceAddress(
    const std::string& address, const std::string& service, const std::string& characteristic,
    BluetoothDeviceScript::AddressNameAction notificationAction,
    BluetoothDeviceScript::AddressDataAction action) {
    // The maps are keyed by upper-case address and lower-case full characteristic, while the
    // plug-in gets the characteristic upper-case and unexpanded. Changing the key on this side
    // alone would leave incoming messages without a callback. Both entries are stored before the
    // call, so the first notification finds them; subscribing again replaces them.
    const std::string device = AsciiUpper(address);
    if (auto* r = Receiver()) {
        const std::string key = CharacteristicKey(characteristic);
        r->DidUpdateNotificationStateForCharacteristicWithDeviceAddressAction[device][key] =
            std::move(notificationAction);
        r->DidUpdateCharacteristicValueWithDeviceAddressAction[device][key] = std::move(action);
    }
    CallPlugin("androidSubscribeCharacteristic",
               {device, AsciiUpper(service), AsciiUpper(characteristic)});
}

void BluetoothLEHardwareInterface::UnSubscribeCharacteristic(
    const std::string& address, const std::string& service, const std::string& characteristic,
    BluetoothDeviceScript::TextAction /*action*/) {
    const std::string device = AsciiUpper(address);
    if (auto* r = Receiver()) {
        const std::string key = CharacteristicKey(characteristic);
        // An empty function marks the entry as cleared, and CallIfSet skips it. The assignment
        // creates the entry if there was none.
        r->DidUpdateNotificationStateForCharacteristicAction[device][key] = nullptr;
        r->DidUpdateNotificationStateForCharacteristicWithDeviceAddressAction[device][key] =
            nullptr;
    }
    CallPlugin("androidUnsubscribeCharacteristic",
               {device, AsciiUpper(service), AsciiUpper(characteristic)});
}

void BluetoothLEHardwareInterface::Log(const std::string& message) {
    CallPlugin("androidBluetoothLog", {message});
}

void BluetoothLEHardwareInterface::StartBackground(const BackgroundValues& v) {
    // Background work is refused when the scene has no live receiver node. The fetch that follows
    // renews the handle if it belonged to an earlier run.
    if (!ReceiverNode()) return;
    FetchPlugin();
    const auto orEmpty = [](const std::optional<std::string>& s) { return s.value_or(""); };
    // Twenty values, read by position. An unset device or characteristic is sent as an empty text
    // instead of being left out, since otherwise every later value would move up one place.
    CallPlugin("NolviStartBackground", {v.serverIp,
                                        std::to_string(v.serverPort),
                                        std::to_string(v.shortID),
                                        v.sensorType,
                                        v.roadName,
                                        orEmpty(v.powerDevice),
                                        orEmpty(v.powerCharacUUID),
                                        orEmpty(v.cadenceDevice),
                                        orEmpty(v.cadenceCharacUUID),
                                        orEmpty(v.hrDevice),
                                        orEmpty(v.HRCharacUUID),
                                        orEmpty(v.trainerDevice),
                                        orEmpty(v.trainerCharacUUID),
                                        std::to_string(v.userWeight),
                                        v.gatewayuri,
                                        v.bikeService,
                                        v.lookBehindRequest,
                                        v.waveRequest,
                                        v.rideuri,
                                        v.consoleCmd});
}

void BluetoothLEHardwareInterface::StopBackground() {
    if (!ReceiverNode()) return;
    FetchPlugin();
    CallPlugin("NolviStopBackground", {});
}

// Uses neither the receiver nor the engine, just the plug-in handle behind its lock, and does not
// fetch it. A slope of 2 and a power of 150 are sent as "2.0" and "150".
void BluetoothLEHardwareInterface::NolviUpdate(float slope, int targetPower) {
    CallPlugin("NolviUpdate", {FloatText(slope), std::to_string(targetPower)});
}

}  // namespace nolvi
