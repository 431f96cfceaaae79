/*
 * Runs one row of the sensor list, from picking a driver to feeding it the bytes its device sends.
 * SetInfo fills the row and builds the driver, Connect hands the row to a coroutine of
 * SensorManager, and Subscribe claims roles and asks for notifications. The Bluetooth callbacks
 * then move the row from connecting to connected and release the manager's busy flag;
 * CancelConnect releases it too. Roles, remembered keys and the busy flag live in
 * SensorManager::instance, shared between rows. Callbacks can arrive late, so they hold a Ref and
 * check the row and its state before acting.
 */
#include "sensors/SensorMenuItem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "home/DiscoveryManager.h"
#include "link/MobileGateway.h"
#include "platform/Ascii.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "sensors/EliteTrainer.h"
#include "sensors/FtmsTrainer.h"
#include "sensors/GenericHR.h"
#include "sensors/GenericPower.h"
#include "sensors/GenericSpeedCad.h"
#include "sensors/KurtInRidePower.h"
#include "sensors/KurtSmartControlTrainer.h"
#include "sensors/SensorManager.h"
#include "sensors/TaxcTrainer.h"
#include "sensors/WahooTrainer.h"

namespace nolvi {

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct DriverRow {
    std::string service;
    const char* nameFragment;  // lower case; "" matches any name
    const char* typeLabel;
    // A factory, not an instance: the table is shared, so each call must yield a driver of its
    // own.
    std::function<std::shared_ptr<ISensor>()> make;
};

template <class T>
std::shared_ptr<ISensor> Make() {
    return std::make_shared<T>();
}

// A KICKR Bike also reads its buttons and gears.
std::shared_ptr<ISensor> MakeKickrBike() {
    auto bike = std::make_shared<WahooTrainer>();
    bike->isKickrBike = true;
    return bike;
}

// Built on first use, then shared. Order decides between entries of one service: "Kickr Bike 12"
// also contains "kickr", so with those two swapped it would get a plain WahooTrainer with
// isKickrBike unset. The "Power meter" entry accepts any name and must stay behind the named
// entries of the power service.
const std::vector<DriverRow>& DriverTable() {
    static const std::vector<DriverRow> table = {
        {SensorManager::Tacx_UUID, "", "TacxTrainer", &Make<TaxcTrainer>},
        {SensorManager::Elite_UUID, "", "EliteTrainer", &Make<EliteTrainer>},
        {SensorManager::kurtsmartControl_UUID, "", "Kinetic", &Make<KurtSmartControlTrainer>},
        {SensorManager::FTMS_UUID(), "", "FTMS", &Make<FtmsTrainer>},
        {SensorManager::kurtInRide_UUID, "", "Kinetic inRide", &Make<KurtInRidePower>},
        {SensorManager::genericPower_UUID(), "kickr bike", "Wahoo", &MakeKickrBike},
        {SensorManager::genericPower_UUID(), "kickr", "Wahoo", &Make<WahooTrainer>},
        {SensorManager::genericPower_UUID(), "magnus", "Saris", &Make<WahooTrainer>},
        {SensorManager::genericPower_UUID(), "hammer", "Saris", &Make<WahooTrainer>},
        {SensorManager::genericPower_UUID(), "", "Power meter", &Make<GenericPower>},
        {SensorManager::genericHR_UUID(), "", "HR", &Make<GenericHR>},
        {SensorManager::genericCadence_UUID(), "", "Cadence", &Make<GenericSpeedCad>},
    };
    return table;
}

// Services that make a row a trainer whatever its name. The cycling power service is absent
// because there the name decides, which Subscribe checks separately.
bool IsTrainerService(const std::string& service) {
    for (const char* s : {SensorManager::Tacx_UUID, SensorManager::Elite_UUID,
                          SensorManager::kurtsmartControl_UUID})
        if (SensorMenuItem::UuidMatch(service, s)) return true;
    return SensorMenuItem::UuidMatch(service, SensorManager::FTMS_UUID());
}

}  // namespace

