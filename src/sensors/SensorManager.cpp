/*
 * Finds sensors by Bluetooth scan or from Screen App messages, gives them rows in the sensor lists
 * and assigns connected rows to the power, cadence, heart rate and trainer roles. A scan hit
 * passes through AddDevice to a row, whose ConnectSequence runs as a coroutine until the link is
 * up or given up. Update then reads the role holders into shared values, and a repeating timer
 * sends slope or target power to the trainer. Rows are held by Ref and can vanish during a wait,
 * so coroutines fetch them again afterwards. Losing focus hands the work to a background relay.
 */
#include "sensors/SensorManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/App.h"
#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "link/ScreenManager.h"
#include "link/UdpSensorDataEncoder.h"
#include "platform/Ascii.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Pickers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ride/CatXRiding.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "sensors/FakePower.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/ITrainer.h"
#include "sensors/Icadence.h"
#include "sensors/Profiles.h"
#include "sensors/RiderDataSources.h"
#include "sensors/ScreenSensors.h"
#include "sensors/SensorDump.h"

namespace nolvi {

namespace {

// Only ValueOutOfRange is caught, so one malformed packet costs a warning and a false result.
// Other exceptions pass through to the caller.
template <class Deliver>
bool Guarded(ISensor& sensor, SensorBytes bytes, const char* what, Deliver deliver) {
    try {
        deliver();
        return true;
    } catch (const SensorManager::ValueOutOfRange& e) {
        Log::Warning("SensorManager: " + sensor.name() + " " + what + " " + HexBytes(bytes) +
                     " dropped: " + e.what());
        return false;
    }
}

}  // namespace

std::string SensorManager::FullUUID(const std::string& shortUUID) {
    return "0000" + shortUUID + "-0000-1000-8000-00805F9B34FB";
}

// Reads an unsigned little-endian field: the bytes 2C 01 read as 16 bits give 0x012C = 300. A
// double holds any 32-bit value exactly. A bad size or position throws ValueOutOfRange, so driver
// code that calls this should run under ReadSafely or IndicateSafely.
double SensorManager::GetCharacteristicValue(SensorBytes bytes, int size, int atIndex) {
    if (size != 8 && size != 16 && size != 32)
        throw ValueOutOfRange("no reader for a field of " + std::to_string(size) + " bits");
    const std::size_t width = static_cast<std::size_t>(size / 8);
    // The position is checked against the size before the subtraction, which is unsigned and would
    // wrap to a huge number for a position past the end.
    if (atIndex < 0 || static_cast<std::size_t>(atIndex) > bytes.size() ||
        bytes.size() - static_cast<std::size_t>(atIndex) < width)
        throw ValueOutOfRange("a field of " + std::to_string(size) + " bits at byte " +
                              std::to_string(atIndex) + " lies past the end of " +
                              std::to_string(bytes.size()) + " bytes");
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < width; ++k)
        value |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(atIndex) + k])
                 << (8 * k);
    return static_cast<double>(value);
}

// The same little-endian read for callers that treat a short value as normal: it answers none
// where GetCharacteristicValue throws. With 4 bytes, a 16-bit field at byte 2 is read, and one at
// byte 3 is none because only one byte is left.
std::optional<std::uint32_t> SensorManager::ReadField(SensorBytes bytes, int size, int atIndex) {
    if (size != 8 && size != 16 && size != 32) return std::nullopt;
    const std::size_t width = static_cast<std::size_t>(size / 8);
    if (atIndex < 0 || static_cast<std::size_t>(atIndex) > bytes.size() ||
        bytes.size() - static_cast<std::size_t>(atIndex) < width)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < width; ++k)
        value |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(atIndex) + k])
                 << (8 * k);
    return value;
}

// False means that the driver threw ValueOutOfRange while parsing. Whatever it had stored before
// the throw stays as it is.
bool SensorManager::ReadSafely(ISensor& sensor, SensorBytes bytes) {
    return Guarded(sensor, bytes, "value", [&] { sensor.Read(bytes); });
}

bool SensorManager::IndicateSafely(ISensor& sensor, SensorBytes bytes) {
    return Guarded(sensor, bytes, "indication", [&] { sensor.Indicate(bytes); });
}

namespace {

CatXRiding* Riding() {
    auto* pm = PageManager::instance;
    return pm ? pm->CatXRiding.Get() : nullptr;
}

void ScanMsg(const std::string& msg, bool spinner) {
    if (auto* riding = Riding()) riding->SetScanMsg(msg, spinner);
}

MobileGateway* Gateway() {
    return MobileGateway::instance;
}

bool IsTrainerDriver(const SensorMenuItem* row) {
    return row && row->sensor && row->sensor->sensorType() == SensorType::trainer;
}

bool IsPowerDriver(const SensorMenuItem* row) {
    return row && row->sensor && row->sensor->sensorType() == SensorType::power;
}

}  // namespace

std::string SensorManager::FTMS_UUID() {
    return profiles::PlatformUUID("1826");
}
std::string SensorManager::genericPower_UUID() {
    return profiles::PlatformUUID(profiles::kCyclingPowerService);
}
std::string SensorManager::genericHR_UUID() {
    return profiles::PlatformUUID(profiles::kHeartRateService);
}
std::string SensorManager::genericCadence_UUID() {
    return profiles::PlatformUUID(profiles::kSpeedCadenceService);
}

// Built once, at the first call. ScanRoutine scans for the service column, AddDevice finds the
// entry of a hit by its tag, and the last two columns choose the list the row goes to and the key
// under which its device is remembered. A service added here also needs a driver in
// SensorMenuItem::ChooseDriver, or its hits get no row.
const std::vector<SensorManager::ScannedService>& SensorManager::ScannedServices() {
    static const std::vector<ScannedService> table = {
        {Elite_UUID, "elite", List::power, kPrefTrainer},
        {Tacx_UUID, "tacx", List::power, kPrefTrainer},
        {kurtsmartControl_UUID, "kurtsmart", List::power, kPrefTrainer},
        {FTMS_UUID(), "ftms", List::power, kPrefTrainer},
        {genericPower_UUID(), "power", List::power, kPrefPower},
        {kurtInRide_UUID, "kurtinride", List::power, kPrefPower},
        {genericHR_UUID(), "hr", List::hr, kPrefHr},
        {genericCadence_UUID(), "cadence", List::cadence, kPrefCadence},
    };
    return table;
}

void SensorManager::Awake() {
    if (!ClaimInstance("Don't try to create multiple instances of SensorManager!")) return;
}

void SensorManager::OnEnable() {
    if (!IsInstance()) return;
    // The callbacks hold a Ref and check it at each call, so an event that arrives after this
    // component is gone does nothing.
    Ref<SensorManager> self(this);
    antToken_ = MobileGateway::OnReceveicedAntSensor.Add(
        [self](const MobileGateway::ServerResponses::AntSensor& sensor) {
            if (SensorManager* m = self.Get()) m->ReceveicedAntSensor(sensor.payload);
        });
    focusToken_ = GetEngine().onFocusChanged.Add([self](bool focused) {
        if (SensorManager* m = self.Get()) m->OnFocusChanged(focused);
    });
}

