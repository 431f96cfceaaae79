#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <vector>

#include "app/Wiring.h"
#include "backend/records/RoadRecords.h"
#include "link/MobileGateway.h"
#include "link/MobileTCP.h"
#include "link/MobileUDP.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "sensors/ISensor.h"
#include "sensors/SensorMenuItem.h"

namespace nolvi {

// The sensor registry: scans, one row per (device, service), the four sources, the remembered
// sensors, and the connection of rows one at a time. It also holds the utilities every driver
// shares.
class SensorManager : public Component, public SingleInstance<SensorManager>, public Wired {
public:
    SensorManager() { wantsUpdate_ = true; }

    void DeclareWiring(WiringCheck& check) const override {
        check.Reference("itemPrefab", itemPrefab);
        check.Reference("powerListContent", powerListContent);
        check.Reference("cadenceListContent", cadenceListContent);
        check.Reference("hrListContent", hrListContent);
        check.Reference("statusLabel", statusLabel);
        check.Reference("trainerSelectPanel", trainerSelectPanel);
        check.Reference("wheelSizeDropdown", wheelSizeDropdown);
        check.Reference("slopeDebugPanel", slopeDebugPanel);
        check.Reference("forceSlope", forceSlope);
        check.Reference("forceTarget", forceTarget);
        check.Reference("slopeDebugSlider", slopeDebugSlider);
        check.Reference("ergDebugSlider", ergDebugSlider);
        check.Reference("slopeDebugLabel", slopeDebugLabel);
    }

    // Vendor services; the standard ones go through StandardService.
    static constexpr const char* Tacx_UUID = "6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E";
    static constexpr const char* Elite_UUID = "347B0001-7635-408B-8918-8FF3949CE592";
    static constexpr const char* kurtsmartControl_UUID = "E9410200-B434-446B-B5CC-36592FC4C724";
    static constexpr const char* kurtInRide_UUID = "E9410100-B434-446B-B5CC-36592FC4C724";
    static constexpr const char* CycleOps_UUID = "C0F4013A-A837-4165-BAB9-654EF70747C6";
    static std::string FTMS_UUID();
    static std::string genericPower_UUID();
    static std::string genericHR_UUID();
    static std::string genericCadence_UUID();

    // Remembered sensors in the settings store.
    static constexpr const char* kPrefTrainer = "preftrainer";
    static constexpr const char* kPrefTrainerType = "preftrainerType";
    static constexpr const char* kPrefPower = "prefpm";
    static constexpr const char* kPrefCadence = "prefcad";
    static constexpr const char* kPrefHr = "prefhr";

    // Which list a row goes to.
    enum class List { power, cadence, hr };
    // A scanned service with the plug-in's tag for it and the remembered role it is compared
    // with.
    struct ScannedService {
        std::string service;
        const char* tag;
        List list;
        const char* prefKey;
    };
    // In the order of the scan request.
    static const std::vector<ScannedService>& ScannedServices();

    std::vector<Ref<SensorMenuItem>> scannedItems;
    Ref<SensorMenuItem> powerSource, trainerSource, cadenceSource, hrSource;
    bool busy = false;
    bool scanning = false;
    std::string autoConnectToTrainerAddress, autoConnectToPowerAddress, autoConnectToCadenceAddress,
        autoConnectToHrAddress;
    bool powerCadenceIsInvalid = false;
    bool trainerCadenceIsInvalid = false;
    static inline bool BLEisInit = false;
    // The row template and the three lists of the riding page's sensor panel.
    NodeRef itemPrefab;
    NodeRef powerListContent, cadenceListContent, hrListContent;

    // What the sources gave last (W, rpm, bpm) and the grade under the user's rider (%).
    int power = 0;
    int cadence = 0;
    int hr = 0;
    double slope = 0;
    // The trainer settings are also read by the road server's receive thread.
    std::atomic<int> targetPower{-1};  // W; -1: no ERG target
    std::atomic<bool> useErgModeForWorkout{true};
    static inline std::atomic<float> feedbackIntensity{100};  // percent
    static inline int powerSmooth = 0;
    std::atomic<bool> appIsInFocus{true};
    // The road of the joined ride; none outside a ride.
    std::shared_ptr<APIDef::RoadInfo> connectedRoadInfo;
    // The two road-server links, beside the registry on its scene object.
    Ref<MobileUDP> UDP;
    Ref<MobileTCP> TCP;

    // The one-line status text (a Text node).
    NodeRef statusLabel;
    // The trainer-curve panel of a virtual-power setup and its wheel-size list.
    NodeRef trainerSelectPanel;
    NodeRef wheelSizeDropdown;
    // The developer override of slope and ERG target (toggles, sliders, label).
    NodeRef slopeDebugPanel;
    NodeRef forceSlope, forceTarget;
    NodeRef slopeDebugSlider, ergDebugSlider;
    NodeRef slopeDebugLabel;
    bool testErg = false;