// Speed and remote have no key of their own and fall to the power key through the default, while
// both cadence types share one.
const char* SensorMenuItem::PrefKeyOf(SensorType type) {
    switch (type) {
        case SensorType::trainer:
            return SensorManager::kPrefTrainer;
        case SensorType::hr:
            return SensorManager::kPrefHr;
        case SensorType::cadence:
        case SensorType::speedcadence:
            return SensorManager::kPrefCadence;
        default:
            return SensorManager::kPrefPower;
    }
}

std::string SensorMenuItem::TypeName(SensorType type) {
    switch (type) {
        case SensorType::trainer:
            return "trainer";
        case SensorType::power:
            return "power";
        case SensorType::speed:
            return "speed";
        case SensorType::hr:
            return "hr";
        case SensorType::cadence:
            return "cadence";
        case SensorType::speedcadence:
            return "speedcadence";
        case SensorType::remote:
            return "remote";
    }
    return "";
}

// Matching ignores case in both the service and the name. With the power service, "KICKR 1A2B"
// fails "kickr bike", passes "kickr" and yields "Wahoo"; an unlisted name ends at "Power meter".
// An unknown service gives an empty label and a null make, so test make before calling it.
SensorMenuItem::DriverChoice SensorMenuItem::ChooseDriver(const std::string& service,
                                                          const std::string& name) {
    const std::string lower = AsciiLower(name);
    for (const auto& row : DriverTable()) {
        if (!UuidMatch(row.service, service)) continue;
        if (*row.nameFragment && !Contains(lower, row.nameFragment)) continue;
        std::string label = row.typeLabel;
        // This changes the label alone; the driver is still the one from the matching row.
        if (UuidMatch(service, SensorManager::Tacx_UUID) &&
            (Contains(AsciiUpper(name), "NOZA") || Contains(AsciiUpper(name), "APXPRO")))
            label = "Xplova Trainer";
        return {label, row.make};
    }
    return {"", nullptr};
}

// Compares whole strings without regard to ASCII case. A short UUID such as "180D" therefore does
// not match its 128-bit form, and two empty strings do match.
bool SensorMenuItem::UuidMatch(const std::string& a, const std::string& b) {
    return AsciiUpper(a) == AsciiUpper(b);
}

// Does nothing when the row has no node, no such child or no Text on it. Callers keep the value in
// a field as well, so a row without labels still holds the right texts.
void SensorMenuItem::ShowText(const char* child, const std::string& text) {
    if (!NodePtrOrNull()) return;
    if (Node* n = GetNode().Find(child))
        if (auto* t = n->GetComponent<Text>()) t->text = text;
}

void SensorMenuItem::ShowNode(const char* child, bool shown) {
    if (!NodePtrOrNull()) return;
    if (Node* n = GetNode().Find(child)) n->SetActive(shown);
}

// Reads state and connectionStatus, so both must be set before the call. SetInfo and SetState do
// that and call this afterwards.
void SensorMenuItem::ShowConnection() {
    if (!NodePtrOrNull()) return;
    const bool linked = state == State::connected || state == State::connectedAsOther;
    if (Node* n = GetNode().Find("Status"))
        if (auto* t = n->GetComponent<Text>()) {
            const theme::TextStyle& style =
                linked ? theme::kConnectedText : theme::kNotConnectedText;
            t->text = connectionStatus;
            t->color = style.color;
            t->bold = style.bold;
        }
    Node* button = GetNode().Find("ConnectButton");
    if (!button) return;
    // Connect ignores a row that is busy or shares another row's link.
    const bool usable = state == State::disconnected || state == State::connected;
    const theme::ButtonStyle& style = usable ? theme::kRowButton : theme::kRowButtonDisabled;
    if (auto* b = button->GetComponent<Button>()) b->interactable = usable;
    if (auto* fill = button->GetComponent<Image>()) fill->color = style.fill;
    if (auto* label = button->GetComponentInChildren<Text>(true)) {
        // The word follows the direction of travel even while the button is disabled: connecting
        // still reads CONNECT, disconnecting and connectedAsOther read DISCONNECT.
        label->text = linked || state == State::disconnecting ? "DISCONNECT" : "CONNECT";
        label->color = style.label.color;
        label->bold = style.label.bold;
    }
}