void SensorManager::OnDisable() {
    MobileGateway::OnReceveicedAntSensor.Remove(antToken_);
    antToken_ = 0;
    GetEngine().onFocusChanged.Remove(focusToken_);
    focusToken_ = 0;
}

void SensorManager::OnDestroy() {
    MobileGateway::OnReceveicedAntSensor.Remove(antToken_);
    GetEngine().onFocusChanged.Remove(focusToken_);
    if (!ReleaseInstance()) return;
    // The plug-in's initialisation belongs to this run of the app.
    BLEisInit = false;
}

void SensorManager::OnApplicationQuit() {
    if (MobileUDP* udp = UDP.Get()) udp->DisposeSocket();
    BluetoothLEHardwareInterface::StopBackground();
    BluetoothLEHardwareInterface::DeInitialize(nullptr);
}

Settings* SensorManager::settings() const {
    return GetEngine().GetPlatform().settings.get();
}

bool SensorManager::LoggedIn() {
    auto* login = LoginManager::instance;
    return login && login->loggedInUserInfo;
}

void SensorManager::Remember(const std::string& key, const std::string& value) {
    if (Settings* s = settings()) s->SetString(key, value);
}

// Clears the stored key and its copy in memory together. AddDevice compares hits with the copy, so
// a leftover copy would connect the forgotten device again at its next hit.
void SensorManager::ForgetKey(const std::string& key) {
    if (Settings* s = settings()) s->DeleteKey(key);
    if (key == kPrefTrainer) autoConnectToTrainerAddress.clear();
    if (key == kPrefPower) autoConnectToPowerAddress.clear();
    if (key == kPrefCadence) autoConnectToCadenceAddress.clear();
    if (key == kPrefHr) autoConnectToHrAddress.clear();
}

// Gives a snapshot of the rows that still exist, skipping entries whose row is gone. The pointers
// are raw, so a coroutine must not keep them across a wait.
std::vector<SensorMenuItem*> SensorManager::Rows() const {
    std::vector<SensorMenuItem*> rows;
    for (const auto& r : scannedItems)
        if (SensorMenuItem* row = r.Get()) rows.push_back(row);
    return rows;
}

void SensorManager::SetBusy(bool value) {
    // Only one connect runs at a time: a disconnect (or a cancel) that ends while another row
    // still connects leaves the registry busy until that connect ends too.
    bool connecting = false;
    // Example: row A connects while row B finishes its disconnect and calls SetBusy(false). A is
    // still in state connecting, so busy stays true and ScanRoutine goes on waiting.
    for (const SensorMenuItem* row : Rows())
        if (row->state == SensorMenuItem::State::connecting) connecting = true;
    busy = value || connecting;
}

void SensorManager::UpdateStatus(const std::string& msg) {
    statusText = msg;
}

// Adapter -------------------------------------------------------------------------------------

void SensorManager::InitBLE() {
    // The answer to the permission request is not awaited; initialisation continues in the same
    // call.
    if (auto& permissions = GetEngine().GetPlatform().permissions) {
        static const std::string kFineLocation = "android.permission.ACCESS_FINE_LOCATION";
        if (!permissions->Has(kFineLocation)) permissions->Request(kFineLocation, [](bool) {});
    }
    // Once the plug-in is up, only the adapter is switched on. BLEisInit becomes true in the
    // success callback below, not when Initialize returns.
    if (BLEisInit) {
        BluetoothLEHardwareInterface::BluetoothEnable(true);
        return;
    }
    Ref<SensorManager> self(this);
    BluetoothLEHardwareInterface::Initialize(
        true, false,
        [] {
            Log::Info("BLE Initialization success");
            BLEisInit = true;
        },
        [self](const std::string& error) {
            if (SensorManager* m = self.Get()) m->ErrorActionDel(error);
        });
}

void SensorManager::ErrorActionDel(const std::string& error) {
    BluetoothLEHardwareInterface::Log("Error: " + error);
    Log::Warning("BLE Error: " + error);
    ScanMsg("Bluetooth is not enable", false);
    // Only these two messages mean that the adapter is off. After any other error the rows, the
    // sources and the initialised state stay as they are.
    if (error.find("Bluetooth LE Not Enabled") == std::string::npos &&
        error.find("Powered Off") == std::string::npos)
        return;
    BLEisInit = false;
    BluetoothLEHardwareInterface::BluetoothEnable(true);
    BluetoothLEHardwareInterface::DeInitialize([] {});
    // The order matters: ResetBLE empties the row list, and AddSuperUserSensors adds its test rows
    // only to an empty list.
    ResetBLE();
    AddSuperUserSensors();
    // After the reset's own "SCAN COMPLETED": the lists stay empty, and the rider is told why.
    ScanMsg(kNoAdapterText, false);
}

// Drops the rows and the roles and marks the plug-in as not initialised, so that the next InitBLE
// starts it again. Remembered addresses in the settings are not touched directly here.
void SensorManager::ResetBLE() {
    BLEisInit = false;
    StopScan();
    // Rows() returns its own vector of pointers, so the loop does not depend on scannedItems while
    // rows are being taken down.
    for (SensorMenuItem* row : Rows()) {
        row->Disconnect(false);
        GetEngine().Destroy(&row->GetNode());
    }
    scannedItems.clear();
    powerSource.Reset();
    trainerSource.Reset();
    cadenceSource.Reset();
    hrSource.Reset();
    busy = false;
}

// Scanning ------------------------------------------------------------------------------------

void SensorManager::ScanAndConnect() {
    // A StopScan still pending from an earlier call would cut the new scan short, so it is
    // cancelled before a new one is set.
    CancelInvoke("StopScan");
    Invoke("StopScan", 3600, [this] { StopScan(); });
    ScanAll();
}

// Unlike ScanAndConnect, this cancels the pending StopScan and sets no new one, so the scan has no
// time limit of its own. The role-specific scans below all end up here, because one scan covers
// the whole service table.
void SensorManager::ScanforPowerAndTrainers() {
    CancelInvoke("StopScan");
    ScanAll();
}
void SensorManager::ScanForPowerMeters() {
    ScanforPowerAndTrainers();
}
void SensorManager::ScanForTrainers() {
    ScanforPowerAndTrainers();
}
void SensorManager::ScanForHR() {
    ScanforPowerAndTrainers();
}
void SensorManager::ScanForCadence() {
    ScanforPowerAndTrainers();
}

void SensorManager::ScanAll() {
    InitBLE();
    scanning = false;
    Settings* s = settings();
    // The remembered addresses are loaded again at each scan start, so changes made in the
    // settings since the last scan take effect. Without settings they are empty.
    auto load = [s](const char* key) { return s ? s->GetString(key, "") : std::string(); };
    autoConnectToTrainerAddress = load(kPrefTrainer);
    autoConnectToHrAddress = load(kPrefHr);
    autoConnectToPowerAddress = load(kPrefPower);
    autoConnectToCadenceAddress = load(kPrefCadence);
    // An earlier routine may still be waiting for a connect to end. It is stopped by name, so that
    // two of them do not start a scan one after the other.
    StopCoroutine("ScanRoutine");
    StartCoroutine(ScanRoutine(), "ScanRoutine");
}

