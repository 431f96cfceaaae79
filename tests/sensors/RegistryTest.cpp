#include <gtest/gtest.h>

#include "RegistryFixture.h"
#include "app/PageManager.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"
#include "sensors/FakePower.h"
#include "sensors/GenericHR.h"
#include "sensors/GenericPower.h"
#include "sensors/GenericSpeedCad.h"
#include "sensors/WahooTrainer.h"

namespace nolvi::testing {
namespace {

constexpr const char* kStrap = "AA:00:00:00:00:01";
constexpr const char* kMeter = "AA:00:00:00:00:02";
constexpr const char* kTrainer = "AA:00:00:00:00:03";

// The driver choice by (service, advertised name): more specific names win, and protocols
// without a driver in this build get none.
TEST(DriverChoiceTest, ServiceAndNamePickDriverAndTypeLabel) {
    struct Case {
        std::string service, name, typeLabel;
        const char* driver;  // nullptr: none yet
    };
    const std::vector<Case> cases = {
        {Full("1818"), "Assioma Duo", "Power meter", "Generic Power"},
        {Full("1818"), "KICKR CORE 1234", "Wahoo", "Wahoo trainer"},
        {Full("1818"), "KICKR BIKE 1234", "Wahoo", "Wahoo trainer"},
        {Full("1818"), "Saris H3 hammer", "Saris", "Wahoo trainer"},
        {Full("1818"), "MAGNUS 9", "Saris", "Wahoo trainer"},
        {Full("1818"), "SARIS 0777", "Power meter", "Generic Power"},
        {LowerText(Full("180D")), "HRM", "HR", "Generic Heart Rate"},
        {Full("1816"), "Cad", "Cadence", "Generic Cadence"},
        {Full("1826"), "Any FTMS", "FTMS", "FTMS"},
        {SensorManager::Tacx_UUID, "NOZA S", "Xplova Trainer", "Tacx trainer"},
        {SensorManager::Tacx_UUID, "Flux", "TacxTrainer", "Tacx trainer"},
        {SensorManager::Elite_UUID, "Direto", "EliteTrainer", "Elite Trainer"},
        {SensorManager::kurtsmartControl_UUID, "SMART CONTROL 1", "Kinetic", "SMART CONTROL"},
        {SensorManager::kurtInRide_UUID, "inRide", "Kinetic inRide", "Kinitec inRide"},
        {"0000ABCD-0000-1000-8000-00805F9B34FB", "Odd", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service + " " + c.name);
        const auto choice = SensorMenuItem::ChooseDriver(c.service, c.name);
        EXPECT_EQ(choice.typeLabel, c.typeLabel);
        if (c.driver) {
            ASSERT_TRUE(choice.make);
            const auto driver = choice.make();
            EXPECT_EQ(driver->name(), c.driver);
            // Only the bike reads buttons and gears.
            if (const auto* wahoo = dynamic_cast<const WahooTrainer*>(driver.get())) {
                EXPECT_EQ(wahoo->isKickrBike, c.name.find("BIKE") != std::string::npos);
            }
        } else {
            EXPECT_FALSE(choice.make);
        }
    }
}

class RegistryTest : public RegistryFixture {};

TEST_F(RegistryTest, ScanHitsBecomeRowsInTheirListsOnePerDeviceAndService) {
    radio.Add(FakeRadio::Strap(kStrap));
    auto combo = FakeRadio::PowerMeter(kMeter, "QD");
    radio.Add(combo);
    radio.Add({kTrainer, "Smart Flux", {"tacx"}, {}});
    radio.Add({"AA:00:00:00:00:09", "Odd", {"blender"}, {}});
    Scan();
    Hit(kMeter, "QD", "hr");

    const auto rows = sm().Rows();
    ASSERT_EQ(rows.size(), 4u);  // strap, the combo device's two services, the trainer
    SensorMenuItem* strap = Row(kStrap, Full("180D"));
    SensorMenuItem* meter = Row(kMeter, Full("1818"));
    SensorMenuItem* comboHr = Row(kMeter, Full("180D"));
    ASSERT_TRUE(strap && meter && comboHr);
    EXPECT_EQ(strap->GetNode().Parent()->Name(), "HrList");
    EXPECT_EQ(meter->GetNode().Parent()->Name(), "PowerList");
    EXPECT_EQ(comboHr->GetNode().Parent()->Name(), "HrList");
    EXPECT_EQ(meter->ble_Name, "ELITE QD");
    // A phone row shows the phone's Bluetooth logos only.
    for (const char* logo : {"MobileLogo", "BleLogo"}) EXPECT_TRUE(Shows(meter, logo)) << logo;
    for (const char* logo : {"ScreenLogo", "AntLogo", "DirconLogo", "FakeLogo"})
        EXPECT_FALSE(Shows(meter, logo)) << logo;
    EXPECT_EQ(meter->typeLabel, "Power meter");
    EXPECT_EQ(meter->state, State::disconnected);
    EXPECT_EQ(h.TextOf(meter->GetNode().Path() + "/Status"), "NOT CONNECTED");
    EXPECT_EQ(h.TextOf(meter->GetNode().Path() + "/Type"), "Power meter");
    EXPECT_EQ(Row(kTrainer, SensorManager::Tacx_UUID)->typeLabel, "TacxTrainer");
    EXPECT_TRUE(h.Logged("null service , cancel item creation"));

    // A new scan sees the same devices again: no second row.
    Scan();
    EXPECT_EQ(sm().Rows().size(), 4u);
}

// The page's first screen is the ride: the lists lie below it, a swipe up brings them on screen
// (every row of a long list with them), and a row's button connects it.
TEST_F(RegistryTest, TheSensorListsLieBelowTheRideAndTheirRowsConnectFromTheirButtons) {
    const std::vector<std::string> meters = {"AA:00:00:00:01:01", "AA:00:00:00:01:02",
                                             "AA:00:00:00:01:03", "AA:00:00:00:01:04"};
    for (const auto& address : meters) radio.Add(FakeRadio::PowerMeter(address));
    OpenRidingPage();
    ASSERT_TRUE(h.IsShown("MobileAPP/Pages/10-0/Content/Sensors"));
    Scan();
    sm().ShowPowerMetersinList();
    h.StepFrames(3);
    const auto top = [](const NodeRef& ref) { return ref.lock()->WorldRect().y; };
    EXPECT_GE(top(sm().powerListContent), Engine::kCanvasHeight) << "below the first screen";
    EXPECT_LT(top(PageManager::instance->CatXRiding->powerLabel.Get()->GetNode().Weak()),
              Engine::kCanvasHeight / 2);

    // A swipe up on the ride's figures moves the whole page.
    h.Drag("MobileAPP/Pages/10-0/Content/Ride/LiveValues/Power", {0, -1600});
    h.StepFrames(3);
    SensorMenuItem* last = Row(meters.back(), Full("1818"));
    ASSERT_NE(last, nullptr);
    const Rect shown = last->GetNode().WorldRect();
    EXPECT_GE(shown.y, theme::kTopBarHeight);
    EXPECT_LE(shown.y + shown.h, Engine::kCanvasHeight) << "the last row is on screen";

    h.platform().ble().ClearCalls();
    h.Press(Child(last, "ConnectButton"));
    h.Advance(3);
    EXPECT_EQ(last->state, State::connected);
    const auto connects = h.platform().ble().CallsTo("androidBluetoothConnectToPeripheral");
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].args[0], meters.back());
}