void SensorMenuItem::SetVisible(bool visible) {
    if (NodePtrOrNull()) GetNode().SetActive(visible);
}

bool SensorMenuItem::Visible() const {
    return NodePtrOrNull() && GetNode().ActiveSelf();
}

void SensorMenuItem::SetSelected(bool selected) {
    // Recorded before the node check, so selected() is right for a row without a node too.
    selected_ = selected;
    if (!NodePtrOrNull()) return;
    if (auto* bg = GetNode().GetComponent<Image>())
        bg->color = selected ? theme::kSurfaceRaised : theme::kSurface;
    if (Node* edge = GetNode().Find("Selected")) edge->SetActive(selected);
}

// For a row with an empty service, screenSensor and screenSensorType must be set beforehand,
// because they choose the branch below. State is assigned directly here: SetState would show
// "DISCONNECTED" instead of "NOT CONNECTED" and also clear the selection.
void SensorMenuItem::SetInfo(const std::string& address, const std::string& name,
                             const std::string& rssi, const std::string& serviceUUID) {
    // Repeated calls add to this list, whereas service keeps just the latest one.
    services.push_back(serviceUUID);
    troubleText.clear();
    ShowText("Trouble", "");
    state = State::disconnected;
    // The stored name is upper case, so later tests either use upper-case literals or lower it
    // again first. An exact "QD" becomes "ELITE QD"; ChooseDriver below still gets the name as
    // passed in.
    ble_Name = AsciiUpper(name == "QD" ? "Elite QD" : name);
    ble_Address = address;
    ble_rssi = rssi;
    ShowText("Name", ble_Name);
    connectionStatus = "NOT CONNECTED";
    ShowConnection();
    dataText.clear();
    ShowText("Data", "");
    // Starts from the look of a Bluetooth row; the screen and test branches below switch logos
    // from there.
    ShowNode("MobileLogo", true);
    ShowNode("BleLogo", true);
    ShowNode("ScreenLogo", false);
    ShowNode("AntLogo", false);
    ShowNode("DirconLogo", false);
    ShowNode("FakeLogo", false);
    ShowNode("ScanWheel", false);
    service = serviceUUID;

    if (!service.empty()) {
        const DriverChoice choice = ChooseDriver(service, name);
        typeLabel = choice.typeLabel;
        if (choice.make) {
            sensor = choice.make();
            // The driver needs the address itself: SubScribeToIndicate asks the driver for it, not
            // the row.
            sensor->address(ble_Address);
            Log::Info("creating " + AsciiLower(typeLabel) + " sensor");
        } else {
            Log::Warning("no driver for " + service);
        }
    } else if (screenSensor) {
        ShowNode("MobileLogo", false);
        ShowNode("BleLogo", false);
        ShowNode("ScreenLogo", true);
        typeLabel = screenSensorType;
        const bool direct = Contains(ble_Name, "DIRECT CONNECT");
        ShowNode("DirconLogo", direct);
        ShowNode("AntLogo", !direct);
        // TouchConnect compares typeLabel with this exact text, so the two must change together. A
        // "Bike Speed" row of type "power" gets it, since ble_Name is already upper case.
        if (screenSensorType == "power" && Contains(ble_Name, "BIKE SPEED"))
            typeLabel = "Virtual Power";
        Log::Info("creating screen " + screenSensorType + " sensor");
    } else {
        typeLabel = "TEST SENSOR";
        // Makes IsBle() false, as screenSensor does for the branch above.
        isFake = true;
        ShowNode("FakeLogo", true);
        ShowNode("BleLogo", false);
        ShowNode("AntLogo", false);
        Log::Info("creating test sensor");
    }
    ShowText("Type", typeLabel);
}

void SensorMenuItem::Hide() {
    hidden = true;
    SetVisible(false);
}

