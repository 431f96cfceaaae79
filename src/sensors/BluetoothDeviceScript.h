#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "sensors/BleMessage.h"
#include "sensors/ISensor.h"

namespace nolvi {

// The receiver of the BLE plug-in's messages, on the scene object "BluetoothLEReceiver". It
// splits each "~" message, matches its kind and calls the callback stored for it; everything
// runs on the main thread. The callback slots are single: a later operation replaces them.
class BluetoothDeviceScript : public Component {
public:
    static constexpr const char* kObjectName = "BluetoothLEReceiver";

    using Action = std::function<void()>;
    using TextAction = std::function<void(const std::string&)>;
    using AddressNameAction = std::function<void(const std::string&, const std::string&)>;
    using DiscoveredAction = std::function<void(const std::string& address, const std::string& name,
                                                const std::string& sensorType)>;
    using AdvertisingAction =
        std::function<void(const std::string& address, const std::string& name, int rssi,
                           SensorBytes advertisingInfo, const std::string& sensorType)>;
    using ServiceAction =
        std::function<void(const std::string& address, const std::string& service)>;
    using CharacteristicAction = std::function<void(
        const std::string& address, const std::string& service, const std::string& characteristic)>;
    using DataAction = std::function<void(const std::string& characteristic, SensorBytes data)>;
    using AddressDataAction = std::function<void(
        const std::string& address, const std::string& characteristic, SensorBytes data)>;

    struct iBeaconData {
        std::string UUID;
        int Major = 0;
        int Minor = 0;
        int RSSI = 0;
        int AndroidSignalPower = 0;
        int iOSProximity = 0;
    };
    using BeaconAction = std::function<void(const iBeaconData&)>;

    // By device address, then by lower-case 128-bit characteristic; an empty function is a
    // cleared entry.
    template <class F>
    using ByDevice = std::map<std::string, std::map<std::string, F>>;

    // The devices reported since the scan started, as "address~device type".
    std::vector<std::string> DiscoveredDeviceList;

    Action InitializedAction;
    Action DeinitializedAction;
    TextAction ErrorAction;
    TextAction ServiceAddedAction;
    Action StartedAdvertisingAction;
    Action StoppedAdvertisingAction;
    DiscoveredAction DiscoveredPeripheralAction;
    AdvertisingAction DiscoveredPeripheralWithAdvertisingInfoAction;
    BeaconAction DiscoveredBeaconAction;
    AddressNameAction RetrievedConnectedPeripheralAction;
    DataAction PeripheralReceivedWriteDataAction;
    TextAction ConnectedPeripheralAction;
    ServiceAction DiscoveredServiceAction;
    CharacteristicAction DiscoveredCharacteristicAction;
    TextAction ConnectedDisconnectPeripheralAction;
    TextAction DisconnectedPeripheralAction;
    TextAction DidWriteCharacteristicAction;

    ByDevice<TextAction> DidUpdateNotificationStateForCharacteristicAction;
    ByDevice<AddressNameAction> DidUpdateNotificationStateForCharacteristicWithDeviceAddressAction;
    ByDevice<DataAction> DidUpdateCharacteristicValueAction;
    ByDevice<AddressDataAction> DidUpdateCharacteristicValueWithDeviceAddressAction;

    // One message from the plug-in. Dropped without focus; unknown kinds are ignored; a message
    // of a known kind whose parts do not fit it is dropped with a warning.
    void OnBluetoothMessage(const std::string& message);
    // One value: logged, then handed to the callbacks stored for its address and characteristic.
    void OnBluetoothData(const std::string& address, const std::string& characteristic,
                         const std::string& base64Data);
    // A value without address or characteristic, which no callback is stored under.
    void OnBluetoothData(const std::string& base64Data);
    void OnPeripheralData(const std::string& characteristic, const std::string& base64Data);

protected:
    void Awake() override;

private:
    void Dispatch(const BleMessage& message);
};

}  // namespace nolvi