    static constexpr const char* kPowerCurve = "powercurve";
    // The riding page's trainer intensity (percent).
    static constexpr const char* kTrainerIntensity = "trainerintensity";
    // What the sensor lists say when the adapter is missing or switched off.
    static constexpr const char* kNoAdapterText = "No Bluetooth adapter available";
    static constexpr const char* kWheelSize = "wheelsize";
    // Write characteristics that tell the relay which trainer protocol it drives.
    static constexpr const char* kWahooControlCharacteristic =
        "A026E005-0A7D-4AB3-97FA-F1500F9FEB8B";
    static constexpr const char* kEliteControlCharacteristic =
        "347B0010-7635-408B-8918-8FF3949CE592";

    // The per-frame step: sources, status text, developer override and the silence rule.
    void ReadSources();
    // The trainer command, once a second.
    void SetSlope();
    // The focus step: the background relay takes over during a ride while the app is away.
    void OnFocusChanged(bool focused);
    // What the relay gets when the app leaves; none without a joined road, a logged-in user or
    // the connected Screen App's latest status.
    std::optional<BluetoothLEHardwareInterface::BackgroundValues> BackgroundValues() const;
    void ConnectToRoad(std::shared_ptr<APIDef::RoadInfo> road);
    void Reset();
    void ShowTrainerSelect();
    void SelectTrainerSelectPanel(int trainer);

    void InitBLE();
    void ScanAndConnect();
    void ScanforPowerAndTrainers();
    void ScanForPowerMeters();
    void ScanForTrainers();
    void ScanForHR();
    void ScanForCadence();
    void ScanAll();
    void StopScan();
    void AllowScan();
    void AddDevice(const std::string& address, const std::string& name,
                   const std::string& sensorType);
    void ReceveicedAntSensor(const CommandRequest::PayloadAntSensor& sensor);
    // Adds the test power sensors of super users to the registry.
    void AddSuperUserSensors();
    void MergeSensor();
    void HidePowerMetersinList();
    void ShowPowerMetersinList();
    void SetPowerSource(SensorMenuItem* sensor);
    void SetTrainerSource(SensorMenuItem* sensor);
    void SetCadenceSource(SensorMenuItem* sensor);
    void SetHRSource(SensorMenuItem* sensor);
    void RemoveCadenceSource();
    void SetClientSources();
    void ErrorActionDel(const std::string& error);
    void ResetBLE();
    // The app quits: the background relay stops and the plug-in is de-initialised, while the
    // scene (and the plug-in's receiver) is still whole.
    void OnApplicationQuit();
    void SetBusy(bool value);
    void UpdateStatus(const std::string& msg);
    std::string statusText;

    // The connection of a row.
    Routine ConnectSequence(Ref<SensorMenuItem> sensor);
    Routine DisconnectSequence(Ref<SensorMenuItem> sensor);
    bool IsDeviceAlreadyConnected(const std::string& address) const;
    bool IsASensorConnecting(const SensorMenuItem* sensor) const;
    void SetDeviceWithSameIdAsConnected(SensorMenuItem* sensor, const std::string& id);
    void SetDeviceWithSameIdAsDisconnected(SensorMenuItem* sensor, const std::string& id);
    void DisconnectSensorIfNotUsed(const std::string& address);

    // A connect that finds nothing to subscribe within this time is cancelled.
    static constexpr double kConnectLimit = 30;
    // More drops than this while connecting abort the connect.
    static constexpr int kMaxConnectRetries = 4;

    // The rows that are live (in scannedItems order).
    std::vector<SensorMenuItem*> Rows() const;
    // A user is logged in.
    static bool LoggedIn();
    Settings* settings() const;
    // Deletes a remembered key and the address field that mirrors it.
    void ForgetKey(const std::string& key);
    void Remember(const std::string& key, const std::string& value);
    // The zero power value the road server gets when a power or trainer source goes.
    void SendZeroPower();

    // A field read past the end of a value (or of a size no reader knows): the value is dropped.
    class ValueOutOfRange : public std::out_of_range {
    public:
        using std::out_of_range::out_of_range;
    };

    // "0000" + shortUUID + "-0000-1000-8000-00805F9B34FB": a 16-bit id on the Bluetooth base.
    static std::string FullUUID(const std::string& shortUUID);

    // The unsigned little-endian field of size 8, 16 or 32 bits at byte atIndex. Throws
    // ValueOutOfRange when it does not lie inside bytes.
    static double GetCharacteristicValue(SensorBytes bytes, int size, int atIndex);
    // The same field, or none when it does not lie inside bytes: parsers that keep what they
    // read before a short field use this one.
    static std::optional<std::uint32_t> ReadField(SensorBytes bytes, int size, int atIndex);

    // Hands one value to a driver. A value the driver cannot parse is logged and dropped; the
    // sensor keeps its previous readings. False when it was dropped.
    static bool ReadSafely(ISensor& sensor, SensorBytes bytes);
    static bool IndicateSafely(ISensor& sensor, SensorBytes bytes);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    Routine ScanRoutine();
    SensorMenuItem* NewRow(List list);
    Node* ListOf(List list) const;
    // Restarts the 1 s trainer command (first run 1 s later).
    void RestartTrainerCommand();
    void DeveloperOverride();
    void SilenceRule();

    ConcurrentEvent<const MobileGateway::ServerResponses::AntSensor&>::Token antToken_ = 0;
    Event<bool>::Token focusToken_ = 0;
};

}  // namespace nolvi