// Leaves state alone; the coroutine takes over from here. A row that is already connected passes
// the check, so ConnectSequence can receive rows in that state as well.
void SensorMenuItem::Connect() {
    if (state == State::disconnecting || state == State::connecting ||
        state == State::connectedAsOther)
        return;
    auto* manager = SensorManager::instance;
    // Checked before anything is changed, so a row without a driver, such as one whose service
    // matched no table entry, stays exactly as it was.
    if (!manager || !sensor) return;
    hidden = false;
    SetVisible(true);
    Log::Info("starting connect sequence for sensor " + sensor->name());
    // A new attempt supersedes any earlier sequence of this row.
    ++connectAttempt;
    manager->StartCoroutine(manager->ConnectSequence(Ref<SensorMenuItem>(this)));
    SetSelected(true);
}

void SensorMenuItem::TouchConnect() {
    // A disconnected "Virtual Power" row first offers the trainer-curve panel.
    if (typeLabel == "Virtual Power" && state == State::disconnected && Visible())
        if (auto* manager = SensorManager::instance) manager->ShowTrainerSelect();
    // Runs in either case: asking for the panel does not replace the connect.
    Connect();
}

// With timeOut true the remembered keys are kept. State is not changed here, and a row that is
// already disconnected or on its way there is ignored, so a second call does not start a second
// sequence from those states.
void SensorMenuItem::Disconnect(bool timeOut) {
    if (state == State::disconnected || state == State::disconnecting) return;
    auto* manager = SensorManager::instance;
    if (!manager) return;
    SetSelected(false);
    manager->SetDeviceWithSameIdAsDisconnected(this, ble_Address);
    if (!timeOut) {
        // A user's disconnect forgets the roles the row holds.
        const bool trainerName = Contains(AsciiLower(ble_Name), "kickr") ||
                                 Contains(AsciiLower(ble_Name), "hammer") ||
                                 Contains(AsciiLower(ble_Name), "magnus");
        // Keys are forgotten per role and only for roles this row holds now, so a key belonging to
        // another row's role stays. The tests run before the sequence is started, while the
        // sources can still point here.
        if (manager->trainerSource.Get() == this) {
            manager->ForgetKey(SensorManager::kPrefTrainer);
            // Subscribe gives these names the trainer role but remembers their address under the
            // power key, so clearing the trainer key alone would leave the device remembered.
            if (trainerName) manager->ForgetKey(SensorManager::kPrefPower);
        }
        if (manager->powerSource.Get() == this) manager->ForgetKey(SensorManager::kPrefPower);
        if (manager->cadenceSource.Get() == this) manager->ForgetKey(SensorManager::kPrefCadence);
        if (manager->hrSource.Get() == this) manager->ForgetKey(SensorManager::kPrefHr);
    }
    manager->StartCoroutine(manager->DisconnectSequence(Ref<SensorMenuItem>(this)));
}

// Ends an attempt at once, without the disconnect coroutine and from any state. Unlike a user's
// disconnect it leaves the remembered keys alone. It also works without a driver or a manager,
// doing the part that is possible.
void SensorMenuItem::CancelConnect() {
    auto* manager = SensorManager::instance;
    const std::string typeName = sensor ? TypeName(sensor->sensorType()) : "";
    Log::Info("cancelling connect for " + (sensor ? sensor->name() : std::string()) + "-" +
              typeName);
    if (sensor) {
        sensor->readReady(false);
        sensor->writeReady(false);
    }
    SetState(State::disconnected);
    if (sensor) sensor->Reset();
    // Must be cleared for the next attempt: left true, the Subscribe callback would not schedule
    // SubScribeToIndicate, and a driver that needs the second subscription would stay in
    // connecting.
    subscribedToIndicate = false;
    if (manager) {
        // Each source is released only if it points to this row, so roles that another row took
        // over survive. State and roles are already cleared when the manager is asked about the
        // address.
        if (manager->powerSource.Get() == this) manager->powerSource.Reset();
        if (manager->trainerSource.Get() == this) manager->trainerSource.Reset();
        if (manager->cadenceSource.Get() == this) manager->cadenceSource.Reset();
        if (manager->hrSource.Get() == this) manager->hrSource.Reset();
        manager->DisconnectSensorIfNotUsed(ble_Address);
        manager->SetBusy(false);
    }
}