// A sensor found while the lists are shown pushes the lists below it down: by the end of its
// frame the lists are stacked again and every row is where a tap finds it (the walk and a quick
// rider tap at once).
TEST_F(RegistryTest, ARowFoundIsInPlaceForATapByTheEndOfItsFrame) {
    radio.Add(FakeRadio::Strap(kStrap));
    OpenRidingPage();
    Scan();
    h.StepFrames(3);
    Hit(kMeter, "Assioma", "power");
    h.StepFrames(1);
    Node* panel = h.Find("MobileAPP/Pages/10-0/Content/Sensors");
    ASSERT_NE(panel, nullptr);
    float bottom = 0;
    for (const auto& child : panel->Children()) {
        if (!child->ActiveSelf()) continue;
        const Rect r = child->WorldRect();
        EXPECT_GE(r.y, bottom) << child->Name() << " overlaps what lies above it";
        bottom = r.y + r.h;
    }
    Vec2 at;
    EXPECT_EQ(h.CheckTap(&Row(kMeter, Full("1818"))->GetNode(), "meter", at), "");
    EXPECT_EQ(h.CheckTap(&Row(kStrap, Full("180D"))->GetNode(), "strap", at), "");
}

// The row shows its link in the state's own style, and its button says what a tap does: connect
// a listed sensor, disconnect a connected one, nothing (disabled) while it is busy.
TEST_F(RegistryTest, ARowsButtonConnectsOrDisconnectsAndItsStatusShowsTheLink) {
    radio.Add(FakeRadio::Strap(kStrap));
    OpenRidingPage();
    Scan();
    SensorMenuItem* strap = Row(kStrap, Full("180D"));
    ASSERT_NE(strap, nullptr);
    Node* button = Child(strap, "ConnectButton");
    ASSERT_NE(button, nullptr);
    const auto expect = [&](const char* status, const theme::TextStyle& statusStyle,
                            const char* label, bool usable) {
        const Text* text = Child(strap, "Status")->GetComponent<Text>();
        EXPECT_EQ(text->text, status);
        EXPECT_EQ(text->color, statusStyle.color) << status;
        EXPECT_EQ(text->bold, statusStyle.bold) << status;
        Node* node = button;
        EXPECT_EQ(node->GetComponentInChildren<Text>()->text, label) << status;
        EXPECT_EQ(node->GetComponent<Button>()->interactable, usable) << status;
        const theme::ButtonStyle& style = usable ? theme::kRowButton : theme::kRowButtonDisabled;
        EXPECT_EQ(node->GetComponent<Image>()->color, style.fill) << status;
        EXPECT_EQ(node->GetComponentInChildren<Text>()->color, style.label.color) << status;
        EXPECT_EQ(node->GetComponentInChildren<Text>()->bold, style.label.bold) << status;
        EXPECT_GE(node->WorldRect().h, theme::kTouchMin);
    };
    expect("NOT CONNECTED", theme::kNotConnectedText, "CONNECT", true);
    EXPECT_NE(theme::kConnectedText.color, theme::kNotConnectedText.color);

    h.platform().ble().ClearCalls();
    h.Press(button);
    h.Advance(0.5);
    EXPECT_EQ(strap->state, State::connecting);
    expect("CONNECTING", theme::kNotConnectedText, "CONNECT", false);
    h.Advance(2);
    ASSERT_EQ(strap->state, State::connected);
    expect("CONNECTED", theme::kConnectedText, "DISCONNECT", true);
    EXPECT_EQ(h.platform().ble().CountCalls("androidBluetoothConnectToPeripheral"), 1);

    h.Press(button);
    h.StepFrames(2);
    expect("DISCONNECTING", theme::kNotConnectedText, "DISCONNECT", false);
    h.Advance(3);
    EXPECT_EQ(strap->state, State::disconnected);
    expect("DISCONNECTED", theme::kNotConnectedText, "CONNECT", true);
    const auto drops = h.platform().ble().CallsTo("androidBluetoothDisconnectPeripheral");
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].args[0], kStrap);
    EXPECT_EQ(Pref("prefhr"), "<none>") << "a rider's disconnect forgets the strap";
}

