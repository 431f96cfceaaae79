/*
 * Drives the sensor registry through fake sensors and checks what it shows, commands, drops and
 * hands over. A test makes a phone or Screen App row, puts a recording driver on it, assigns the
 * row to a role and then moves the test platform's clock or frames, because the registry does its
 * work there and not at the assignment. Results are read back from the status label, the role
 * references, the driver's recorded commands, the stored settings and the logged Bluetooth calls.
 * A second fixture adds a rider, a road and a phone link, so that losing focus starts the
 * background relay.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "RegistryFixture.h"
#include "app/PageManager.h"
#include "link/ScreenManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ride/CatXRiding.h"
#include "sensors/CommonSensor.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/ITrainer.h"
#include "sensors/Icadence.h"
#include "sensors/RiderDataSources.h"

namespace nolvi::testing {
namespace {

constexpr const char* kMeter = "AA:00:00:00:00:02";
constexpr const char* kTrainer = "AA:00:00:00:00:03";
constexpr const char* kCad = "AA:00:00:00:00:04";
constexpr const char* kStrap = "AA:00:00:00:00:05";

// A driver of every role whose values the test sets and whose trainer commands it records.
class TestDriver : public SensorBase<IPower, Icadence, IHr, ITrainer> {
public:
    explicit TestDriver(SensorType type = SensorType::power) : type_(type) {}
    std::string name() const override { return "Test driver"; }
    SensorType sensorType() const override { return type_; }
    std::string ServiceUUID() const override { return Full("1818"); }
    std::string SubscribeCharacteristic() const override { return subscribe; }
    std::optional<std::string> WriteCharacteristic() const override { return write; }
    // The packet handlers are empty, so no bytes can change the readings. A test writes the value
    // fields below directly, and the getters return them on the next frame.
    void Read(SensorBytes) override {}
    void Indicate(SensorBytes) override {}
    void Write(SensorBytes) override {}
    void Reset() override {}
    int power() const override { return watts; }
    int cadence() const override { return rpm; }
    bool cadenceIsInvalid() const override { return invalidCadence; }
    int hr() const override { return bpm; }
    // Both command setters append to one list, so a test can check the kind, the value and the
    // number of commands in the order they were given.
    void SetTrainerSlope(float s) override { commands.push_back({'S', s}); }
    void SetTargetPower(int p) override { commands.push_back({'P', static_cast<float>(p)}); }

    int watts = 0, rpm = 0, bpm = 0;
    bool invalidCadence = false;
    // The hand-over tests read this text back as the characteristic argument of the relay call,
    // and give drivers different values to tell the arguments apart.
    std::string subscribe = Full("2A63");
    // Empty unless a test sets it. The hand-over tests set it on a trainer, and the relay call
    // then names that trainer's kind of control.
    std::optional<std::string> write;
    struct Command {
        char kind;  // 'S' slope, 'P' target power
        float value;
    };
    std::vector<Command> commands;

private:
    SensorType type_;
};

class SourcesTest : public RegistryFixture {
protected:
    // The slope source is one callback shared by the whole process. Clearing it before and after
    // each test keeps a lambda from one test out of the next, which would otherwise start with a
    // slope.
    void SetUp() override { MyRiderSlopeSource() = nullptr; }
    void TearDown() override { MyRiderSlopeSource() = nullptr; }

    // A connected phone row of the list `tag` picks, driven by a test driver.
    std::shared_ptr<TestDriver> PhoneRow(const std::string& address, const std::string& tag,
                                         SensorMenuItem** out,
                                         SensorType type = SensorType::power) {
        // The row is made by a simulated scan hit and then looked up by address, so two rows in
        // one test need different addresses.
        Hit(address, "Probe", tag);
        SensorMenuItem* row = nullptr;
        for (SensorMenuItem* r : sm().Rows())
            if (r->ble_Address == address) row = r;
        EXPECT_TRUE(row);
        auto driver = std::make_shared<TestDriver>(type);
        driver->address(address);
        // The silence wait starts now. Without this a phone row could count as silent from the
        // beginning and be dropped before the test gets to its point.
        driver->ResetTimeOuT();
        row->sensor = driver;
        // The state is set by hand, so the test starts from a connected row without playing
        // through a connection.
        row->SetState(State::connected);
        *out = row;
        return driver;
    }
    // A connected Screen App row of that type, driven by a test driver.
    std::shared_ptr<TestDriver> ScreenRow(const std::string& name, const std::string& type, int id,
                                          SensorMenuItem** out) {
        // The row comes from a message of the Screen App and not from a Bluetooth scan, and it is
        // found by name because it has no Bluetooth address.
        sm().ReceveicedAntSensor({name, type, id, true});
        SensorMenuItem* row = RowNamed(name);
        EXPECT_TRUE(row);
        // A type other than "trainer" or "hr" gets a power driver, as "power" does in these tests.
        auto driver = std::make_shared<TestDriver>(
            type == "trainer" ? SensorType::trainer
                              : (type == "hr" ? SensorType::hr : SensorType::power));
        // The sensor's number in decimal becomes the driver's address, so id 21 gives "21". The
        // hand-over tests check that such a number is not passed on as a Bluetooth address.
        driver->address(std::to_string(id));
        row->sensor = driver;
        row->SetState(State::connected);
        *out = row;
        return driver;
    }

    std::string Status() { return sm().statusLabel.lock()->GetComponent<Text>()->text; }
    CatXRiding& Riding() { return *PageManager::instance->CatXRiding.Get(); }
    void Focus(bool focused) {
        h.platform().device().SetFocus(focused);
        // The registry notices a focus change during a frame, so one frame must run before its
        // effects can be checked.
        h.StepFrames(1);
    }
    int Scans() {
        // This is a running total. A test that wants to know whether a new scan began must take
        // the count before and compare it afterwards.
        return h.platform().ble().CountCalls("androidBluetoothScanForPeripheralsWithServices");
    }
};

TEST_F(SourcesTest, StatusTextFollowsTheSourcesAndKeepsTheLastGoodCadence) {
    SensorMenuItem *meterRow, *strapRow, *cadRow;
    auto meter = PhoneRow(kMeter, "power", &meterRow);
    auto strap = PhoneRow(kStrap, "hr", &strapRow, SensorType::hr);
    meter->watts = 215;
    meter->rpm = 88;
    strap->bpm = 142;
    // The role is assigned directly, so none of a setter's side effects take part. The label and
    // the registry's values follow on the next frame.
    sm().powerSource = meterRow;
    sm().hrSource = strapRow;
    h.StepFrames(1);
    EXPECT_EQ(Status(), "215W 88rpm 142bpm ");
    EXPECT_EQ(sm().cadence, 88);

    // A power meter that stops reporting cadence keeps the last good one; the text shows raw.
    meter->invalidCadence = true;
    // 255 arrives together with the invalid flag. The label prints the 255, while the registry's
    // cadence stays at 88 because the flagged reading is not taken over.
    meter->rpm = 255;
    h.StepFrames(1);
    EXPECT_EQ(Status(), "215W 255rpm 142bpm ");
    EXPECT_EQ(sm().cadence, 88);

    // A cadence source of its own takes over the cadence; the power meter's is no longer shown.
    auto cad = PhoneRow(kCad, "cadence", &cadRow, SensorType::cadence);
    cad->rpm = 91;
    sm().cadenceSource = cadRow;
    // Scanning puts its own line in front of the values. The cadence now stands after the heart
    // rate, since it comes from the separate source and no longer from the power meter.
    sm().scanning = true;
    h.StepFrames(1);
    EXPECT_EQ(Status(), "scanning...\n215W 142bpm 91rpm ");
    sm().StopScan();
    h.StepFrames(1);
    EXPECT_EQ(Status(), "215W 142bpm 91rpm ");
    EXPECT_EQ(sm().cadence, 91);
    EXPECT_EQ(sm().power, 215);
    EXPECT_EQ(sm().hr, 142);
}

TEST_F(SourcesTest, TrainerStandsInForAMissingPowerMeter) {
    SensorMenuItem* trainerRow;
    auto trainer = PhoneRow(kTrainer, "power", &trainerRow, SensorType::trainer);
    trainer->watts = 180;
    trainer->rpm = 75;
    // No power source is set here, so both the 180 W and the 75 rpm in the label can come only
    // from the trainer.
    sm().trainerSource = trainerRow;
    h.StepFrames(1);
    EXPECT_EQ(Status(), "180W 75rpm ");
}

// The power meter goes while a trainer is connected: the trainer takes over the cadence unless a
// cadence sensor still supplies it, and the road server gets one zero power.
TEST_F(SourcesTest, TheTrainerTakesOverTheCadenceWhenThePowerMeterGoes) {
    for (const bool cadenceSensorStays : {false, true}) {
        SCOPED_TRACE(cadenceSensorStays ? "with a cadence sensor" : "without a cadence sensor");
        // Both passes share one registry and use the same addresses, so the rows of the first pass
        // must go before the second one builds its own.
        sm().ResetBLE();
        SensorMenuItem *trainerRow, *meterRow, *cadRow;
        PhoneRow(kTrainer, "ftms", &trainerRow, SensorType::trainer);
        PhoneRow(kMeter, "power", &meterRow);
        PhoneRow(kCad, "cadence", &cadRow, SensorType::cadence);
        // The order matters, as each later call for a role replaces the earlier one. The cadence
        // goes from the trainer to the power meter and then to the cadence sensor, which leaves
        // three rows in three roles.
        sm().SetTrainerSource(trainerRow);
        sm().SetCadenceSource(trainerRow);
        sm().SetPowerSource(meterRow);
        sm().SetCadenceSource(meterRow);
        sm().SetCadenceSource(cadRow);
        if (!cadenceSensorStays) {
            cadRow->Disconnect(true);
            // The two seconds let the disconnect run to its end. The cadence role is then empty
            // even though trainer and power meter are still connected, so the later hand-over to
            // the trainer is caused by the power meter's going.
            h.Advance(2);
            ASSERT_EQ(sm().cadenceSource.Get(), nullptr);
        }
        // The log is emptied here so that the count of zero powers covers just the loss of the
        // power meter.
        h.ClearLogs();
        meterRow->Disconnect(true);
        h.Advance(2);
        EXPECT_EQ(sm().powerSource.Get(), nullptr);
        EXPECT_EQ(sm().trainerSource.Get(), trainerRow);
        EXPECT_EQ(sm().cadenceSource.Get(), cadenceSensorStays ? cadRow : trainerRow);
        EXPECT_EQ(h.CountLogged("zero power"), 1);
    }
}

TEST_F(SourcesTest, SlopeComesFromTheUsersRiderOnlyInRidingMode) {
    // The source gives a fraction and the registry holds percent, so 0.045 becomes 4.5. With
    // riding mode off the value is ignored and the slope stays 0.
    MyRiderSlopeSource() = [] { return std::optional<double>(0.045); };
    h.StepFrames(1);
    EXPECT_EQ(sm().slope, 0);
    EXPECT_EQ(Status(), "");

    Riding().ridingModeEnabled = true;
    h.StepFrames(1);
    EXPECT_DOUBLE_EQ(sm().slope, 4.5);
    EXPECT_EQ(Status(), " slope: 4.50000% ");

    // No rider data yet: flat.
    MyRiderSlopeSource() = [] { return std::optional<double>(); };
    h.StepFrames(1);
    EXPECT_EQ(sm().slope, 0);
}

// Each role's phone sensor that falls silent for more than 10 s is dropped without forgetting
// it and a scan starts; a Screen App sensor in the same role is never dropped.
TEST_F(SourcesTest, SilenceRulePerRole) {
    struct Case {
        const char* role;
        const char* tag;
        SensorType type;
        const char* prefKey;
        // A pointer to member lets the one loop body set and read a different role for each case.
        Ref<SensorMenuItem> SensorManager::*source;
    };
    const std::vector<Case> cases = {
        {"power", "power", SensorType::power, SensorManager::kPrefPower,
         &SensorManager::powerSource},
        {"cadence", "cadence", SensorType::cadence, SensorManager::kPrefCadence,
         &SensorManager::cadenceSource},
        {"hr", "hr", SensorType::hr, SensorManager::kPrefHr, &SensorManager::hrSource},
        {"trainer", "power", SensorType::trainer, SensorManager::kPrefTrainer,
         &SensorManager::trainerSource},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        // The counter gives the addresses ending in 01 to 04, so a row left over from an earlier
        // case is not found again by PhoneRow.
        const std::string address = "BB:00:00:00:00:0" + std::to_string(++n);
        SensorMenuItem* row;
        auto driver = PhoneRow(address, c.tag, &row, c.type);
        sm().*c.source = row;
        // The role was assigned directly, so the remembered address is stored by hand. It is what
        // must survive the drop.
        h.platform().settings().SetString(c.prefKey, address);
        const int scans = Scans();

        // Together with the next step this brackets the 10 s limit: at 9.9 s the row is still
        // connected, at 10.1 s it has been let go.
        h.Advance(9.9);
        EXPECT_EQ(row->state, State::connected);
        h.Advance(0.2);
        EXPECT_NE(row->state, State::connected);
        EXPECT_FALSE(driver->timedOut());  // the wait starts again
        // The row leaves the connected state at once but needs a little longer to reach
        // disconnected, so the final state, the new scan and the emptied role are checked after
        // this wait.
        h.Advance(2);
        EXPECT_EQ(row->state, State::disconnected);
        EXPECT_EQ(Pref(c.prefKey), address);
        EXPECT_GT(Scans(), scans);
        EXPECT_FALSE(sm().*c.source);
    }

    SensorMenuItem* screenHr;
    ScreenRow("SCREEN STRAP", "hr", 12, &screenHr);
    sm().hrSource = screenHr;
    // Three times the phone limit without any data, and the Screen App row keeps both its state
    // and its role.
    h.Advance(30);
    EXPECT_EQ(screenHr->state, State::connected);
    EXPECT_EQ(sm().hrSource.Get(), screenHr);
}

// The trainer command once a second: the ERG target, or the slope scaled by the intensity
// with descents halved.
TEST_F(SourcesTest, TrainerCommandEverySecond) {
    // With ERG on and a target of 0 or more, the target is sent as it is, and slope and intensity
    // have no part. Otherwise a climb of 0.06 at intensity 50 gives 6 * 0.5 = 3, and a descent of
    // -0.06 gives -6 * 0.5 * 0.5 = -1.5. A target of -1 stands for no target, so the slope is sent
    // even with ERG on.
    struct Case {
        bool erg;
        int target;
        double slopeFraction;
        float intensity;
        char kind;
        float value;
    };
    const std::vector<Case> cases = {
        {true, 200, 0.06, 100, 'P', 200},
        {true, 200, -0.03, 50, 'P', 200},
        {false, 200, 0.06, 50, 'S', 3},
        {false, 200, -0.06, 50, 'S', -1.5},
        {true, -1, 0.06, 50, 'S', 3},
        {true, -1, -0.06, 100, 'S', -3},
        {false, -1, -0.0995, 100, 'S', -4.975f},
        {false, -1, 0.08, 0, 'S', 0},
    };
    Riding().ridingModeEnabled = true;
    SensorMenuItem* row;
    auto trainer = PhoneRow(kTrainer, "power", &row, SensorType::trainer);
    sm().SetTrainerSource(row);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.erg) + " " + std::to_string(c.target) + " " +
                     std::to_string(c.slopeFraction) + " " + std::to_string(c.intensity));
        sm().useErgModeForWorkout = c.erg;
        sm().targetPower = c.target;
        SensorManager::feedbackIntensity = c.intensity;
        const double s = c.slopeFraction;
        // The fraction is captured by value, so the callback does not depend on the loop's
        // variables.
        MyRiderSlopeSource() = [s] { return std::optional<double>(s); };
        // One case takes 3.05 s, and the eight together pass the 10 s silence limit. Without a
        // restart per case the trainer would be dropped midway.
        trainer->ResetTimeOuT();     // the trainer keeps talking
        sm().SetTrainerSource(row);  // first run 1 s later
        trainer->commands.clear();
        // Nothing may go out before the first second is over. The next step ends at 3.05 s, after
        // the runs at 1, 2 and 3 s, hence exactly three commands.
        h.Advance(0.95);
        EXPECT_TRUE(trainer->commands.empty());
        h.Advance(2.1);
        ASSERT_EQ(trainer->commands.size(), 3u);
        for (const auto& cmd : trainer->commands) {
            EXPECT_EQ(cmd.kind, c.kind);
            EXPECT_FLOAT_EQ(cmd.value, c.value);
        }
    }
    // The intensity is a static member and outlives the fixture, so the value 100 is put back for
    // the tests that follow.
    SensorManager::feedbackIntensity = 100;
}

TEST_F(SourcesTest, TrainerCommandSkippedOutOfFocusWithoutTrainerAndForScreenAppTrainers) {
    SensorMenuItem* row;
    auto trainer = PhoneRow(kTrainer, "power", &row, SensorType::trainer);
    sm().targetPower = 150;
    sm().SetTrainerSource(row);
    // Three seconds out of focus would have held three commands. After focus returns, 1.1 s bring
    // just one, so skipped commands are not made up for.
    Focus(false);
    h.Advance(3);
    EXPECT_TRUE(trainer->commands.empty());
    Focus(true);
    h.Advance(1.1);
    EXPECT_EQ(trainer->commands.size(), 1u);

    // The command keeps running without a trainer and does nothing.
    sm().trainerSource.Reset();
    trainer->commands.clear();
    h.Advance(3);
    EXPECT_TRUE(trainer->commands.empty());

    SensorMenuItem* screenRow;
    auto screenTrainer = ScreenRow("SCREEN TRAINER", "trainer", 21, &screenRow);
    sm().SetTrainerSource(screenRow);
    h.Advance(3);
    EXPECT_TRUE(screenTrainer->commands.empty());
}

// The road server's receive thread reads the trainer settings while the main thread changes
// them (a race here shows under the thread sanitizer).
TEST_F(SourcesTest, TrainerSettingsAreSafeToReadFromTheReceiveThread) {
    SensorManager* manager = &sm();
    std::atomic<bool> stop{false};
    std::atomic<long> seen{0};
    std::thread receiver([&] {
        // The loop reads the four settings without a lock while the main thread writes them, so
        // each of them has to bear concurrent access by itself.
        while (!stop) {
            const float intensity = SensorManager::feedbackIntensity;
            const int target = manager->targetPower;
            const bool erg = manager->useErgModeForWorkout;
            const bool focus = manager->appIsInFocus;
            // Adding the values to an atomic sum gives the reads a use, so that they are really
            // made.
            seen += static_cast<long>(intensity) + target + erg + focus;
        }
    });
    for (int i = 0; i < 40; ++i) {
        SensorManager::feedbackIntensity = static_cast<float>(i);
        sm().useErgModeForWorkout = i % 3 != 0;
        sm().targetPower = 100 + i;
        Focus(i % 2 == 0);
    }
    stop = true;
    // The thread holds references to locals of this test, so it must have ended before they go out
    // of scope. The last pass had i = 39, which leaves the target at 100 + 39 = 139.
    receiver.join();
    SensorManager::feedbackIntensity = 100;
    EXPECT_EQ(sm().targetPower, 139);
}

// The developer override: one of slope and ERG target at a time, the newest one winning.
TEST_F(SourcesTest, DeveloperOverrideOfSlopeAndTarget) {
    auto node = [](const NodeRef& r) { return r.lock(); };
    auto* slopeToggle = node(sm().forceSlope)->GetComponent<Toggle>();
    auto* targetToggle = node(sm().forceTarget)->GetComponent<Toggle>();
    auto* slopeSlider = node(sm().slopeDebugSlider)->GetComponent<Slider>();
    auto* ergSlider = node(sm().ergDebugSlider)->GetComponent<Slider>();
    auto label = [&] { return node(sm().slopeDebugLabel)->GetComponent<Text>()->text; };
    EXPECT_FALSE(node(sm().slopeDebugPanel)->ActiveSelf());

    // Both sliders get their values while both toggles are off. Later checks show that a slider
    // keeps its value while the other override is in force.
    slopeSlider->SetValue(2.5f);
    ergSlider->SetValue(180);
    // Starting from false shows further down that switching on the target override turns ERG mode
    // on by itself.
    sm().useErgModeForWorkout = false;
    slopeToggle->SetIsOn(true);
    h.StepFrames(1);
    // The debug slider is already in percent, so 2.5 is taken as it is, unlike the rider's slope,
    // which arrives as a fraction. Riding mode is not needed for it.
    EXPECT_DOUBLE_EQ(sm().slope, 2.5);
    EXPECT_EQ(label(), "2.50%");
    EXPECT_TRUE(slopeSlider->GetNode().ActiveSelf());
    EXPECT_FALSE(ergSlider->GetNode().ActiveSelf());
    EXPECT_EQ(sm().targetPower, -1);

    // Switching on the target must switch off the slope toggle, hide its slider and bring the
    // slope back to 0, so that the two never apply together.
    targetToggle->SetIsOn(true);
    h.StepFrames(1);
    EXPECT_FALSE(slopeToggle->IsOn());
    EXPECT_TRUE(targetToggle->IsOn());
    EXPECT_TRUE(ergSlider->GetNode().ActiveSelf());
    EXPECT_FALSE(slopeSlider->GetNode().ActiveSelf());
    EXPECT_EQ(sm().targetPower, 180);
    EXPECT_TRUE(sm().useErgModeForWorkout);
    EXPECT_EQ(label(), "180 w");
    EXPECT_EQ(sm().slope, 0);

    slopeToggle->SetIsOn(true);
    h.StepFrames(1);
    EXPECT_FALSE(targetToggle->IsOn());
    EXPECT_TRUE(slopeSlider->GetNode().ActiveSelf());
    EXPECT_FALSE(ergSlider->GetNode().ActiveSelf());
    EXPECT_EQ(label(), "2.50%");
}

TEST_F(SourcesTest, VirtualPowerRowOffersThePowerCurvePanel) {
    LogIn();
    // Logging in may queue packets of its own. They are removed so that the two packets counted
    // below come from the panel.
    MobileGateway::instance->ClearSendQueue();
    // The stored wheel size must appear in the dropdown when the panel opens, so it is set before
    // the row is touched.
    h.platform().settings().SetInt(SensorManager::kWheelSize, 2);
    sm().ReceveicedAntSensor({"BIKE SPEED 3", "power", 31, false});
    SensorMenuItem* row = RowNamed("BIKE SPEED 3");
    ASSERT_TRUE(row);
    ASSERT_EQ(row->typeLabel, "Virtual Power");
    Node* panel = sm().trainerSelectPanel.lock().get();
    auto* wheel = sm().wheelSizeDropdown.lock()->GetComponent<Dropdown>();

    row->TouchConnect();
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(wheel->Value(), 2);
    h.StepFrames(2);
    EXPECT_EQ(row->state, State::connected);

    // The dropdown's choice is stored when a curve button is pressed. Curve 3 and wheel 4 then
    // appear in that order in the console command "dev trainercurve 3 4".
    wheel->SetValue(4);
    panel->Find("PowerCurve3")->GetComponent<Button>()->onClick.Invoke();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(h.platform().settings().GetInt(SensorManager::kPowerCurve, -1), 3);
    EXPECT_EQ(h.platform().settings().GetInt(SensorManager::kWheelSize, -1), 4);
    const auto sent = MobileGateway::instance->PendingPackets();
    // The Screen App is told to use its sensor, then given the curve.
    ASSERT_EQ(sent.size(), 2u);
    // A packet ends in a three-character terminator that is not JSON, so it is cut off before
    // parsing.
    const auto use = nlohmann::json::parse(sent[0].substr(0, sent[0].size() - 3));
    EXPECT_EQ(use["request"], "use_screen_power_sensor");
    EXPECT_EQ(use["payload"]["message"], "BIKE SPEED 3");
    const auto frame = nlohmann::json::parse(sent[1].substr(0, sent[1].size() - 3));
    EXPECT_EQ(frame["request"], "exe_console");
    EXPECT_EQ(frame["payload"]["command"], "dev trainercurve 3 4");

    // A connected row's tap disconnects it without the panel.
    row->TouchConnect();
    EXPECT_FALSE(panel->ActiveSelf());
}

// The hand-over to the background relay when the app leaves during a ride.
class HandOverTest : public SourcesTest {
protected:
    void SetUp() override {
        SourcesTest::SetUp();
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->uuid = "u-17";
        user->token = "tk-secret";
        // The fraction is deliberate: the relay gets the weight as a whole number, and 71.6
        // becomes "72".
        user->userWeight = 71.6f;
        LoginManager::instance->loggedInUserInfo = user;
        ScreenManager::instance->latestShortId = 417;
        MobileGateway::instance->ip = "10.1.0.9";
        MobileGateway::instance->port = 7443;
        auto road = std::make_shared<APIDef::RoadInfo>();
        road->ip = "10.2.0.3";
        road->udpPort = "5003";
        road->tcpPort = "5004";
        road->label = "Lake loop";
        // The road supplies the address, both ports and the label of the relay call. The relay
        // starts only with a connected road, so this comes before focus is lost.
        sm().ConnectToRoad(road);
        sm().InitBLE();
        h.StepFrames(2);
    }
    // One entry per start of the relay, each with the full argument list in call order. The tests
    // pick single arguments by their position in it.
    std::vector<std::vector<std::string>> Starts() {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : h.platform().ble().CallsTo("NolviStartBackground"))
            out.push_back(c.args);
        return out;
    }
    // The time stamp is read from the test clock at the moment of the call, so the expected frames
    // must be built before the clock moves on to another second.
    std::string Frame(const std::string& request, const std::string& payload) {
        return R"({"type":"request","request":")" + request + R"(","timestamp":)" +
               std::to_string(h.engine().GetClock().UtcSeconds()) + R"(,"payload":)" + payload +
               "}|||";
    }
};

TEST_F(HandOverTest, LosingFocusHandsTheSensorsToTheRelayInOrder) {
    SensorMenuItem *meterRow, *trainerRow, *cadRow, *hrRow;
    PhoneRow(kMeter, "power", &meterRow);
    auto trainer = PhoneRow(kTrainer, "power", &trainerRow, SensorType::trainer);
    // The write characteristic decides the fourth argument. This one yields "wahooControllable",
    // the one in the Screen App trainer test "eliteControllable".
    trainer->write = "a026e005-0a7d-4ab3-97fa-f1500f9feb8b";
    trainer->subscribe = Full("2A63") + "T";
    // The relay gets this name in lower case and without its last part, as "kickr bike".
    trainerRow->ble_Name = "Kickr Bike 0A12";
    auto cad = PhoneRow(kCad, "cadence", &cadRow, SensorType::cadence);
    cad->subscribe = Full("2A5B");
    // The strap belongs to the Screen App, so the two heart rate arguments, at positions 9 and 10,
    // are expected to be empty.
    ScreenRow("SCREEN STRAP", "hr", 12, &hrRow);
    sm().powerSource = meterRow;
    sm().trainerSource = trainerRow;
    sm().cadenceSource = cadRow;
    sm().hrSource = hrRow;

    Focus(false);
    EXPECT_FALSE(sm().appIsInFocus);
    const auto starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    const std::string device = h.platform().device().UniqueId();
    // Arguments are matched by position. After road, short id, control kind and label come pairs
    // of address and characteristic for power, cadence, heart rate and trainer, then weight,
    // gateway address, trainer name and the three frames, with the road's own socket address
    // before the last frame.
    const std::vector<std::string> expected = {
        "10.2.0.3",
        "5003",
        "417",
        "wahooControllable",
        "Lake loop",
        kMeter,
        Full("2A63"),
        kCad,
        Full("2A5B"),
        "",
        "",
        kTrainer,
        Full("2A63") + "T",
        "72",
        "ws://10.1.0.9:7443",
        "kickr bike",
        Frame("camera_change", R"({"camera_type":9,"uuid":"u-17","token":"tk-secret",)"
                               R"("clientUUID":null,"controlID":")" +
                                   device + R"("})"),
        Frame("message", R"({"message":"/wave","type":0,"uuid":"u-17","token":"tk-secret",)"
                         R"("clientUUID":null,"controlID":null})"),
        "ws://10.2.0.3:5004",
        Frame("exe_console", R"({"command":"cmd","uuid":"u-17","token":"tk-secret",)"
                             R"("clientUUID":null,"controlID":")" +
                                 device + R"("})"),
    };
    EXPECT_EQ(starts[0], expected);
    // Out of focus nothing reads the sensors.
    h.Advance(2);
    EXPECT_TRUE(trainer->commands.empty());
}

TEST_F(HandOverTest, APhoneStrapIsHandedOverWithItsCharacteristic) {
    SensorMenuItem* hrRow;
    auto strap = PhoneRow(kStrap, "hr", &hrRow, SensorType::hr);
    strap->subscribe = Full("2A37");
    sm().hrSource = hrRow;
    Focus(false);
    const auto starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0][9], kStrap);
    EXPECT_EQ(starts[0][10], Full("2A37"));
}

TEST_F(HandOverTest, ScreenAppSensorIdsNeverTravelAsAddresses) {
    SensorMenuItem *trainerRow, *powerRow;
    auto trainer = ScreenRow("SCREEN TRAINER", "trainer", 21, &trainerRow);
    trainer->write = "347B0010-7635-408B-8918-8FF3949CE592";
    ScreenRow("SCREEN POWER", "power", 22, &powerRow);
    sm().trainerSource = trainerRow;
    sm().powerSource = powerRow;
    Focus(false);
    const auto starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    const auto& v = starts[0];
    EXPECT_EQ(v[3], "eliteControllable");
    // Positions 5 and 6 are the power pair, 11 and 12 the trainer pair. They stay empty for Screen
    // App rows although the drivers hold "22" and "21" as addresses, while the control kind is
    // still passed.
    for (int i : {5, 6, 11, 12}) EXPECT_EQ(v[static_cast<std::size_t>(i)], "") << i;
    EXPECT_EQ(v[15], "");
}

TEST_F(HandOverTest, NoRelayWithoutARideOrTheScreenAppsStatus) {
    // Resetting drops the road that the fixture connected, so the first loss of focus tests the
    // missing ride.
    sm().Reset();
    EXPECT_TRUE(h.Logged("SensorManager: Reset!"));
    EXPECT_FALSE(sm().connectedRoadInfo);
    Focus(false);
    Focus(true);
    // Now the other condition fails: a road is connected again but there is no short id. The one
    // check at the end covers both losses of focus.
    ScreenManager::instance->SetLatestShortId(std::nullopt);
    auto road = std::make_shared<APIDef::RoadInfo>();
    road->ip = "127.0.0.1";
    road->udpPort = "5003";
    road->tcpPort = "5004";
    sm().ConnectToRoad(road);
    Focus(false);
    EXPECT_TRUE(Starts().empty());
}

TEST_F(HandOverTest, RegainingFocusStopsTheRelayAndRestartsTheSilenceWait) {
    SensorMenuItem *meterRow, *hrRow;
    auto meter = PhoneRow(kMeter, "power", &meterRow);
    auto screenHr = ScreenRow("SCREEN STRAP", "hr", 12, &hrRow);
    sm().powerSource = meterRow;
    sm().hrSource = hrRow;
    Focus(false);
    // The meter is silent for six times its limit while the app is out of focus, yet it is not
    // dropped, as the silence rule rests during that time.
    h.Advance(60);
    EXPECT_EQ(h.platform().ble().CountCalls("NolviStopBackground"), 0);
    const float screenStamp = screenHr->lastDataTimeStamp;

    Focus(true);
    EXPECT_TRUE(sm().appIsInFocus);
    EXPECT_EQ(h.platform().ble().CountCalls("NolviStopBackground"), 1);
    EXPECT_EQ(screenHr->lastDataTimeStamp, screenStamp);  // Screen App sensors are left alone
    // Nine seconds after focus returned the row is still connected, although its last data is over
    // a minute old, so the wait began anew. At 10.5 s it runs out as usual.
    h.Advance(9);
    EXPECT_EQ(meterRow->state, State::connected);
    h.Advance(1.5);
    EXPECT_NE(meterRow->state, State::connected);
}

}  // namespace
}  // namespace nolvi::testing
