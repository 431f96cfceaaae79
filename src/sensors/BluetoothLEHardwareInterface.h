#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sensors/BluetoothDeviceScript.h"

namespace nolvi {

// The app's side of the BLE plug-in: each operation is one call of a named plug-in method with
// text arguments (bools "true"/"false", numbers in decimal, byte arrays in base64), and the
// callbacks it passes are stored in the receiver for the messages that answer it.
//
// Every plug-in call is skipped until the plug-in has been fetched (by Initialize, or by
// StartBackground / StopBackground) and while the platform has none. Main thread only, except
// NolviUpdate.
class BluetoothLEHardwareInterface {
public:
    // The 20 values handed to the background relay, in the plug-in's order. Unset values travel
    // as empty texts.
    struct BackgroundValues {
        std::string serverIp;
        int serverPort = 0;
        int shortID = 0;
        std::string sensorType;
        std::string roadName;
        std::optional<std::string> powerDevice;
        std::optional<std::string> powerCharacUUID;
        std::optional<std::string> cadenceDevice;
        std::optional<std::string> cadenceCharacUUID;
        std::optional<std::string> hrDevice;
        std::optional<std::string> HRCharacUUID;
        std::optional<std::string> trainerDevice;
        std::optional<std::string> trainerCharacUUID;
        int userWeight = 0;
        std::string gatewayuri;
        std::string bikeService;
        std::string lookBehindRequest;
        std::string waveRequest;
        std::string rideuri;
        std::string consoleCmd;
    };

    // Creates the receiver object when there is none (it then lasts for the rest of the run) and
    // stores the two callbacks in it; with a receiver already there they are not stored. Returns
    // the receiver it created, else nullptr.
    static BluetoothDeviceScript* Initialize(bool asCentral, bool asPeripheral,
                                             BluetoothDeviceScript::Action action,
                                             BluetoothDeviceScript::TextAction errorAction);
    static void DeInitialize(BluetoothDeviceScript::Action action);
    // Destroys the receiver object (on the plug-in's "DeInitialized").
    static void FinishDeInitialize();
    static void BluetoothEnable(bool enable);
    // Starts a scan and clears the list of devices already reported, whatever
    // clearPeripheralList says.
    static void ScanForPeripheralsWithServices(
        const std::vector<std::string>& serviceUUIDs,
        BluetoothDeviceScript::DiscoveredAction action,
        BluetoothDeviceScript::AdvertisingAction actionAdvertisingInfo, bool rssiOnly,
        bool clearPeripheralList, int recordType);
    static void StopScan();
    static void ConnectToPeripheral(
        const std::string& address, BluetoothDeviceScript::TextAction connectAction,
        BluetoothDeviceScript::ServiceAction serviceAction,
        BluetoothDeviceScript::CharacteristicAction characteristicAction,
        BluetoothDeviceScript::TextAction disconnectAction);
    static void DisconnectPeripheral(const std::string& address,
                                     BluetoothDeviceScript::TextAction action);
    static void ReadCharacteristic(const std::string& address, const std::string& service,
                                   const std::string& characteristic,
                                   BluetoothDeviceScript::DataAction action);
    static void WriteCharacteristic(const std::string& address, const std::string& service,
                                    const std::string& characteristic, SensorBytes data, int length,
                                    bool withResponse, BluetoothDeviceScript::TextAction action);
    static void SubscribeCharacteristicWithDeviceAddress(
        const std::string& address, const std::string& service, const std::string& characteristic,
        BluetoothDeviceScript::AddressNameAction notificationAction,
        BluetoothDeviceScript::AddressDataAction action);
    // Clears the notification-state entries; the value callbacks stay. action is not used.
    static void UnSubscribeCharacteristic(const std::string& address, const std::string& service,
                                          const std::string& characteristic,
                                          BluetoothDeviceScript::TextAction action);
    // A line for the plug-in's own log.
    static void Log(const std::string& message);
    // Start and stop of the background relay; nothing happens without a receiver object.
    static void StartBackground(const BackgroundValues& values);
    static void StopBackground();
    // Any thread (the road server's receive thread calls it): reads only the plug-in handle.
    static void NolviUpdate(float slope, int targetPower);

    // "0000" + uuid + "-0000-1000-8000-00805f9b34fb" for a 4-character uuid, else the uuid.
    static std::string FullUUID(const std::string& uuid);
    // The key the receiver's dictionaries use for a characteristic.
    static std::string CharacteristicKey(const std::string& characteristic);

    // The receiver handle: set only by the Initialize that created the receiver.
    static BluetoothDeviceScript* bluetoothDeviceScript();
};

}  // namespace nolvi