// Every list's scan button scans all the services; only the panel's opening scan stops by
// itself (after an hour).
TEST_F(RegistryTest, EveryScanOperationScansAllServices) {
    using Op = void (SensorManager::*)();
    const std::vector<std::pair<const char*, Op>> ops = {
        {"power and trainers", &SensorManager::ScanforPowerAndTrainers},
        {"power meters", &SensorManager::ScanForPowerMeters},
        {"trainers", &SensorManager::ScanForTrainers},
        {"heart rate", &SensorManager::ScanForHR},
        {"cadence", &SensorManager::ScanForCadence},
        {"the panel", &SensorManager::ScanAndConnect},
    };
    for (const auto& [what, op] : ops) {
        SCOPED_TRACE(what);
        h.platform().ble().ClearCalls();
        (sm().*op)();
        h.Advance(1);
        const auto scans =
            h.platform().ble().CallsTo("androidBluetoothScanForPeripheralsWithServices");
        ASSERT_EQ(scans.size(), 1u);
        EXPECT_EQ(std::count(scans[0].args[0].begin(), scans[0].args[0].end(), '|'), 7);
        EXPECT_TRUE(sm().scanning);
        EXPECT_EQ(sm().IsInvoking("StopScan"), op == &SensorManager::ScanAndConnect);
    }
}

