/*
 * Takes the plug-in's text messages and turns them into calls of the callbacks stored in this
 * component. Awake registers the receiver; each message then passes the focus check, is logged
 * part by part, parsed, and handed to Dispatch, which picks the slot for its kind. Values and
 * written data are decoded from base64 on the way. The slots and maps are filled by
 * BluetoothLEHardwareInterface, so the keys used for lookup here must be built the same way as the
 * keys stored there.
 */
#include "sensors/BluetoothDeviceScript.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/Ascii.h"
#include "platform/Base64.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "sensors/BleMessage.h"
#include "sensors/BluetoothLEHardwareInterface.h"

namespace nolvi {

namespace {

// Numbers of the messages; an unreadable one counts as 0.
int IntOrZero(const std::string& text) {
    int value = 0;
    // from_chars stops at the first character it cannot use, so the end is compared as well: "-67"
    // gives -67, while "12a", "+5" and an empty text give 0. A number too large for int sets ec
    // and gives 0 too.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return 0;
    return value;
}

// Uses find rather than operator[], so looking up an unknown device adds no entry. The function
// comes back by value, which lets a callback replace or clear its own map entry while it runs. A
// missing entry and a cleared one both come back as an empty function.
template <class Map>
auto Lookup(const Map& map, const std::string& address, const std::string& characteristic) ->
    typename Map::mapped_type::mapped_type {
    auto device = map.find(address);
    if (device == map.end()) return {};
    auto entry = device->second.find(characteristic);
    if (entry == device->second.end()) return {};
    return entry->second;
}

// Calling an empty std::function throws, and many slots stay empty, so every callback here goes
// through this test.
template <class F, class... Args>
void CallIfSet(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
}

}  // namespace

// The lambda holds a Ref instead of a bare this, and passes a message on while Get() still gives
// the component. On a platform without BLE nothing is registered.
void BluetoothDeviceScript::Awake() {
    auto& ble = GetEngine().GetPlatform().ble;
    if (!ble) return;
    ble->SetReceiver([self = Ref<BluetoothDeviceScript>(this)](const std::string& message) {
        if (auto* receiver = self.Get()) receiver->OnBluetoothMessage(message);
    });
}

void BluetoothDeviceScript::OnBluetoothMessage(const std::string& message) {
    if (!GetEngine().HasFocus()) return;  // never queued: the sensors time out instead
    const std::vector<std::string> split = SplitBleMessage(message);
    for (std::size_t i = 0; i < split.size(); ++i)
        BluetoothLEHardwareInterface::Log("Part: " + std::to_string(i) + " - " + split[i]);
    // The parser gives no value both for an unknown kind and for a wrong part count. Finding the
    // kind first tells them apart: the former is ignored silently, the latter is logged with the
    // kind's name.
    const auto kind = BleMessageKindOf(message);
    if (!kind) return;
    const auto parsed = ParseBleMessage(message);
    if (!parsed) {
        // A field count that does not fit means a "~" in outside text or a garbled message:
        // reading it would hand one field's text to another.
        Log::Warning(std::string("BluetoothDeviceScript: dropped a ") + BleMessageKindText(*kind) +
                     " message of " + std::to_string(split.size()) +
                     " parts that do not fit its kind");
        return;
    }
    Dispatch(*parsed);
}

// Indexes the parts without checks, so it may be given only what ParseBleMessage accepted. A new
// case that reads p[n] needs a part count above n in the rule table.
void BluetoothDeviceScript::Dispatch(const BleMessage& message) {
    const std::vector<std::string>& p = message.parts;
    // Callbacks may replace the slot they run from, so each is called on a copy.
    switch (message.kind) {
        case BleMessageKind::Initialized:
            CallIfSet(Action(InitializedAction));
            break;
        case BleMessageKind::DeInitialized:
            // The node is handed to Destroy before the slot is read, so this order needs the
            // component to stay in memory until the call ends.
            BluetoothLEHardwareInterface::FinishDeInitialize();
            CallIfSet(Action(DeinitializedAction));
            break;
        case BleMessageKind::Error:
            // An error that arrived without "~" has one part, and its callback gets an empty text.
            CallIfSet(TextAction(ErrorAction), p.size() > 1 ? p[1] : std::string());
            break;
        case BleMessageKind::ServiceAdded:
            CallIfSet(TextAction(ServiceAddedAction), p[1]);
            break;
        case BleMessageKind::StartedAdvertising:
            Log::Info("Started Advertising");
            CallIfSet(Action(StartedAdvertisingAction));
            break;
        case BleMessageKind::StoppedAdvertising:
            Log::Info("Stopped Advertising");
            CallIfSet(Action(StoppedAdvertisingAction));
            break;
        // In the long form the type moves from p[3] to p[5]: "DiscoveredPeripheral~A~N~-60~data~T"
        // has rssi -60 and type T, and is remembered as "A~T". The short form
        // "DiscoveredPeripheral~A~N~T" gives the same key, so both forms count as one sighting.
        case BleMessageKind::DiscoveredPeripheral: {
            // The long form carries rssi and advertising data before the device type.
            const bool advertising = p.size() == 6;
            const std::string& address = p[1];
            const std::string& name = p[2];
            const std::string& sensorType = advertising ? p[5] : p[3];
            // Once per device and service: a device advertising two scanned services is two
            // sensors (a trainer that is also a power meter). "~" cannot occur in a part.
            const std::string seen = address + "~" + sensorType;
            if (std::find(DiscoveredDeviceList.begin(), DiscoveredDeviceList.end(), seen) ==
                DiscoveredDeviceList.end()) {
                // Recorded before the call, because the callback may start a new scan, which
                // clears the list; adding the entry afterwards would hide this device from that
                // scan.
                DiscoveredDeviceList.push_back(seen);
                CallIfSet(DiscoveredAction(DiscoveredPeripheralAction), address, name, sensorType);
            }
            // Outside the once-only test on purpose: each long message is passed on, so repeated
            // sightings deliver fresh rssi and advertising data. If the data cannot be decoded,
            // this callback is skipped, but the discovery above has already been reported.
            if (advertising) {
                const auto info = DecodeBase64(p[4]);
                if (!info) {
                    Log::Warning("BluetoothDeviceScript: advertising data of " + address +
                                 " is not base64; dropped");
                    break;
                }
                CallIfSet(AdvertisingAction(DiscoveredPeripheralWithAdvertisingInfoAction), address,
                          name, IntOrZero(p[3]), SensorBytes(*info), sensorType);
            }
            break;
        }
        case BleMessageKind::DiscoveredBeacon:
            CallIfSet(BeaconAction(DiscoveredBeaconAction),
                      iBeaconData{p[1], IntOrZero(p[2]), IntOrZero(p[3]), IntOrZero(p[4]),
                                  IntOrZero(p[5]), IntOrZero(p[6])});
            break;
        case BleMessageKind::RetrievedConnectedPeripheral:
            DiscoveredDeviceList.push_back(p[1]);
            CallIfSet(AddressNameAction(RetrievedConnectedPeripheralAction), p[1], p[2]);
            break;
        case BleMessageKind::PeripheralReceivedWriteData:
            OnPeripheralData(p[1], p[2]);
            break;
        case BleMessageKind::ConnectedPeripheral:
            CallIfSet(TextAction(ConnectedPeripheralAction), p[1]);
            break;
        case BleMessageKind::DisconnectedPeripheral:
            // Two slots hear of a disconnect: the one given when connecting, then the one given to
            // DisconnectPeripheral. Each is copied just before its call, so a change the first
            // callback makes to the second slot takes effect at once. Neither is tied to a device,
            // so the callback must look at the address.
            CallIfSet(TextAction(ConnectedDisconnectPeripheralAction), p[1]);
            CallIfSet(TextAction(DisconnectedPeripheralAction), p[1]);
            break;
        case BleMessageKind::DiscoveredService:
            CallIfSet(ServiceAction(DiscoveredServiceAction), p[1], p[2]);
            break;
        case BleMessageKind::DiscoveredCharacteristic:
            CallIfSet(CharacteristicAction(DiscoveredCharacteristicAction), p[1], p[2], p[3]);
            break;
        case BleMessageKind::DidWriteCharacteristic:
            CallIfSet(TextAction(DidWriteCharacteristicAction), p[1]);
            break;
        case BleMessageKind::DidUpdateNotificationStateForCharacteristic:
            // Keys as they arrive: the plug-in sends the address upper-case and the characteristic
            // as lower-case 128-bit text.
            CallIfSet(Lookup(DidUpdateNotificationStateForCharacteristicAction, p[1], p[2]), p[2]);
            CallIfSet(Lookup(DidUpdateNotificationStateForCharacteristicWithDeviceAddressAction,
                             p[1], p[2]),
                      p[1], p[2]);
            break;
        case BleMessageKind::DidUpdateValueForCharacteristic:
            OnBluetoothData(p[1], p[2], p[3]);
            break;
    }
}

// Repeats the focus check because it is public and can be reached without OnBluetoothMessage. An
// empty value ends here without a log line or a callback.
void BluetoothDeviceScript::OnBluetoothData(const std::string& address,
                                            const std::string& characteristic,
                                            const std::string& base64Data) {
    if (!GetEngine().HasFocus()) return;
    const auto bytes = DecodeBase64(base64Data);
    if (!bytes) {
        Log::Warning("BluetoothDeviceScript: a value of " + address + " " + characteristic +
                     " is not base64; dropped");
        return;
    }
    if (bytes->empty()) return;
    const std::string device = AsciiUpper(address);
    Log::Debug("Device: " + device + " Characteristic Received: " + AsciiUpper(characteristic) +
               " " + HexBytes(*bytes));
    // Together with the upper-case device this matches the keys
    // SubscribeCharacteristicWithDeviceAddress stores. Only the case is adjusted: a four-digit
    // characteristic is not expanded here, so it has to arrive in its 128-bit form to be found.
    const std::string key = AsciiLower(characteristic);
    const SensorBytes data(*bytes);
    CallIfSet(Lookup(DidUpdateCharacteristicValueAction, device, key), key, data);
    CallIfSet(Lookup(DidUpdateCharacteristicValueWithDeviceAddressAction, device, key), device, key,
              data);
}

void BluetoothDeviceScript::OnBluetoothData(const std::string& base64Data) {
    OnBluetoothData("", "", base64Data);
}

// Unlike a value from a device, an empty write is passed on, and the characteristic reaches the
// callback in the case it arrived in. There is no focus check of its own; the one in
// OnBluetoothMessage covers messages that come that way.
void BluetoothDeviceScript::OnPeripheralData(const std::string& characteristic,
                                             const std::string& base64Data) {
    const auto bytes = DecodeBase64(base64Data);
    if (!bytes) {
        Log::Warning("BluetoothDeviceScript: data written to " + characteristic +
                     " is not base64; dropped");
        return;
    }
    Log::Info("Peripheral Received: " + characteristic + " " + HexBytes(*bytes));
    CallIfSet(DataAction(PeripheralReceivedWriteDataAction), characteristic, SensorBytes(*bytes));
}

}  // namespace nolvi