// Stores the state first because ShowConnection, called last, derives the button from it. It
// touches neither roles nor the busy flag; callers handle those.
void SensorMenuItem::SetState(State newState) {
    state = newState;
    switch (newState) {
        case State::disconnected:
            // troubleText is not cleared here, so a message about a failed attempt stays readable
            // until the next connecting or connected state.
            connectionStatus = "DISCONNECTED";
            ShowNode("ScanWheel", false);
            SetSelected(false);
            break;
        case State::disconnecting:
            connectionStatus = "DISCONNECTING";
            ShowNode("ScanWheel", true);
            break;
        case State::connecting:
            connectionStatus = "CONNECTING";
            troubleText.clear();
            ShowText("Trouble", "");
            ShowNode("ScanWheel", true);
            break;
        case State::connected:
            connectionStatus = "CONNECTED";
            DiscoveryManager::UpdateDiscoveryItem(DiscoveryManager::kSensor, true);
            troubleText.clear();
            ShowText("Trouble", "");
            ShowNode("ScanWheel", false);
            SetSelected(true);
            break;
        case State::connectedAsOther:
            // Same text as connected, but the selection is left as it was and no discovery item is
            // updated.
            connectionStatus = "CONNECTED";
            ShowNode("ScanWheel", false);
            break;
    }
    ShowConnection();
}

void SensorMenuItem::Subscribe() {
    auto* manager = SensorManager::instance;
    if (!manager || !sensor) return;
    const std::string svc = sensor->ServiceUUID();
    const std::string lowerName = AsciiLower(ble_Name);
    // The notification request goes out before the roles are claimed; its callbacks do the rest of
    // the connect.
    Subscribe(ble_Address);
    if (IsTrainerService(svc)) {
        const auto is = [&](const char* service) { return UuidMatch(svc, service); };
        Log::Info(is(SensorManager::Tacx_UUID)               ? "subscribing to tacx"
                  : is(SensorManager::Elite_UUID)            ? "subscribing to elite"
                  : is(SensorManager::kurtsmartControl_UUID) ? "subscribing to kurt smart control"
                                                             : "subscribing to ftms");
        manager->SetTrainerSource(this);
        manager->SetCadenceSource(this);
        manager->Remember(SensorManager::kPrefTrainer, ble_Address);
        // The service is remembered next to the address in this branch alone; the others store
        // just the address.
        manager->Remember(SensorManager::kPrefTrainerType, svc);
    } else if (UuidMatch(svc, SensorManager::genericPower_UUID())) {
        // The same three fragments appear in the driver table and in Disconnect. All three places
        // must agree, or a row could get a trainer driver without the trainer role, or keep a key
        // after the user disconnects it.
        if (Contains(lowerName, "kickr") || Contains(lowerName, "hammer") ||
            Contains(lowerName, "magnus")) {
            Log::Info("subscribing to wahoo trainer");
            manager->SetTrainerSource(this);
        } else {
            Log::Info("subscribing to generic power");
            manager->SetPowerSource(this);
        }
        manager->SetCadenceSource(this);
        manager->Remember(SensorManager::kPrefPower, ble_Address);
    } else if (UuidMatch(svc, SensorManager::kurtInRide_UUID)) {
        Log::Info("subscribing to inride");
        manager->SetPowerSource(this);
        manager->SetCadenceSource(this);
        manager->Remember(SensorManager::kPrefPower, ble_Address);
    } else if (UuidMatch(svc, SensorManager::genericHR_UUID())) {
        Log::Info("subscribing to hr ");
        // The one branch that leaves the cadence source untouched.
        manager->SetHRSource(this);
        manager->Remember(SensorManager::kPrefHr, ble_Address);
    } else if (UuidMatch(svc, SensorManager::genericCadence_UUID())) {
        Log::Info("subscribing to cadence sensor");
        manager->SetCadenceSource(this);
        manager->Remember(SensorManager::kPrefCadence, ble_Address);
    }
}

std::string SensorMenuItem::NotifyService(const ISensor& driver) {
    const std::string svc = driver.ServiceUUID();
    // The Elite and CycleOps trainers notify their power under the cycling power service.
    if (UuidMatch(svc, SensorManager::Elite_UUID) || UuidMatch(svc, SensorManager::CycleOps_UUID))
        return SensorManager::genericPower_UUID();
    return svc;
}