TEST_F(RegistryTest, RememberedRolesReconnectOnTheNextHitUntilTheUserDisconnects) {
    h.platform().settings().SetString("prefhr", kStrap);
    radio.Add(FakeRadio::Strap(kStrap));
    radio.Add(FakeRadio::PowerMeter(kMeter));
    Scan();
    h.Advance(3);
    SensorMenuItem* strap = Row(kStrap, Full("180D"));
    ASSERT_TRUE(strap);
    EXPECT_EQ(strap->state, State::connected);
    EXPECT_EQ(sm().hrSource.Get(), strap);
    EXPECT_EQ(Row(kMeter, Full("1818"))->state, State::disconnected);
    // Connected while the riding page is not shown: its button says so when it opens.
    EXPECT_EQ(Child(strap, "ConnectButton")->GetComponentInChildren<Text>(true)->text,
              "DISCONNECT");

    // The silence rule's disconnect keeps the key: the next hit connects again.
    strap->Disconnect(true);
    h.Advance(3);
    EXPECT_EQ(strap->state, State::disconnected);
    EXPECT_EQ(Pref("prefhr"), kStrap);
    Scan();
    h.Advance(3);
    EXPECT_EQ(strap->state, State::connected);

    // A tap on the connected row forgets it; the registry is free at once.
    strap->TouchConnect();
    h.StepFrames(1);
    EXPECT_EQ(strap->state, State::disconnecting);
    EXPECT_FALSE(sm().busy);
    h.Advance(3);
    EXPECT_EQ(strap->state, State::disconnected);
    EXPECT_EQ(Pref("prefhr"), "<none>");
    EXPECT_EQ(sm().hrSource.Get(), nullptr);
    Scan();
    h.Advance(3);
    EXPECT_EQ(strap->state, State::disconnected);
}