Routine SensorManager::ScanRoutine() {
    // Also while a row still disconnects (a silent source that is being dropped): its hit
    // would come in that time and be passed over, and a scan reports a device only once.
    const auto disconnecting = [this] {
        for (const SensorMenuItem* row : Rows())
            if (row->state == SensorMenuItem::State::disconnecting) return true;
        return false;
    };
    while (busy || disconnecting()) co_await Wait(0.1);
    scanning = true;
    // The running scan is ended first and given a moment to stop. Since a scan reports a device
    // only once, a fresh one is needed to hear of known devices again.
    BluetoothLEHardwareInterface::StopScan();
    ScanMsg("SCANNING", true);
    co_await Wait(0.5);
    std::vector<std::string> services;
    for (const auto& s : ScannedServices()) services.push_back(s.service);
    Ref<SensorManager> self(this);
    // Both callbacks lead to AddDevice, with or without advertising data. The same device may
    // therefore arrive more than once, which AddDevice handles by looking for an existing row.
    BluetoothLEHardwareInterface::ScanForPeripheralsWithServices(
        services,
        [self](const std::string& address, const std::string& name, const std::string& tag) {
            if (SensorManager* m = self.Get()) m->AddDevice(address, name, tag);
        },
        [self](const std::string& address, const std::string& name, int, SensorBytes,
               const std::string& tag) {
            if (SensorManager* m = self.Get()) m->AddDevice(address, name, tag);
        },
        false, true, 255);
}

void SensorManager::StopScan() {
    BluetoothLEHardwareInterface::StopScan();
    scanning = false;
    Invoke("AllowScan", 1, [this] { AllowScan(); });
    ScanMsg("SCAN COMPLETED", false);
}

void SensorManager::AllowScan() {
    scanning = false;
}

// Falls back to this component's own node when the list is not set or is gone, so a new row has a
// parent in any case.
Node* SensorManager::ListOf(List list) const {
    const NodeRef& ref = list == List::power     ? powerListContent
                         : list == List::cadence ? cadenceListContent
                                                 : hrListContent;
    auto node = ref.lock();
    return node ? node.get() : &GetNode();
}

// Makes a row from the template, or a bare one without a template, and registers it. The row is
// still blank on return: the caller has to fill in the driver or service and call SetInfo.
SensorMenuItem* SensorManager::NewRow(List list) {
    Node* parent = ListOf(list);
    NodePtr node;
    if (auto prefab = itemPrefab.lock()) {
        node = GetEngine().Instantiate(*prefab, parent);
        node->SetActive(true);
    } else {
        node = parent->AddChild("SensorRow");
    }
    // A template that already carries the component is used as it is; adding a second one would
    // give the node two rows.
    SensorMenuItem* row = node->GetComponent<SensorMenuItem>();
    if (!row) row = &node->AddComponent<SensorMenuItem>();
    // Listeners are not cloned with the template: the tap is wired per row. The row's own
    // connect or disconnect button does what a tap on the row does.
    for (Node* tappable : {node.get(), node->Find("ConnectButton")})
        if (auto* button = tappable ? tappable->GetComponent<Button>() : nullptr)
            button->onClick.Add([ref = Ref<SensorMenuItem>(row)] {
                if (SensorMenuItem* r = ref.Get()) r->TouchConnect();
            });
    scannedItems.emplace_back(row);
    return row;
}

// Handles one scan hit. A known device is at most connected again, while a new one gets a row if a
// driver exists for it. A device is connected on its own only when its address equals the one
// remembered for the role of the service it was found by.
void SensorManager::AddDevice(const std::string& address, const std::string& name,
                              const std::string& sensorType) {
    const ScannedService* scanned = nullptr;
    for (const auto& s : ScannedServices())
        if (sensorType == s.tag) scanned = &s;
    if (!scanned) {
        Log::Warning("null service , cancel item creation");
        return;
    }
    const std::string& remembered =
        scanned->prefKey == std::string(kPrefTrainer) ? autoConnectToTrainerAddress
        : scanned->prefKey == std::string(kPrefPower) ? autoConnectToPowerAddress
        : scanned->prefKey == std::string(kPrefHr)    ? autoConnectToHrAddress
                                                      : autoConnectToCadenceAddress;
    SensorMenuItem* existing = nullptr;
    // A row is identified by address and service together. A device found under both the trainer
    // and the power service thus gets two rows, which MergeSensor reduces to one.
    for (SensorMenuItem* row : Rows())
        if (row->ble_Address == address && row->service == scanned->service) existing = row;
    if (existing) {
        // Only a disconnected row is started: one that is connecting, connected or disconnecting
        // is left to its running sequence. This is also how a silent sensor comes back after
        // SilenceRule.
        if (remembered == address && existing->state == SensorMenuItem::State::disconnected)
            existing->Connect();
        return;
    }
    if (!SensorMenuItem::ChooseDriver(scanned->service, name).make) {
        Log::Warning("no driver yet for " + scanned->service + " (" + name + ")");
        return;
    }
    SensorMenuItem* row = NewRow(scanned->list);
    row->SetInfo(address, name, "", scanned->service);
    // While the trainer list is open, a power meter that has just been found must not show up in
    // it, so the filter runs again after each new row.
    if (auto* riding = Riding(); riding && riding->trainerActive) HidePowerMetersinList();
    if (remembered == address && row->state == SensorMenuItem::State::disconnected) row->Connect();
    MergeSensor();
}

// Adds a row for a sensor paired to the Screen App. No Bluetooth is involved: the driver is a
// proxy, and its address is the sensor id as text, so id 1234 is remembered as "1234". An
// announcement with the name and type of an existing row adds nothing.
void SensorManager::ReceveicedAntSensor(const CommandRequest::PayloadAntSensor& sensor) {
    for (SensorMenuItem* row : Rows())
        if (row->ble_Name == AsciiUpper(sensor.name) && row->screenSensorType == sensor.type)
            return;
    std::shared_ptr<ISensor> driver;
    List list = List::power;
    const char* key = nullptr;
    if (sensor.type == "power") {
        driver = std::make_shared<ScreenPower>();
        key = kPrefPower;
    } else if (sensor.type == "trainer") {
        driver = std::make_shared<ScreenTrainer>();
        key = kPrefTrainer;
    } else if (sensor.type == "cadence") {
        driver = std::make_shared<ScreenSpeedCad>();
        list = List::cadence;
        key = kPrefCadence;
    } else if (sensor.type == "hr") {
        driver = std::make_shared<ScreenHR>();
        list = List::hr;
        key = kPrefHr;
    } else {
        Log::Warning("SensorManager: Screen App sensor of unknown type " + sensor.type);
        return;
    }
    SensorMenuItem* row = NewRow(list);
    row->screenSensor = true;
    row->screenSensorType = sensor.type;
    driver->address(std::to_string(sensor.id));
    row->sensor = driver;
    row->SetInfo("", sensor.name, "", "");
    Settings* s = settings();
    // The settings are read directly because the autoConnect copies are loaded by ScanAll, which
    // need not have run when the Screen App announces its sensors.
    if (s && s->HasKey(key) && s->GetString(key, "") == std::to_string(sensor.id)) row->Connect();
}