void SensorMenuItem::Subscribe(const std::string& adress) {
    // A row cancelled before this point must not subscribe, as its callbacks would have no attempt
    // to finish.
    if (state == State::disconnected || state == State::disconnecting || !sensor) return;
    Log::Info("Subscribing to read characteristic");
    const std::string svc = NotifyService(*sensor);
    Ref<SensorMenuItem> self(this);
    BluetoothLEHardwareInterface::SubscribeCharacteristicWithDeviceAddress(
        adress, svc, sensor->SubscribeCharacteristic(),
        [self](const std::string&, const std::string&) {
            SensorMenuItem* row = self.Get();
            if (!row || !row->sensor) return;
            auto& s = *row->sensor;
            if (!s.readReady()) {
                Log::Info("Subscribed to read characteristic");
                s.readReady(true);
            }
            auto* manager = SensorManager::instance;
            // A driver without a second subscription is complete here. The state test keeps a late
            // callback from reviving a row that was cancelled meanwhile. With SubscribeToWrite the
            // row stays in connecting until the callback in SubScribeToIndicate.
            if (row->state == State::connecting && !s.SubscribeToWrite()) {
                row->SetState(State::connected);
                if (manager) manager->SetDeviceWithSameIdAsConnected(row, row->ble_Address);
                s.writeReady(true);
                if (manager) manager->SetBusy(false);
            }
            if (!row->subscribedToIndicate && s.SubscribeToWrite() && s.WriteCharacteristic()) {
                // Set before the delayed call, so a repeated callback cannot schedule it twice.
                // The row is looked up again when the delay ends, as it may be gone by then.
                row->subscribedToIndicate = true;
                row->Invoke("SubScribeToIndicate", 1.0, [self] {
                    if (SensorMenuItem* r = self.Get()) r->SubScribeToIndicate();
                });
            }
        },
        [self](const std::string&, const std::string&, SensorBytes bytes) {
            if (SensorMenuItem* row = self.Get()) row->OnValue(bytes);
        });
}

void SensorMenuItem::OnValue(SensorBytes bytes) {
    if (!sensor) return;
    SensorManager::ReadSafely(*sensor, bytes);
    std::string hex;
    // Room for two hex digits, the space and the terminator. Values are not zero-padded: bytes
    // 0xA4 0x09 show as "A4 9 ".
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%X ", b);
        hex += buf;
    }
    dataText = hex;
    ShowText("Data", dataText);
}

void SensorMenuItem::SubScribeToIndicate() {
    // Checked again because this runs after a delay in which the row may have been cancelled.
    if (state == State::disconnected || state == State::disconnecting || !sensor) return;
    const auto write = sensor->WriteCharacteristic();
    if (!write) return;
    Log::Info("Subscribing to write characteristic");
    Ref<SensorMenuItem> self(this);
    BluetoothLEHardwareInterface::SubscribeCharacteristicWithDeviceAddress(
        sensor->address(), sensor->ServiceUUID(), *write,
        [self](const std::string&, const std::string&) {
            SensorMenuItem* row = self.Get();
            if (!row || !row->sensor || row->sensor->writeReady()) return;
            Log::Info("Subscribed to write characteristic");
            row->sensor->writeReady(true);
            // The driver is marked ready for writing in any state, but only a row still connecting
            // becomes connected and releases the busy flag.
            if (row->state != State::connecting) return;
            row->SetState(State::connected);
            if (auto* manager = SensorManager::instance) {
                manager->SetDeviceWithSameIdAsConnected(row, row->ble_Address);
                manager->SetBusy(false);
            }
        },
        [self](const std::string&, const std::string&, SensorBytes bytes) {
            SensorMenuItem* row = self.Get();
            // These bytes go to the driver alone; dataText keeps showing the last value from
            // OnValue.
            if (row && row->sensor) SensorManager::IndicateSafely(*row->sensor, bytes);
        });
}

}  // namespace nolvi