// A second sensor of a role takes it over: the first one is disconnected and forgotten.
TEST_F(RegistryTest, ANewSensorOfARoleReplacesAndForgetsTheOldOne) {
    struct Case {
        const char* tag;
        const char* service;
        const char* key;
        Ref<SensorMenuItem> SensorManager::*source;
        std::string first, second;
    };
    const std::vector<Case> cases = {
        {"power", "1818", "prefpm", &SensorManager::powerSource, "AA:00:00:00:02:01",
         "AA:00:00:00:02:02"},
        {"cadence", "1816", "prefcad", &SensorManager::cadenceSource, "AA:00:00:00:02:03",
         "AA:00:00:00:02:04"},
        {"hr", "180D", "prefhr", &SensorManager::hrSource, "AA:00:00:00:02:05",
         "AA:00:00:00:02:06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        for (const std::string& address : {c.first, c.second})
            radio.Add(c.tag == std::string("hr") ? FakeRadio::Strap(address)
                      : c.tag == std::string("power")
                          ? FakeRadio::PowerMeter(address)
                          : FakeRadio::Device{
                                address, "Cad", {"cadence"}, {{Full("1816"), Full("2A5B")}}});
        Scan();
        SensorMenuItem* first = Row(c.first, Full(c.service));
        SensorMenuItem* second = Row(c.second, Full(c.service));
        ASSERT_TRUE(first && second);
        first->TouchConnect();
        h.Advance(3);
        ASSERT_EQ((sm().*c.source).Get(), first);
        second->TouchConnect();
        h.Advance(4);
        EXPECT_EQ((sm().*c.source).Get(), second);
        EXPECT_EQ(second->state, State::connected);
        EXPECT_EQ(first->state, State::disconnected);
        EXPECT_EQ(Pref(c.key), c.second);
    }
    // An adapter reset drops every source at once (the rows go at the end of the frame).
    sm().ResetBLE();
    EXPECT_EQ(sm().hrSource.Get(), nullptr);
    EXPECT_EQ(sm().powerSource.Get(), nullptr);
    EXPECT_EQ(sm().cadenceSource.Get(), nullptr);
}

TEST_F(RegistryTest, RoleSettersTellTheScreenAppWhatThePhoneSupplies) {
    LogIn();
    radio.Add(FakeRadio::Strap(kStrap));
    radio.Add(FakeRadio::PowerMeter(kMeter));
    Scan();
    ClearFrames();
    Row(kMeter, Full("1818"))->TouchConnect();
    h.Advance(3);
    Row(kStrap, Full("180D"))->TouchConnect();
    h.Advance(3);
    EXPECT_EQ(ScreenAppFrames(),
              (std::vector<std::string>{"set_remote_sensor:power", "set_remote_sensor:cadence",
                                        "set_remote_sensor:hr"}));
    EXPECT_EQ(Pref("prefpm"), kMeter);
    EXPECT_EQ(Pref("prefhr"), kStrap);

    ClearFrames();
    sm().SetClientSources();
    EXPECT_EQ(ScreenAppFrames(),
              (std::vector<std::string>{"set_remote_sensor:power", "set_remote_sensor:hr",
                                        "set_remote_sensor:cadence"}));

    // Tapping the connected power meter: no power, and no cadence since it supplied that too.
    ClearFrames();
    Row(kMeter, Full("1818"))->TouchConnect();
    h.Advance(3);
    EXPECT_EQ(ScreenAppFrames(), (std::vector<std::string>{"set_remote_sensor:nopower",
                                                           "set_remote_sensor:nocadence"}));
    EXPECT_EQ(sm().powerSource.Get(), nullptr);
    EXPECT_EQ(Pref("prefpm"), "<none>");
}

TEST_F(RegistryTest, ScreenAppSensorsAreListedOnceAndConnectThroughTheScreenApp) {
    LogIn();
    h.platform().settings().SetString("prefhr", "12");
    for (const CommandRequest::PayloadAntSensor& sensor :
         std::vector<CommandRequest::PayloadAntSensor>{{"Bike Speed 1", "power", 7, true},
                                                       {"bike speed 1", "power", 7, true},
                                                       {"Garmin HRM", "hr", 12, true},
                                                       {"Assioma", "power", 8, true},
                                                       {"KICKR Direct Connect", "trainer", 9, true},
                                                       {"Thing", "remote", 3, true}}) {
        MobileGateway::ServerResponses::AntSensor received;
        received.payload = sensor;
        MobileGateway::OnReceveicedAntSensor.Invoke(received);
    }
    h.Advance(0.5);

    ASSERT_EQ(sm().Rows().size(), 4u);
    SensorMenuItem* power = RowNamed("BIKE SPEED 1");
    SensorMenuItem* hr = RowNamed("GARMIN HRM");
    SensorMenuItem* meter = RowNamed("ASSIOMA");
    SensorMenuItem* direct = RowNamed("KICKR DIRECT CONNECT");
    ASSERT_TRUE(power && hr && meter && direct);
    EXPECT_EQ(power->typeLabel, "Virtual Power");
    EXPECT_EQ(meter->typeLabel, "power");
    EXPECT_EQ(direct->typeLabel, "trainer");
    EXPECT_TRUE(Shows(power, "AntLogo"));
    EXPECT_FALSE(Shows(power, "DirconLogo"));
    EXPECT_FALSE(Shows(power, "BleLogo"));
    EXPECT_TRUE(Shows(power, "ScreenLogo"));
    EXPECT_FALSE(Shows(power, "MobileLogo"));
    EXPECT_TRUE(Shows(direct, "DirconLogo"));
    EXPECT_FALSE(Shows(direct, "AntLogo"));
    // The remembered heart-rate id connected at once.
    EXPECT_EQ(hr->state, State::connected);
    EXPECT_EQ(sm().hrSource.Get(), hr);

    ClearFrames();
    power->TouchConnect();
    h.Advance(0.5);
    EXPECT_EQ(power->state, State::connected);
    EXPECT_EQ(sm().powerSource.Get(), power);
    EXPECT_EQ(sm().cadenceSource.Get(), power);
    EXPECT_EQ(Pref("prefpm"), "7");
    EXPECT_EQ(ScreenAppFrames(),
              (std::vector<std::string>{"use_screen_power_sensor:BIKE SPEED 1"}));
    EXPECT_EQ(h.platform().ble().CountCalls("androidBluetoothConnectToPeripheral"), 0);

    ClearFrames();
    power->TouchConnect();  // connected: the tap disconnects
    h.Advance(2);
    EXPECT_EQ(ScreenAppFrames(), (std::vector<std::string>{"set_remote_sensor:noscreenpower"}));
}

// Choosing the Screen App's trainer makes it every role the trainer holds and sends the Screen
// App the stored trainer intensity, as a whole percent.
TEST_F(RegistryTest, TheScreenAppsTrainerTakesItsRolesAndGetsTheStoredIntensity) {
    LogIn();
    h.platform().settings().SetFloat("trainerintensity", 59.6f);
    sm().ReceveicedAntSensor({"Neo 2T", "trainer", 21, true});
    SensorMenuItem* trainer = RowNamed("NEO 2T");
    ASSERT_TRUE(trainer);
    ClearFrames();
    trainer->TouchConnect();
    h.Advance(0.5);
    EXPECT_EQ(trainer->state, State::connected);
    EXPECT_EQ(sm().trainerSource.Get(), trainer);
    EXPECT_EQ(sm().powerSource.Get(), trainer);
    EXPECT_EQ(sm().cadenceSource.Get(), trainer);
    EXPECT_EQ(Pref("preftrainer"), "21");
    EXPECT_FALSE(sm().busy);
    EXPECT_EQ(ScreenAppFrames(), (std::vector<std::string>{"use_screen_trainer_sensor:NEO 2T",
                                                           "set_feedback_intensity:60"}));
}

// The merge after each new row: one trainer row per device, and no power row beside it; a row
// it hid stays hidden when the power meters are shown again.
TEST_F(RegistryTest, ADeviceShowsOneTrainerRowAndNoPowerRowBesideIt) {
    struct Advert {
        const char* name;
        const char* tag;
    };
    struct Case {
        const char* what;
        std::vector<Advert> hits;   // in the order the scan reports them
        std::vector<bool> visible;  // per hit's row
    };
    const std::vector<Case> cases = {
        {"two trainers, fitness machine first",
         {{"KICKR CORE", "ftms"}, {"KICKR CORE", "power"}},
         {true, false}},
        {"two trainers, power service first",
         {{"KICKR CORE", "power"}, {"KICKR CORE", "ftms"}},
         {true, false}},
        {"trainer, then its power meter", {{"Flux", "tacx"}, {"Flux", "power"}}, {true, false}},
        {"power meter, then its trainer", {{"Flux", "power"}, {"Flux", "tacx"}}, {false, true}},
        {"a power meter with heart rate", {{"Assioma", "power"}, {"Assioma", "hr"}}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm().ResetBLE();
        for (const Advert& hit : c.hits) Hit(kTrainer, hit.name, hit.tag);
        const auto rows = sm().Rows();
        ASSERT_EQ(rows.size(), c.hits.size());
        sm().ShowPowerMetersinList();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->Visible(), c.visible[i]) << rows[i]->typeLabel;
            EXPECT_EQ(rows[i]->hidden, !c.visible[i]) << rows[i]->typeLabel;
        }
    }
}