// Adds fixed-power test rows for super users. It does nothing once any row exists, so repeated
// calls do not pile up duplicates.
void SensorManager::AddSuperUserSensors() {
    if (!Rows().empty()) return;
    auto* login = LoginManager::instance;
    if (!login || !login->loggedInUserInfo || login->loggedInUserInfo->super_user == 0) return;
    struct Test {
        const char* name;
        int power;
        bool simulated;
    };
    for (const Test& t : {Test{"150W sensor", 150, false}, Test{"1000W sensor", 1000, false},
                          Test{"150VP", 150, true}}) {
        SensorMenuItem* row = NewRow(List::power);
        row->sensor = std::make_shared<FakePower>(t.power);
        row->simulatedPower = t.simulated;
        row->SetInfo("", t.name, "", "");
    }
}

// Reduces several rows of one device to one. A power row gives way to a trainer row with the same
// address, since a trainer also supplies power; of two trainer rows with the same address the
// earlier one stays. Rows that are connected or busy are not judged, so a row in use is not hidden
// on its own account.
void SensorManager::MergeSensor() {
    const auto rows = Rows();
    for (SensorMenuItem* row : rows) {
        // The hidden test matters for pairs of trainer rows: a row hidden by an earlier one is
        // passed over and cannot hide that one in turn.
        if (row->isFake || row->screenSensor || row->hidden || !row->sensor ||
            row->state != SensorMenuItem::State::disconnected)
            continue;
        if (IsPowerDriver(row)) {
            for (SensorMenuItem* other : rows)
                if (other != row && other->ble_Address == row->ble_Address &&
                    IsTrainerDriver(other)) {
                    row->Hide();
                    break;
                }
        } else if (IsTrainerDriver(row)) {
            for (SensorMenuItem* other : rows)
                if (other != row && other->ble_Address == row->ble_Address &&
                    IsTrainerDriver(other))
                    other->Hide();
        }
    }
}

void SensorManager::HidePowerMetersinList() {
    for (SensorMenuItem* row : Rows())
        if (IsPowerDriver(row)) row->SetVisible(false);
}

void SensorManager::ShowPowerMetersinList() {
    // Rows hidden by MergeSensor stay hidden, or the duplicate power row of a trainer would return
    // to the list.
    for (SensorMenuItem* row : Rows())
        if (IsPowerDriver(row) && !row->hidden) row->SetVisible(true);
}

// Roles ---------------------------------------------------------------------------------------

void SensorManager::SetPowerSource(SensorMenuItem* sensor) {
    // The replaced row is disconnected unless it is also the trainer source: a trainer that
    // supplied the power until now keeps its link, so that it can still be controlled.
    SensorMenuItem* previous = powerSource.Get();
    if (previous && previous != sensor && previous != trainerSource.Get())
        previous->Disconnect(false);
    powerCadenceIsInvalid = false;
    powerSource = sensor;
    // Only Bluetooth rows are announced here, because their values come from the phone.
    // ConnectSequence announces Screen App rows itself.
    if (LoggedIn() && sensor && sensor->IsBle())
        if (auto* g = Gateway()) g->UseMobilePower();
}

void SensorManager::SetTrainerSource(SensorMenuItem* sensor) {
    SensorMenuItem* previous = trainerSource.Get();
    if (previous && previous != sensor) previous->Disconnect(false);
    trainerCadenceIsInvalid = false;
    trainerSource = sensor;
    // The timer starts over, so the new trainer gets its first command a full interval after the
    // change.
    RestartTrainerCommand();
    if (LoggedIn() && sensor && sensor->IsBle())
        if (auto* g = Gateway()) g->UseMobileTrainer();
}

void SensorManager::SetCadenceSource(SensorMenuItem* sensor) {
    SensorMenuItem* previous = cadenceSource.Get();
    // Only a pure cadence sensor is disconnected when it is replaced. A power meter that also
    // supplied cadence keeps its link for its other role.
    if (previous && previous != sensor && previous->sensor &&
        (previous->sensor->sensorType() == SensorType::cadence ||
         previous->sensor->sensorType() == SensorType::speedcadence) &&
        previous != trainerSource.Get())
        previous->Disconnect(false);
    cadenceSource = sensor;
    if (LoggedIn() && sensor && sensor->IsBle())
        if (auto* g = Gateway()) g->UseMobileCadence();
}

void SensorManager::SetHRSource(SensorMenuItem* sensor) {
    SensorMenuItem* previous = hrSource.Get();
    if (previous && previous != sensor) previous->Disconnect(false);
    hrSource = sensor;
    if (LoggedIn() && sensor && sensor->IsBle())
        if (auto* g = Gateway()) g->UseMobileHR();
}

void SensorManager::RemoveCadenceSource() {
    cadenceSource.Reset();
}

// Announces the current sources to the gateway in one go, for example when it becomes available
// after the sensors were connected. A cadence source that is the trainer itself is not announced
// separately, and a Screen App trainer takes precedence over a Screen App power sensor.
void SensorManager::SetClientSources() {
    auto* g = Gateway();
    if (!g) return;
    SensorMenuItem* power = powerSource.Get();
    SensorMenuItem* trainer = trainerSource.Get();
    SensorMenuItem* cadence = cadenceSource.Get();
    SensorMenuItem* hr = hrSource.Get();
    if (power && power->IsBle()) g->UseMobilePower();
    if (hr && hr->IsBle()) g->UseMobileHR();
    if (cadence && cadence->IsBle() && cadence != trainer) g->UseMobileCadence();
    if (trainer && trainer->IsBle()) g->UseMobileTrainer();
    if (trainer && trainer->screenSensor)
        g->UseScreenTrainerSensor(trainer->ble_Name);
    else if (power && power->screenSensor)
        g->UseScreenPowerSensor(power->ble_Name);
    if (hr && hr->screenSensor) g->UseScreenHRSensor(hr->ble_Name);
    if (cadence && cadence->screenSensor && cadence != trainer)
        g->UseScreenCadenceSensor(cadence->ble_Name);
}

void SensorManager::RestartTrainerCommand() {
    // Without the cancel, a second timer would run beside the first and the trainer would get its
    // commands twice.
    CancelInvoke("SetSlope");
    InvokeRepeating("SetSlope", 1, 1, [this] { SetSlope(); });
}

// Sources and trainer control ------------------------------------------------------------------

namespace {

// Asks the row's driver for an interface. The result is null when there is no row, no driver or no
// such ability, so one test at the caller covers all three.
template <class T>
T* Role(SensorMenuItem* row) {
    return row && row->sensor ? dynamic_cast<T*>(row->sensor.get()) : nullptr;
}

template <class T>
T* ComponentOf(const NodeRef& ref) {
    auto node = ref.lock();
    return node ? node->GetComponent<T>() : nullptr;
}

void SetShown(const NodeRef& ref, bool shown) {
    if (auto node = ref.lock()) node->SetActive(shown);
}

std::string Fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

void ResetStamp(SensorMenuItem* row) {
    if (auto* common = Role<CommonSensor>(row)) common->ResetTimeOuT();
}

}  // namespace

void SensorManager::Update() {
    if (!IsInstance()) return;
    ReadSources();
}

// Copies the latest driver values into the shared fields and builds the status line. It does
// nothing without focus, when the background relay is meant to take over. A value whose source is
// missing keeps its last reading, except for the slope, which returns to 0.
void SensorManager::ReadSources() {
    if (!appIsInFocus) return;
    std::string text = scanning ? "scanning...\n" : "";
    // A dedicated power meter takes precedence; without one the trainer supplies the power. The
    // same row also supplies the cadence as long as no cadence source is set.
    SensorMenuItem* powerRow = powerSource.Get() ? powerSource.Get() : trainerSource.Get();
    if (auto* p = Role<IPower>(powerRow)) {
        power = p->power();
        text += std::to_string(power) + "W ";
        if (!cadenceSource.Get())
            if (auto* c = Role<Icadence>(powerRow)) {
                // A power meter without cadence keeps the last good one.
                if (!c->cadenceIsInvalid()) cadence = c->cadence();
                text += std::to_string(c->cadence()) + "rpm ";
            }
    }
    if (auto* h = Role<IHr>(hrSource.Get())) {
        hr = h->hr();
        text += std::to_string(hr) + "bpm ";
    }
    if (auto* c = Role<Icadence>(cadenceSource.Get()); c && !c->cadenceIsInvalid()) {
        cadence = c->cadence();
        text += std::to_string(cadence) + "rpm ";
    }
    const auto riderSlope = MyRiderSlope();
    CatXRiding* riding = Riding();
    // The rider data holds a fraction and slope is in percent, so 0.05 becomes 5. Outside riding
    // mode the grade is 0 and the trainer goes flat.
    if (riderSlope && riding && riding->ridingModeEnabled) {
        slope = *riderSlope * 100;
        text += " slope: " + Fixed(slope, 5) + "% ";
    } else {
        slope = 0;
    }
    // Runs after the slope has been computed, so that a forced value replaces it before the timer
    // sends it to the trainer.
    DeveloperOverride();
    statusText = text;
    if (auto* label = ComponentOf<Text>(statusLabel)) label->text = statusText;
    SilenceRule();
}

void SensorManager::DeveloperOverride() {
    auto* slopeToggle = ComponentOf<Toggle>(forceSlope);
    auto* targetToggle = ComponentOf<Toggle>(forceTarget);
    auto* slopeSlider = ComponentOf<Slider>(slopeDebugSlider);
    auto* ergSlider = ComponentOf<Slider>(ergDebugSlider);
    auto* label = ComponentOf<Text>(slopeDebugLabel);
    // Without the full set of toggles and sliders there is no override. The label is optional and
    // is tested where it is used.
    if (!slopeToggle || !targetToggle || !slopeSlider || !ergSlider) return;
    // Only one override at a time: the newly switched one wins.
    if (slopeToggle->IsOn() && targetToggle->IsOn()) {
        // testErg still tells which override was active before. If it is true, the target was on
        // first and the slope toggle is the new one, so the target is switched off; if false, the
        // other way round. The toggles are set without notification, so their listeners do not
        // run.
        if (testErg) {
            testErg = false;
            targetToggle->SetIsOnWithoutNotify(false);
            SetShown(ergDebugSlider, false);
        } else {
            testErg = true;
            slopeToggle->SetIsOnWithoutNotify(false);
            SetShown(slopeDebugSlider, false);
        }
    }
    if (slopeToggle->IsOn()) {
        if (testErg || !slopeSlider->GetNode().ActiveSelf()) {
            SetShown(slopeDebugSlider, true);
            SetShown(ergDebugSlider, false);
            testErg = false;
        }
        slope = slopeSlider->Value();
        if (label) label->text = Fixed(slope, 2) + "%";
    }
    if (targetToggle->IsOn()) {
        if (!testErg || !ergSlider->GetNode().ActiveSelf()) {
            SetShown(ergDebugSlider, true);
            SetShown(slopeDebugSlider, false);
            testErg = true;
        }
        // SetSlope sends a target only when this flag is set and targetPower is not -1, so both
        // are set together.
        useErgModeForWorkout = true;
        targetPower = static_cast<int>(ergSlider->Value());
        if (label) label->text = std::to_string(targetPower.load()) + " w";
    }
}

// Reconnects Bluetooth sources that count as connected but have stopped sending. Screen App and
// test rows have no Bluetooth link to renew and are passed over.
void SensorManager::SilenceRule() {
    for (const Ref<SensorMenuItem>* source :
         {&powerSource, &cadenceSource, &hrSource, &trainerSource}) {
        SensorMenuItem* row = source->Get();
        if (!row || !row->sensor || !row->IsBle() ||
            row->state != SensorMenuItem::State::connected || !row->sensor->timedOut())
            continue;
        Log::Info("SensorManager: " + row->sensor->name() + " is silent, connecting again");
        // The silence count starts over before the reconnect, so a row that holds several roles is
        // not handled again for the next one in this loop.
        ResetStamp(row);
        // Keeps the remembered keys, so that the scan hit of the device connects it again.
        row->Disconnect(true);
        // The scan does not collide with the disconnect just started: ScanRoutine waits until no
        // row is disconnecting.
        ScanAndConnect();
    }
}

// Sends one command to the trainer at each timer tick. A target power takes precedence when it is
// set (-1 means none) and erg mode is on; otherwise the scaled slope is sent. Screen App trainers
// are skipped, because that app drives them.
void SensorManager::SetSlope() {
    SensorMenuItem* row = trainerSource.Get();
    if (!appIsInFocus || !row || row->screenSensor) return;
    auto* trainer = Role<ITrainer>(row);
    if (!trainer) return;
    const int target = targetPower;
    if (target != -1 && useErgModeForWorkout) {
        trainer->SetTargetPower(target);
        return;
    }
    const float intensity = feedbackIntensity;
    Log::Debug("[SLOPE DEBUG]feedback intensity:" + std::to_string(intensity));
    Log::Debug("[SLOPE DEBUG] slope:" + std::to_string(slope));
    // Intensity is a percentage: 50 with a slope of 4 gives 2. A slope of -4 gives -2, which the
    // next step halves to -1.
    const float x = intensity * static_cast<float>(slope) / 100;
    // Descents are softened: full resistance changes downhill feel abrupt.
    trainer->SetTrainerSlope(x >= 0 ? x : x * 0.5f);
}

// Focus and the background relay ---------------------------------------------------------------