// Without a Bluetooth adapter (or with one switched off) the sensor lists say so.
TEST_F(RegistryTest, WithoutAnAdapterTheSensorListsSaySo) {
    const std::string label = "MobileAPP/Pages/10-0/Content/Sensors/Header/ScanLabel";
    // Before any scan neither the message nor the busy wheel shows.
    EXPECT_FALSE(h.Find(label)->ActiveSelf());
    EXPECT_FALSE(h.Find("MobileAPP/Pages/10-0/Content/Sensors/Header/ScanSpinner")->ActiveSelf());
    Scan();
    h.platform().ble().Post("Error~Bluetooth LE Not Enabled");
    h.Advance(1);
    EXPECT_TRUE(h.Find(label)->ActiveSelf());
    EXPECT_EQ(h.TextOf(label), "No Bluetooth adapter available");
    EXPECT_TRUE(sm().Rows().empty());

    // Another error is no missing adapter.
    Scan();
    h.platform().ble().Post("Error~scan failed");
    h.Advance(1);
    EXPECT_NE(h.TextOf(label), "No Bluetooth adapter available");
}

TEST_F(RegistryTest, TestRowsOnlyForSuperUsersIntoAnEmptyList) {
    sm().AddSuperUserSensors();
    EXPECT_TRUE(sm().Rows().empty());  // nobody logged in
    LogIn(0);
    sm().AddSuperUserSensors();
    EXPECT_TRUE(sm().Rows().empty());
    LogIn(1);
    sm().AddSuperUserSensors();
    ASSERT_EQ(sm().Rows().size(), 3u);
    sm().AddSuperUserSensors();
    EXPECT_EQ(sm().Rows().size(), 3u);

    SensorMenuItem* big = RowNamed("1000W SENSOR");
    SensorMenuItem* vp = RowNamed("150VP");
    ASSERT_TRUE(big && vp);
    EXPECT_EQ(big->typeLabel, "TEST SENSOR");
    EXPECT_TRUE(big->isFake);
    EXPECT_TRUE(Shows(big, "FakeLogo"));
    for (const char* logo : {"BleLogo", "AntLogo", "ScreenLogo"})
        EXPECT_FALSE(Shows(big, logo)) << logo;
    EXPECT_TRUE(vp->simulatedPower);
    EXPECT_EQ(dynamic_cast<IPower&>(*big->sensor).power(), 1000);
    EXPECT_EQ(dynamic_cast<IPower&>(*vp->sensor).power(), 150);
}