std::optional<BluetoothLEHardwareInterface::BackgroundValues> SensorManager::BackgroundValues()
    const {
    auto* login = LoginManager::instance;
    const auto user = login ? login->loggedInUserInfo : nullptr;
    auto* screens = ScreenManager::instance;
    const auto road = connectedRoadInfo;
    // The relay needs the road, the user and the Screen App's short id. If one is missing there is
    // nothing to start it with, so the result is none.
    if (!road || !user || !screens || !screens->latestShortId) return std::nullopt;

    BluetoothLEHardwareInterface::BackgroundValues v;
    v.serverIp = road->ip;
    // std::stoi throws when the text does not start with a number or the number does not fit an
    // int. Both cases end up in the handler, which gives up on the relay.
    try {
        v.serverPort = std::stoi(road->udpPort);
    } catch (const std::exception&) {
        Log::Warning("SensorManager: the road's UDP port is no number: " + road->udpPort);
        return std::nullopt;
    }
    v.shortID = *screens->latestShortId;
    SensorMenuItem* trainer = trainerSource.Get();
    // The control type follows from the characteristic the trainer's driver writes to, not from
    // its name. A trainer matching neither leaves sensorType at its default.
    const auto writes = [trainer](const char* characteristic) {
        return trainer && trainer->sensor && trainer->sensor->WriteCharacteristic() &&
               SensorMenuItem::UuidMatch(*trainer->sensor->WriteCharacteristic(), characteristic);
    };
    if (writes(kWahooControlCharacteristic))
        v.sensorType = "wahooControllable";
    else if (writes(kEliteControlCharacteristic))
        v.sensorType = "eliteControllable";
    v.roadName = road->label;
    // Only phone sensors have BLE addresses: a Screen App row's address is its sensor id, and a
    // test row has none the relay could connect to.
    const auto phone = [](SensorMenuItem* row) { return row && row->sensor && row->IsBle(); };
    // The trainer stands in as the power device when there is no power source, and also when the
    // power source is a Screen App or test row.
    SensorMenuItem* powerRow =
        phone(powerSource.Get()) ? powerSource.Get() : (phone(trainer) ? trainer : nullptr);
    if (powerRow) {
        v.powerDevice = powerRow->ble_Address;
        v.powerCharacUUID = powerRow->sensor->SubscribeCharacteristic();
    }
    if (SensorMenuItem* row = cadenceSource.Get(); phone(row)) {
        v.cadenceDevice = row->ble_Address;
        v.cadenceCharacUUID = row->sensor->SubscribeCharacteristic();
    }
    if (SensorMenuItem* row = hrSource.Get(); phone(row)) {
        v.hrDevice = row->ble_Address;
        v.HRCharacUUID = row->sensor->SubscribeCharacteristic();
    }
    if (phone(trainer)) {
        v.trainerDevice = trainer->ble_Address;
        v.trainerCharacUUID = trainer->sensor->SubscribeCharacteristic();
    }
    // Weight is rounded to whole units, halves away from zero: 72.5 becomes 73.
    v.userWeight = static_cast<int>(std::lround(user->userWeight));
    if (auto* g = Gateway()) v.gatewayuri = "ws://" + g->ip + ":" + std::to_string(g->port);
    if (v.sensorType == "wahooControllable" && trainer &&
        AsciiLower(trainer->ble_Name).find("kickr bike") != std::string::npos)
        v.bikeService = "kickr bike";
    v.lookBehindRequest = CommandRequest::TCP::CameraChange(9);
    v.waveRequest = CommandRequest::TCP::Chat("/wave", user->uuid);
    v.rideuri = "ws://" + road->ip + ":" + road->tcpPort;
    v.consoleCmd = CommandRequest::TCP::SendConsoleCom("cmd");
    return v;
}

void SensorManager::OnFocusChanged(bool focused) {
    if (!focused) {
        // Cleared before the early returns, so reading and trainer commands pause in the
        // background even when no relay can be started.
        appIsInFocus = false;
        // Without a joined road the relay would have no server to send to.
        if (!connectedRoadInfo) return;
        const auto values = BackgroundValues();
        if (!values) {
            Log::Warning(
                "SensorManager: no background relay without the user and the Screen "
                "App's status");
            return;
        }
        Log::Info("SensorManager: the background relay takes over");
        BluetoothLEHardwareInterface::StartBackground(*values);
        return;
    }
    appIsInFocus = true;
    BluetoothLEHardwareInterface::StopBackground();
    // The time away is no silence.
    for (const Ref<SensorMenuItem>* source :
         {&powerSource, &cadenceSource, &hrSource, &trainerSource})
        if (SensorMenuItem* row = source->Get(); row && !row->screenSensor) ResetStamp(row);
}

void SensorManager::ConnectToRoad(std::shared_ptr<APIDef::RoadInfo> road) {
    // Stored even when null, so that OnFocusChanged does not start a relay for a road that was
    // left.
    connectedRoadInfo = road;
    if (!road) {
        Log::Warning("SensorManager: no road to join");
        return;
    }
    Log::Info("SensorManager: joined road " + road->label + " at " + road->ip);
    MobileUDP* udp = UDP.Get();
    if (udp) udp->ConnectToRoad(road);
    if (MobileTCP* tcp = TCP.Get()) {
        tcp->ConnectToRoad(*road);
        // The new socket's silence counts from the join (the time the UDP link took as its
        // own): the server needs a moment to answer spectate, and the watchdog must not
        // rebuild the link again while it does.
        if (udp) tcp->lastTcpPingTime = udp->lastPacketTime.load();
    }
}

// Leaves the road only: both links are closed and the road is forgotten, so losing focus starts no
// relay. Sensors, roles and rows stay as they are.
void SensorManager::Reset() {
    Log::Info("SensorManager: Reset!");
    connectedRoadInfo.reset();
    if (MobileUDP* udp = UDP.Get()) udp->Disconnect();
    if (MobileTCP* tcp = TCP.Get()) tcp->Disconnect();
}

void SensorManager::ShowTrainerSelect() {
    Settings* s = settings();
    const int position = s ? s->GetInt(kWheelSize, 0) : 0;
    // The stored choice is shown without notification, so opening the panel does not count as a
    // new selection.
    if (auto* list = ComponentOf<Dropdown>(wheelSizeDropdown))
        list->SetValueWithoutNotify(position);
    SetShown(trainerSelectPanel, true);
}

void SensorManager::SelectTrainerSelectPanel(int trainer) {
    SetShown(trainerSelectPanel, false);
    auto* list = ComponentOf<Dropdown>(wheelSizeDropdown);
    const int position = list ? list->Value() : 0;
    Settings* s = settings();
    if (s) s->SetInt(kPowerCurve, trainer);
    // The command carries the trainer and the wheel size position: trainer 2 with position 1 sends
    // "dev trainercurve 2 1". Without a dropdown the position is 0, and that is also what gets
    // stored.
    if (auto* g = Gateway())
        g->SendConsoleCom("dev trainercurve " + std::to_string(trainer) + " " +
                          std::to_string(position));
    if (s) s->SetInt(kWheelSize, position);
}

// Reports 0 W once when a source of power is dropped, as no further reading will come from it to
// replace its last value. Without a UDP link nothing is sent.
void SensorManager::SendZeroPower() {
    Log::Info("SensorManager: zero power for the road server");
    if (MobileUDP* udp = UDP.Get())
        udp->SendSensorValue(UdpSensorDataEncoder::kPower, 0, udp->shortID, false);
}

// Connection ----------------------------------------------------------------------------------