// A test row has no address of its own: connecting it must not wipe the remembered meter.
TEST_F(RegistryTest, TestRowConnectKeepsTheRememberedPowerMeter) {
    h.platform().settings().SetString("prefpm", kMeter);
    LogIn(1);
    sm().AddSuperUserSensors();
    SensorMenuItem* test = RowNamed("150W SENSOR");
    ASSERT_TRUE(test);
    test->TouchConnect();
    h.Advance(0.5);
    EXPECT_EQ(test->state, State::connected);
    EXPECT_EQ(sm().powerSource.Get(), test);
    EXPECT_EQ(sm().cadenceSource.Get(), test);
    EXPECT_EQ(Pref("prefpm"), kMeter);
    EXPECT_FALSE(sm().busy);
}

TEST_F(RegistryTest, WithTheTrainerListShowingANewPowerMeterStaysHidden) {
    PageManager::instance->CatXRiding->trainerActive = true;
    radio.Add(FakeRadio::PowerMeter(kMeter));
    radio.Add(FakeRadio::Strap(kStrap));
    Scan();
    ASSERT_TRUE(Row(kMeter, Full("1818")));
    EXPECT_FALSE(Row(kMeter, Full("1818"))->Visible());
    EXPECT_TRUE(Row(kStrap, Full("180D"))->Visible());
    sm().ShowPowerMetersinList();
    EXPECT_TRUE(Row(kMeter, Full("1818"))->Visible());
}

TEST_F(RegistryTest, AnAdapterThatIsOffResetsTheRegistry) {
    h.platform().settings().SetString("prefhr", kStrap);
    radio.Add(FakeRadio::Strap(kStrap));
    Scan();
    h.Advance(3);
    ASSERT_EQ(Row(kStrap, Full("180D"))->state, State::connected);
    EXPECT_TRUE(SensorManager::BLEisInit);

    h.platform().ble().Post("Error~Bluetooth LE Not Enabled");
    h.Advance(3);
    EXPECT_TRUE(sm().Rows().empty());
    EXPECT_FALSE(SensorManager::BLEisInit);
    EXPECT_EQ(Pref("prefhr"), "<none>");
    EXPECT_EQ(sm().hrSource.Get(), nullptr);
    EXPECT_TRUE(h.Logged("BLE Error: Bluetooth LE Not Enabled"));

    // Another error only tells the rider.
    h.platform().ble().Post("Error~scan failed");
    h.Advance(0.1);
    EXPECT_TRUE(h.Logged("BLE Error: scan failed"));
}

TEST_F(RegistryTest, QuittingStopsTheRelayAndDeInitialisesThePlugin) {
    Scan();  // the plug-in is initialised and its receiver exists
    h.platform().ble().ClearCalls();
    h.Restart();  // the app goes; a new one starts on the same platform
    const auto calls = h.platform().ble().calls();
    std::vector<std::string> methods;
    for (const auto& c : calls) methods.push_back(c.method);
    ASSERT_GE(methods.size(), 2u);
    EXPECT_EQ(methods[0], "NolviStopBackground");
    EXPECT_EQ(methods[1], "androidBluetoothDeInitialize");
}

}  // namespace
}  // namespace nolvi::testing