bool SensorManager::IsDeviceAlreadyConnected(const std::string& address) const {
    for (SensorMenuItem* row : Rows())
        if (row->ble_Address == address && (row->state == SensorMenuItem::State::connecting ||
                                            row->state == SensorMenuItem::State::connected))
            return true;
    return false;
}

bool SensorManager::IsASensorConnecting(const SensorMenuItem* sensor) const {
    // The given row is left out, or a sequence that waits for the others to finish would wait for
    // itself.
    for (SensorMenuItem* row : Rows())
        if (row != sensor && row->state == SensorMenuItem::State::connecting) {
            Log::Info(row->ble_Name + " is connecting...");
            return true;
        }
    return false;
}

void SensorManager::SetDeviceWithSameIdAsConnected(SensorMenuItem* sensor, const std::string& id) {
    // Only trainer and power rows mark their siblings. A sibling that is busy or connected keeps
    // its state; SetDeviceWithSameIdAsDisconnected later turns back just the rows marked here.
    if (!IsTrainerDriver(sensor) && !IsPowerDriver(sensor)) return;
    for (SensorMenuItem* row : Rows())
        if (row != sensor && row->ble_Address == id &&
            row->state == SensorMenuItem::State::disconnected)
            row->SetState(SensorMenuItem::State::connectedAsOther);
}

void SensorManager::SetDeviceWithSameIdAsDisconnected(SensorMenuItem* sensor,
                                                      const std::string& id) {
    for (SensorMenuItem* row : Rows())
        if (row != sensor && row->ble_Address == id &&
            row->state == SensorMenuItem::State::connectedAsOther)
            row->SetState(SensorMenuItem::State::disconnected);
}

// Closes the link to a device only when no role is held by a row with its address, since several
// rows can share one peripheral. DisconnectSequence must therefore clear the roles first. Rows
// without a Bluetooth address have nothing to close.
void SensorManager::DisconnectSensorIfNotUsed(const std::string& address) {
    for (const Ref<SensorMenuItem>* source :
         {&powerSource, &trainerSource, &cadenceSource, &hrSource})
        if (SensorMenuItem* row = source->Get(); row && row->ble_Address == address) return;
    if (address.empty()) return;
    BluetoothLEHardwareInterface::DisconnectPeripheral(
        address, [](const std::string&) { Log::Info("Peripheral Disconnected"); });
}

// Connects one row, or disconnects it if it is connected already. It waits for its turn, then
// takes one of three ways: a test or Screen App row is done at once, a row whose device is already
// linked only subscribes, and any other row connects and looks for its characteristics. The loop
// at the end waits for state connected or the time limit. Exits after a superseded attempt leave
// busy alone, since the newer attempt looks after it.
Routine SensorManager::ConnectSequence(Ref<SensorMenuItem> ref) {
    using State = SensorMenuItem::State;
    SensorMenuItem* row = ref.Get();
    if (!row || !row->sensor) co_return;
    const int attempt = row->connectAttempt;
    // Only the row's latest sequence may end its connect: a retry starts a new one.
    auto current = [&ref, attempt]() -> SensorMenuItem* {
        SensorMenuItem* r = ref.Get();
        return r && r->connectAttempt == attempt ? r : nullptr;
    };
    SetBusy(true);
    if (auto* common = dynamic_cast<CommonSensor*>(row->sensor.get())) common->ResetTimeOuT();

    if (row->state == State::connected) {
        Log::Info("already connected, call disconnect");
        auto* g = Gateway();
        if (LoggedIn() && g) {
            if (row->screenSensor) {
                if (row->screenSensorType == "cadence") g->RemoveScreenCadence();
                if (row->screenSensorType == "power") g->RemoveScreenPower();
                if (row->screenSensorType == "hr") g->RemoveScreenHR();
                if (row->screenSensorType == "trainer") g->RemoveScreenTrainer();
            } else {
                switch (row->sensor->sensorType()) {
                    case SensorType::cadence:
                    case SensorType::speedcadence:
                        g->RemoveMobileCadence();
                        break;
                    case SensorType::power:
                        g->RemoveMobilePower();
                        // A power meter may have supplied the cadence too. If no separate cadence
                        // source exists, the phone's cadence is withdrawn along with its power.
                        if (!cadenceSource.Get() || cadenceSource.Get() == powerSource.Get())
                            g->RemoveMobileCadence();
                        break;
                    case SensorType::hr:
                        g->RemoveMobileHR();
                        break;
                    case SensorType::trainer:
                        g->RemoveMobileTrainer();
                        break;
                    default:
                        break;
                }
            }
        }
        row->Disconnect(false);
        SetBusy(false);
        co_return;
    }

    while (IsASensorConnecting(ref.Get())) {
        co_await Wait(0.1);
        // A retry or the end of the row may have happened during the wait, so the row is checked
        // after each pause before it is touched.
        if (!current()) co_return;
    }
    row = current();
    if (!row) co_return;

    double start = GetEngine().GetClock().Time();
    // The test must come before this row's state becomes connecting. IsDeviceAlreadyConnected also
    // looks at this row, which would then take itself for the existing connection and never open
    // one.
    if (row->IsBle() && IsDeviceAlreadyConnected(row->ble_Address)) {
        // The device is already connected through another row: this row only subscribes. Its
        // wait for the confirmation is bounded like a new connection's.
        Log::Info("skipping connection");
        row->SetState(State::connecting);
        row->Subscribe();
    } else {
        row->SetState(State::connecting);
        if (row->isFake) {
            row->SetState(State::connected);
            SetPowerSource(row);
            SetCadenceSource(row);
            // A test row has no address of its own: a remembered BLE address is kept.
            if (!row->sensor->address().empty())
                Remember(SensorMenuItem::PrefKeyOf(row->sensor->sensorType()),
                         row->sensor->address());
            SetBusy(false);
            co_return;
        }
        if (row->screenSensor) {
            auto* g = Gateway();
            const std::string type = row->screenSensorType;
            // A row takes the roles it can fill: a power sensor also supplies cadence, and a
            // trainer supplies power and cadence besides being controlled.
            if (type == "power") {
                if (g) g->UseScreenPowerSensor(row->ble_Name);
                SetPowerSource(row);
                SetCadenceSource(row);
            } else if (type == "cadence") {
                if (g) g->UseScreenCadenceSensor(row->ble_Name);
                SetCadenceSource(row);
            } else if (type == "hr") {
                if (g) g->UseScreenHRSensor(row->ble_Name);
                SetHRSource(row);
            } else if (type == "trainer") {
                if (g) g->UseScreenTrainerSensor(row->ble_Name);
                // The trainer role is set last. SetPowerSource spares a previous row that is still
                // the trainer, and SetTrainerSource then disconnects it, so the old trainer is
                // dropped once.
                SetPowerSource(row);
                SetCadenceSource(row);
                SetTrainerSource(row);
                // The Screen App drives this trainer: it gets the rider's stored intensity.
                Settings* s = settings();
                if (g && s && LoggedIn())
                    g->SetFeedbackIntensity(
                        static_cast<int>(std::lround(s->GetFloat(kTrainerIntensity, 100))));
            }
            Remember(SensorMenuItem::PrefKeyOf(row->sensor->sensorType()), row->sensor->address());
            row->SetState(State::connected);
            SetBusy(false);
            co_return;
        }

        co_await Wait(1);
        row = current();
        if (!row) co_return;
        auto& driver = *row->sensor;
        // The discovery flags of this attempt.
        auto readFound =
            std::make_shared<bool>(SensorMenuItem::UuidMatch(driver.ServiceUUID(), Elite_UUID));
        auto writeFound = std::make_shared<bool>(!driver.WriteCharacteristic().has_value());
        auto stopListening = std::make_shared<bool>(false);
        // The limit counts from here, so time spent waiting for other rows does not shorten the
        // attempt.
        start = GetEngine().GetClock().Time();
        const std::string address = row->ble_Address;
        Log::Info("Nolvi: connecting to :" + address);
        BluetoothLEHardwareInterface::ConnectToPeripheral(
            address,
            [](const std::string& a) {
                Log::Info("Nolvi: connected to: " + a);
                Log::Info("Nolvi: discovering services and characteristic");
            },
            [](const std::string&, const std::string&) {},
            [ref, attempt, readFound, writeFound, stopListening](
                const std::string& a, const std::string& service, const std::string& charac) {
                SensorMenuItem* r = ref.Get();
                // Late reports are ignored: those of an older attempt, those for a row that is
                // gone, and those after both characteristics were found. The last test keeps
                // Subscribe to one call per attempt.
                if (!r || r->connectAttempt != attempt || *stopListening || !r->sensor) return;
                if (!SensorMenuItem::UuidMatch(a, r->ble_Address)) return;
                auto& d = *r->sensor;
                if (!SensorMenuItem::UuidMatch(service, d.ServiceUUID())) return;
                if (SensorMenuItem::UuidMatch(charac, d.SubscribeCharacteristic())) {
                    Log::Info("found read characteristic");
                    *readFound = true;
                } else if (d.WriteCharacteristic() &&
                           SensorMenuItem::UuidMatch(charac, *d.WriteCharacteristic())) {
                    Log::Info("found write characteristic");
                    *writeFound = true;
                }
                if (*readFound && *writeFound) {
                    *stopListening = true;
                    r->Subscribe();
                }
            },
            [ref, attempt](const std::string& a) {
                SensorMenuItem* r = ref.Get();
                // A drop counts only against the row of its own address and its latest attempt.
                if (!r || r->connectAttempt != attempt ||
                    !SensorMenuItem::UuidMatch(a, r->ble_Address) ||
                    r->state != SensorMenuItem::State::connecting)
                    return;
                // The counter outlives the attempt because it belongs to the row. With a limit of
                // n, the first n drops start a retry and the next one cancels. Success and the
                // time limit set it back to 0.
                if (++r->connectRetryCounter > kMaxConnectRetries) {
                    Log::Info("could not connect, aborting...");
                    r->connectRetryCounter = 0;
                    r->CancelConnect();
                    return;
                }
                Log::Info("could not connect, retrying...");
                // The state has to leave connecting before the retry. Otherwise the new sequence
                // would find its own row in IsDeviceAlreadyConnected and subscribe without a
                // connection.
                r->state = SensorMenuItem::State::disconnected;
                r->Connect();
            });
    }

    // Looks at the row once per frame, as the state is changed from outside this coroutine. It
    // ends on success, at the time limit or when a newer attempt has taken over.
    for (;;) {
        row = current();
        if (!row) co_return;  // superseded by a retry, or the row is gone
        if (row->state == State::connected) {
            row->troubleText.clear();
            row->connectRetryCounter = 0;
            // The wait for data starts once the link is up: a slow connect is no silence.
            ResetStamp(row);
            break;
        }
        if (GetEngine().GetClock().Time() - start >= kConnectLimit) {
            // At the limit only a row that is still connecting is cancelled. A row in another
            // state has already been stopped elsewhere, and just its message is cleared.
            if (row->state == State::connecting) {
                Log::Info("Service not found, canceling the sensor connection.");
                row->connectRetryCounter = 0;
                row->CancelConnect();
            } else {
                row->troubleText.clear();
            }
            break;
        }
        co_await NextFrame();
    }
    SetBusy(false);
}

// Takes a row down in a fixed order: it stops the notifications, marks the row disconnected,
// resets the driver, gives up the roles and finally closes the link if no other role needs the
// device. It first waits until no other row is connecting.
Routine SensorManager::DisconnectSequence(Ref<SensorMenuItem> ref) {
    using State = SensorMenuItem::State;
    SensorMenuItem* row = ref.Get();
    if (!row || !row->sensor) co_return;
    Log::Info("disconnect called for " + row->sensor->name() + "-" +
              SensorMenuItem::TypeName(row->sensor->sensorType()));
    SensorDump::WriteDump();
    while (IsASensorConnecting(ref.Get())) co_await Wait(0.1);
    row = ref.Get();
    if (!row) co_return;
    row->SetState(State::disconnecting);
    if (!row->isFake) {
        auto& d = *row->sensor;
        // The driver is marked not ready before the pauses below, during which the link is still
        // open but its subscriptions are being removed.
        d.readReady(false);
        d.writeReady(false);
        // Some drivers are also subscribed to their write characteristic. That subscription is
        // removed first, with a pause before the next request.
        if (d.SubscribeToWrite() && d.WriteCharacteristic()) {
            BluetoothLEHardwareInterface::UnSubscribeCharacteristic(
                row->ble_Address, d.ServiceUUID(), *d.WriteCharacteristic(), nullptr);
            co_await Wait(0.5);
            row = ref.Get();
            if (!row) co_return;
        }
        // The driver is read through row again because the reference taken above dates from before
        // the wait.
        BluetoothLEHardwareInterface::UnSubscribeCharacteristic(
            row->ble_Address, SensorMenuItem::NotifyService(*row->sensor),
            row->sensor->SubscribeCharacteristic(), nullptr);
        co_await Wait(0.5);
        co_await Wait(0.5);
        row = ref.Get();
        if (!row) co_return;
    }
    row->SetState(State::disconnected);
    row->sensor->Reset();
    row->subscribedToIndicate = false;
    if (powerSource.Get() == row) {
        powerSource.Reset();
        // With the power meter gone, the trainer supplies the power, and it takes over the cadence
        // as well if nobody holds that role.
        if (trainerSource.Get() && !cadenceSource.Get()) cadenceSource = trainerSource;
        SendZeroPower();
    }
    if (cadenceSource.Get() == row) cadenceSource.Reset();
    // A trainer that was also the power source passes both branches, so zero power is sent twice,
    // which does no harm to the value.
    if (trainerSource.Get() == row) {
        trainerSource.Reset();
        SendZeroPower();
    }
    if (hrSource.Get() == row) hrSource.Reset();
    SetBusy(false);
    // Comes last because it looks for the address among the role holders. Before the roles were
    // cleared it would find this very row and leave the link open.
    DisconnectSensorIfNotUsed(row->ble_Address);
}

}  // namespace nolvi
