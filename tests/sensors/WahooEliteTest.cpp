/*
 * Exercises the Wahoo and Elite trainer drivers without a radio: the bytes they write, the state
 * they keep and the values they read. The command tests call the static encoders directly. The
 * fixture tests hand a driver a link made by a Recorder, which catches log lines, subscriptions
 * and rider actions, while characteristic writes bypass it and are collected from the test
 * platform's Bluetooth calls. A driver writes only while it is write-ready, and Reset drops that
 * state, so a test raises it again before expecting more writes. Measurements and bike
 * notifications go in as raw bytes, and the test itself fires the stored subscription callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/AppLog.h"
#include "backend/LoginManager.h"
#include "platform/Base64.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "sensors/EliteTrainer.h"
#include "sensors/SensorManager.h"
#include "sensors/WahooTrainer.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes() compares the address of each collected write with this one, so a driver whose writes
// are collected must have been given it by Wire().
constexpr const char* kAddress = "AA:00:00:00:18:18";

// Puts a 16-bit Bluetooth id into the standard base UUID, so Full("1818") is the cycling power
// service and Full("2A63") its measurement characteristic. The contract test compares strings
// exactly, so the upper-case hex matters.
std::string Full(const std::string& id) {
    return "0000" + id + "-0000-1000-8000-00805F9B34FB";
}

// What a driver asked of its link, in order.
struct Recorder {
    std::vector<std::string> log;
    // Counts how often a driver reported that it has no cadence; the tests use it to prove that
    // the report comes once per loss and not once per measurement.
    int removals = 0;
    std::vector<std::string> console;
    std::vector<int> cameras;
    int waves = 0;
    std::vector<std::string> unsubscribed;  // characteristics
    // Keeps both callbacks instead of answering them. A test plays the plug-in's part: it calls
    // done to confirm the subscription and value to deliver a notification, at the moment it
    // chooses.
    struct Subscription {
        std::string service, characteristic;
        SensorLink::NotificationAction done;
        SensorLink::ValueAction value;
    };
    std::vector<Subscription> subscribed;

    // The lambdas capture this Recorder by pointer, so it must stay at its address and outlive
    // each use of the links it made. Callbacks a test does not look at, such as the address in
    // subscribe, are dropped here.
    SensorLink Make() {
        SensorLink l;
        l.log = [this](const std::string& t) { log.push_back(t); };
        l.removeMobileCadence = [this] { ++removals; };
        l.consoleCommand = [this](const std::string& c) { console.push_back(c); };
        l.cameraButton = [this](int c) { cameras.push_back(c); };
        l.wave = [this] { ++waves; };
        l.unsubscribe = [this](const std::string&, const std::string&, const std::string& c) {
            unsubscribed.push_back(c);
        };
        l.subscribe = [this](const std::string&, const std::string& s, const std::string& c,
                             SensorLink::NotificationAction done, SensorLink::ValueAction value) {
            subscribed.push_back({s, c, std::move(done), std::move(value)});
        };
        return l;
    }
};

// ---- commands ----

TEST(WahooCommandTest, GradeSimulationAndTarget) {
    const float inf = std::numeric_limits<float>::infinity();
    // The slope in percent maps from -100..100 onto 0..65536 and is truncated, low byte first. For
    // 5 %: 105 / 200 * 65536 = 34406.4, so 34406 = 0x8666, sent as 66 86. For -4.453297 % the
    // result 31308.7 becomes 31308 = 0x7A4C, which shows that it is not rounded. Values outside
    // the range stick to the ends, and NaN counts as flat, 0x8000.
    const struct {
        float slope;
        Bytes bytes;
    } grades[] = {
        {0, {0x46, 0x00, 0x80}},
        {5.0f, {0x46, 0x66, 0x86}},
        {1.4439121f, {0x46, 0xD9, 0x81}},
        {-4.453297f, {0x46, 0x4C, 0x7A}},
        {-100, {0x46, 0x00, 0x00}},
        {-250, {0x46, 0x00, 0x00}},
        {-inf, {0x46, 0x00, 0x00}},
        {100, {0x46, 0xFF, 0xFF}},  // 65536 clamped, not 0
        {400, {0x46, 0xFF, 0xFF}},
        {inf, {0x46, 0xFF, 0xFF}},
        {std::nanf(""), {0x46, 0x00, 0x80}},
    };
    for (const auto& c : grades) EXPECT_EQ(WahooTrainer::GradeCommand(c.slope), c.bytes) << c.slope;

    // The weight goes out in hundredths of a kilogram, low byte first: 72.5 kg is 7250 = 0x1C52,
    // sent as 52 1C. 1000 kg would be 100000 and is held at 65535, and a negative weight becomes
    // 0. The last four bytes do not depend on the weight.
    EXPECT_EQ(WahooTrainer::SimulationCommand(72.5f),
              (Bytes{0x43, 0x52, 0x1C, 0x28, 0x00, 0xFE, 0x01}));
    EXPECT_EQ(WahooTrainer::SimulationCommand(65),
              (Bytes{0x43, 0x64, 0x19, 0x28, 0x00, 0xFE, 0x01}));
    EXPECT_EQ(WahooTrainer::SimulationCommand(1000),
              (Bytes{0x43, 0xFF, 0xFF, 0x28, 0x00, 0xFE, 0x01}));
    EXPECT_EQ(WahooTrainer::SimulationCommand(-5),
              (Bytes{0x43, 0x00, 0x00, 0x28, 0x00, 0xFE, 0x01}));

    // Watts go out as 16 bits, low byte first, clamped at both ends. Without the clamp 65536 would
    // wrap to a target of 0 W, and -1 would turn into 65535 W.
    const struct {
        int power;
        Bytes bytes;
    } targets[] = {
        {200, {0x42, 0xC8, 0x00}},   {0, {0x42, 0x00, 0x00}},     {-1, {0x42, 0x00, 0x00}},
        {65535, {0x42, 0xFF, 0xFF}}, {65536, {0x42, 0xFF, 0xFF}}, {70000, {0x42, 0xFF, 0xFF}},
    };
    for (const auto& c : targets)
        EXPECT_EQ(WahooTrainer::TargetPowerCommand(c.power), c.bytes) << c.power;
}

TEST(EliteCommandTest, RiderInfoSimulationAndTarget) {
    // Each weight is one byte of whole kilograms, held to 0..255. Halves go to the even neighbour:
    // 72.5 becomes 72 (0x48), 73.5 becomes 74 (0x4A) and 9.5 becomes 10 (0x0A).
    const struct {
        float rider, gear;
        Bytes bytes;
    } riders[] = {
        {72, 10, {0x02, 0x48, 0x0A}},      {65, 10, {0x02, 0x41, 0x0A}},
        {72.5f, 9.5f, {0x02, 0x48, 0x0A}},  // halves to even
        {73.5f, 0.4f, {0x02, 0x4A, 0x00}}, {300, 256, {0x02, 0xFF, 0xFF}},
        {-3, -0.6f, {0x02, 0x00, 0x00}},
    };
    for (const auto& c : riders)
        EXPECT_EQ(EliteTrainer::RiderInfoCommand(c.rider, c.gear), c.bytes) << c.rider;

    // The grade is sent as 20000 plus 100 per percent, low byte first: 5 % is 20500 = 0x5014, sent
    // as 14 50, and -2.5 % is 19750 = 0x4D26. The result is held to 0..40000, so 250 % gives 40000
    // = 0x9C40 and not 45000. NaN counts as flat.
    const struct {
        float slope;
        Bytes bytes;
    } grades[] = {
        {0, {0x02, 0x20, 0x4E, 0x50, 0x33, 0x7F, 0x64}},
        {5.0f, {0x02, 0x14, 0x50, 0x50, 0x33, 0x7F, 0x64}},
        {-2.5f, {0x02, 0x26, 0x4D, 0x50, 0x33, 0x7F, 0x64}},
        {-250, {0x02, 0x00, 0x00, 0x50, 0x33, 0x7F, 0x64}},
        {250, {0x02, 0x40, 0x9C, 0x50, 0x33, 0x7F, 0x64}},
        {std::nanf(""), {0x02, 0x20, 0x4E, 0x50, 0x33, 0x7F, 0x64}},
    };
    for (const auto& c : grades)
        EXPECT_EQ(EliteTrainer::SimulationCommand(c.slope), c.bytes) << c.slope;

    // A target and a grade go to the same Elite characteristic, and the first byte tells them
    // apart: 0x00 for a target, 0x02 for a grade. The watts are clamped to 16 bits as for the
    // Wahoo.
    EXPECT_EQ(EliteTrainer::TargetPowerCommand(200), (Bytes{0x00, 0xC8, 0x00}));
    EXPECT_EQ(EliteTrainer::TargetPowerCommand(-20), (Bytes{0x00, 0x00, 0x00}));
    EXPECT_EQ(EliteTrainer::TargetPowerCommand(65536), (Bytes{0x00, 0xFF, 0xFF}));
}

// ---- the drivers on the test platform ----

class VendorTrainers : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the calls after Initialize keeps whatever the start-up asked of the plug-in out
        // of the first Writes(). Without a logged-in user the drivers fall back to 65 kg and 10 kg
        // of gear, which some tests expect; the others call LogIn first.
        BluetoothLEHardwareInterface::Initialize(true, false, nullptr, nullptr);
        h.platform().ble().ClearCalls();
        LoginManager::instance->loggedInUserInfo = nullptr;
    }
    // Puts a driver in the state it needs for writing: link, address and write-ready. It does not
    // mark the driver read-ready, and Read works in these tests all the same.
    template <class D>
    void Wire(D& d) {
        d.link = rec.Make();
        d.address(kAddress);
        d.writeReady(true);
    }
    void LogIn(float weight, float gear) {
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->userWeight = weight;
        user->gearWeight = gear;
        LoginManager::instance->loggedInUserInfo = user;
    }
    // The defaulted comparison lets a test match service, characteristic and bytes of whole write
    // lists in one EXPECT_EQ.
    struct Write {
        std::string service, characteristic;
        Bytes bytes;
        bool operator==(const Write&) const = default;
    };
    // Returns the writes since the previous call and forgets them, so each call sees only what the
    // latest steps sent. Calling it twice for the same step gives an empty list the second time.
    // Data that is not valid Base64 turns into empty bytes and then fails the caller's comparison.
    std::vector<Write> Writes() {
        std::vector<Write> out;
        for (const auto& c : h.platform().ble().CallsTo("androidWriteCharacteristic")) {
            EXPECT_EQ(c.args[0], kAddress);
            EXPECT_EQ(c.args[5], "true");  // with response
            out.push_back({c.args[1], c.args[2], DecodeBase64(c.args[3]).value_or(Bytes{})});
        }
        h.platform().ble().ClearCalls();
        return out;
    }
    // Goes through Writes() and so empties the log as well; use one or the other for a step, not
    // both.
    std::vector<Bytes> WrittenBytes() {
        std::vector<Bytes> out;
        for (auto& w : Writes()) out.push_back(w.bytes);
        return out;
    }
    // The plug-in confirms the last write.
    void WriteDone(const std::string& characteristic) {
        h.platform().ble().Post("DidWriteCharacteristic~" + characteristic);
        h.Advance(0.05);
    }
    // The in-app log holds the line as it was handed over, kind in front.
    bool InAppLogged(const std::string& text) {
        h.Advance(0.05);
        Node* host = h.Find("MobileAPP/AppLog");
        auto* log = host ? host->GetComponent<AppLog>() : nullptr;
        EXPECT_NE(log, nullptr);
        if (!log) return false;
        for (const auto& e : log->logs())
            if (e.text == "\n [Log] : " + text) return true;
        return false;
    }

    AppHarness h;
    Recorder rec;
};

TEST_F(VendorTrainers, WahooContract) {
    WahooTrainer w;
    EXPECT_EQ(w.name(), "Wahoo trainer");
    EXPECT_EQ(w.sensorType(), SensorType::trainer);
    EXPECT_EQ(w.ServiceUUID(), Full("1818"));
    EXPECT_EQ(w.SubscribeCharacteristic(), Full("2A63"));
    EXPECT_EQ(w.WriteCharacteristic(), "A026E005-0A7D-4AB3-97FA-F1500F9FEB8B");
    EXPECT_TRUE(w.SubscribeToWrite());
    EXPECT_FALSE(w.Custom());

    // The Elite mixes two families: it is found and written under its own service, but its
    // measurements come from the standard cycling power characteristic. The Wahoo has the standard
    // service and only its control characteristic is its own.
    EliteTrainer e;
    EXPECT_EQ(e.name(), "Elite Trainer");
    EXPECT_EQ(e.sensorType(), SensorType::trainer);
    EXPECT_EQ(e.ServiceUUID(), "347B0001-7635-408B-8918-8FF3949CE592");
    EXPECT_EQ(e.SubscribeCharacteristic(), Full("2A63"));
    EXPECT_EQ(e.WriteCharacteristic(), "347B0010-7635-408B-8918-8FF3949CE592");
    EXPECT_FALSE(e.SubscribeToWrite());

    // Reset must clear both flags, otherwise a driver could write to a connection that is not up
    // yet.
    for (ISensor* s : std::initializer_list<ISensor*>{&w, &e}) {
        s->readReady(true);
        s->writeReady(true);
        s->Reset();
        EXPECT_FALSE(s->readReady()) << s->name();
        EXPECT_FALSE(s->writeReady()) << s->name();
    }
}

// Each fourth slope call sends the simulation command instead of the grade, so that call's grade
// is not written at all. Eight calls make two full rounds, and the Reset after the second call
// falls inside the first round to show that the round goes on.
TEST_F(VendorTrainers, WahooSendsThreeGradesThenTheSimulationModeAcrossResets) {
    WahooTrainer w;
    Wire(w);
    LogIn(72.5f, 0);
    const Bytes grade{0x46, 0x66, 0x86};
    const Bytes sim{0x43, 0x52, 0x1C, 0x28, 0x00, 0xFE, 0x01};
    std::vector<Bytes> sent;
    for (int call = 1; call <= 8; ++call) {
        w.SetTrainerSlope(5.0f);
        if (call == 2) {
            // msgcount is not the connection's: a reconnect keeps counting.
            w.Reset();
            w.writeReady(true);
        }
        // Collected after each call, because the order across calls is what the test compares.
        for (auto& b : WrittenBytes()) sent.push_back(b);
    }
    EXPECT_EQ(sent, (std::vector<Bytes>{grade, grade, grade, sim, grade, grade, grade, sim}));

    w.SetTargetPower(200);
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (Write{Full("1818"), WahooTrainer::kControl, {0x42, 0xC8, 0x00}}));
    // Eight calls have wrapped the count back to 0 already; a target that counted would leave 1
    // here.
    EXPECT_EQ(w.msgcount, 0);             // the target leaves the count alone
    EXPECT_TRUE(rec.subscribed.empty());  // not a bike
}

// A grade is logged when it is sent and again when it is confirmed. The target and the simulation
// command are logged on confirmation only, each with its own text. The target does not count as a
// slope call, so the third 1.5 % call is the fourth in all.
TEST_F(VendorTrainers, WahooLogsItsWritesWordForWord) {
    WahooTrainer w;
    Wire(w);
    w.SetTrainerSlope(5.0f);
    WriteDone(WahooTrainer::kControl);
    w.SetTargetPower(150);
    WriteDone(WahooTrainer::kControl);
    w.SetTrainerSlope(1.5f);
    w.SetTrainerSlope(1.5f);
    w.SetTrainerSlope(1.5f);  // the fourth: simulation mode, no user
    WriteDone(WahooTrainer::kControl);
    EXPECT_EQ(rec.log, (std::vector<std::string>{
                           "[1903] wahoo send slope: 5",
                           "[1903] wahoo Write Succeeded. slope 5",
                           " wahoo set erg Write Succeeded",
                           "[1903] wahoo send slope: 1.5",
                           "[1903] wahoo send slope: 1.5",
                           " wahoo Write Succeeded",
                       }));
    // With nobody logged in the weight is 65 kg: 6500 = 0x1964, sent as 64 19.
    EXPECT_EQ(WrittenBytes().back(), (Bytes{0x43, 0x64, 0x19, 0x28, 0x00, 0xFE, 0x01}));

    // The bytes are logged in upper-case hex without leading zeros, each followed by a space, so
    // the line ends in a space.
    w.Indicate(Bytes{0x01, 0x0A, 0xFF, 0x00});
    EXPECT_TRUE(InAppLogged("wahoo indicate 1 A FF 0 "));
}

TEST_F(VendorTrainers, NothingIsWrittenBeforeWriteReadyOrWhileTheRegistryIsBusy) {
    WahooTrainer w;
    EliteTrainer e;
    Wire(w);
    Wire(e);
    // Marked as a bike so that the refused slope calls can also prove that they do not start the
    // bike service.
    w.isKickrBike = true;
    auto all = [&] {
        w.SetTrainerSlope(1);
        w.SetTargetPower(100);
        e.SetTrainerSlope(1);
        e.SetTargetPower(100);
    };
    w.writeReady(false);
    e.writeReady(false);
    all();
    EXPECT_TRUE(Writes().empty());
    w.writeReady(true);
    e.writeReady(true);
    SensorManager::instance->SetBusy(true);
    all();
    EXPECT_TRUE(Writes().empty());
    // Refused calls change no state.
    EXPECT_EQ(w.msgcount, 0);
    EXPECT_FALSE(w.kickrBikeServiceStarted);
    EXPECT_FALSE(e.riderInfoSent);
    SensorManager::instance->SetBusy(false);
    all();
    // The grade and the target of the Wahoo, then the rider info and the target of the Elite. The
    // Elite's first accepted slope call sends the rider instead of the grade, which is why there
    // is no fifth write.
    EXPECT_EQ(Writes().size(), 4u);
}

TEST_F(VendorTrainers, EliteSendsTheRiderOnceThenSimulation) {
    EliteTrainer e;
    Wire(e);
    LogIn(72, 10);
    e.SetTargetPower(200);  // the target does not send the rider
    EXPECT_EQ(
        Writes(),
        (std::vector<Write>{{EliteTrainer::kService, EliteTrainer::kControl, {0x00, 0xC8, 0x00}}}));
    WriteDone(EliteTrainer::kControl);
    // The first slope call is used up by the rider info and its grade is not sent; the same slope
    // has to be set again before the trainer gets it.
    e.SetTrainerSlope(5.0f);
    EXPECT_EQ(Writes(),
              (std::vector<Write>{
                  {EliteTrainer::kService, EliteTrainer::kRiderInfo, {0x02, 0x48, 0x0A}}}));
    WriteDone(EliteTrainer::kRiderInfo);
    e.SetTrainerSlope(5.0f);
    const Write sim{
        EliteTrainer::kService, EliteTrainer::kControl, {0x02, 0x14, 0x50, 0x50, 0x33, 0x7F, 0x64}};
    EXPECT_EQ(Writes(), std::vector<Write>{sim});
    WriteDone(EliteTrainer::kControl);
    EXPECT_EQ(rec.log, (std::vector<std::string>{
                           "Elite set target power Write Succeeded",
                           "Elite set weight Write Succeeded",
                           "Elite SetIndoorBikeSimulationParameter Write Succeeded",
                       }));
    // Once per object, across a reconnect.
    e.Reset();
    EXPECT_FALSE(e.writeReady());
    e.writeReady(true);
    e.SetTrainerSlope(5.0f);
    EXPECT_EQ(Writes(), std::vector<Write>{sim});

    // A heavy rider and no user, each on a fresh object.
    LogIn(300, 12.5f);
    EliteTrainer heavy;
    Wire(heavy);
    heavy.SetTrainerSlope(0);
    EXPECT_EQ(WrittenBytes(), (std::vector<Bytes>{{0x02, 0xFF, 0x0C}}));
    LoginManager::instance->loggedInUserInfo = nullptr;
    EliteTrainer nobody;
    Wire(nobody);
    nobody.SetTrainerSlope(0);
    EXPECT_EQ(WrittenBytes(), (std::vector<Bytes>{{0x02, 0x41, 0x0A}}));
}

// ---- the measurement ----

// Cycling power measurements: flags, power, then crank data at bytes 4-7 (flags 0x20).
Bytes Crank(int power, int revs, int time) {
    // All values are low byte first, and the crank time counts in 1/1024 s, so a step of 1024 is
    // one second.
    return {0x20,
            0x00,
            static_cast<std::uint8_t>(power & 0xFF),
            static_cast<std::uint8_t>(power >> 8),
            static_cast<std::uint8_t>(revs & 0xFF),
            static_cast<std::uint8_t>(revs >> 8),
            static_cast<std::uint8_t>(time & 0xFF),
            static_cast<std::uint8_t>(time >> 8)};
}
// Flags of zero announce no optional fields, so only the 200 W (0xC8) follow.
const Bytes kNoCrank{0x00, 0x00, 0xC8, 0x00};
// Flag 0x10 announces wheel data: four bytes of revolutions and two of time after the 200 W.
const Bytes kWheelOnly{0x10, 0x00, 0xC8, 0x00, 1, 0, 0, 0, 0, 4};

// A cadence of 255 stands for "none" and goes with cadenceIsInvalid(). The link is told at the
// first measurement without crank data and not again until the cadence has come back or the driver
// was reset.
TEST_F(VendorTrainers, WahooCadenceIsNoneWithoutCrankDataAndSaidOnce) {
    WahooTrainer w;
    Wire(w);
    w.Read(kNoCrank);
    EXPECT_EQ(w.power(), 200);
    EXPECT_EQ(w.cadence(), 255);
    EXPECT_TRUE(w.cadenceIsInvalid());
    w.Read(kNoCrank);
    w.Read(kWheelOnly);  // wheel data is not cadence here
    EXPECT_EQ(w.cadence(), 255);
    EXPECT_EQ(rec.removals, 1);

    w.Read(Crank(180, 100, 1024));
    EXPECT_EQ(w.power(), 180);             // never doubled, no feature read
    EXPECT_TRUE(w.cadenceIsInvalid());     // the first crank value gives no cadence yet
    w.Read(Crank(180, 103, 1024 + 2048));  // 3 revolutions in 2 s
    EXPECT_EQ(w.cadence(), 90);
    EXPECT_FALSE(w.cadenceIsInvalid());
    EXPECT_EQ(rec.removals, 1);

    // Lost again after a reconnect: said again.
    w.Reset();
    w.Read(kNoCrank);
    EXPECT_EQ(rec.removals, 2);
    // Power FF FF (-1 W, back-pedalling) is no power.
    w.Read(Bytes{0x00, 0x00, 0xFF, 0xFF});
    EXPECT_EQ(w.power(), 0);
    // Silent for more than 10 s: zeros.
    h.Advance(10.5);
    EXPECT_EQ(w.power(), 0);
    EXPECT_EQ(w.cadence(), 0);
}

// Here the drivers differ: the same wheel-only value that costs the Wahoo its cadence leaves the
// Elite's valid. Only a measurement with neither wheel nor crank data counts as a loss, and it too
// is reported once.
TEST_F(VendorTrainers, EliteWheelDataIsNotMissingCadence) {
    EliteTrainer e;
    Wire(e);
    e.Read(kWheelOnly);
    EXPECT_EQ(rec.removals, 0);
    EXPECT_FALSE(e.cadenceIsInvalid());
    EXPECT_EQ(e.power(), 200);
    e.Read(kNoCrank);
    e.Read(kNoCrank);
    EXPECT_EQ(rec.removals, 1);
    EXPECT_TRUE(e.cadenceIsInvalid());
    // The first crank value only sets the starting point; the second is 1 revolution in 1024
    // ticks, one second, so 60 rpm.
    e.Read(Crank(150, 100, 1024));
    e.Read(Crank(150, 101, 2048));
    EXPECT_EQ(e.cadence(), 60);
    EXPECT_FALSE(e.cadenceIsInvalid());
    EXPECT_EQ(e.power(), 150);
    // Reset keeps the crank history: the next value computes at once.
    e.Reset();
    e.Read(Crank(150, 102, 3072));
    EXPECT_EQ(e.cadence(), 60);
}

// A value cut short keeps what came before the missing byte and drops the rest.
TEST_F(VendorTrainers, ShortMeasurementsStopAtTheMissingByte) {
    // Power is taken as soon as its two bytes are there, even if a later field is cut, hence the
    // 200 W rows. In the last row the flags 0x25 put one byte of balance and two of torque before
    // the crank data, which then begins at byte 7 with only two of its four bytes present.
    const struct {
        const char* what;
        Bytes bytes;
        int power;  // after a first full value of 100 W at 60 rpm
    } cases[] = {
        {"empty", {}, 100},
        {"flags only", {0x20}, 100},
        {"cut in the power", {0x20, 0x00, 0xC8}, 100},
        {"cut in the crank", {0x20, 0x00, 0xC8, 0x00, 0x66, 0x00, 0x00}, 200},
        {"cut in the wheel", {0x10, 0x00, 0xC8, 0x00, 1, 0, 0}, 200},
        {"cut behind balance and torque", {0x25, 0x00, 0xC8, 0x00, 50, 1, 0, 0x66, 0}, 200},
    };
    for (const auto& c : cases) {
        WahooTrainer w;
        EliteTrainer e;
        Wire(w);
        Wire(e);
        for (ISensor* s : std::initializer_list<ISensor*>{&w, &e}) {
            // Two full values give each driver a valid 60 rpm, so a short value that disturbed the
            // cadence would show.
            s->Read(Crank(100, 100, 1024));
            s->Read(Crank(100, 101, 2048));
            s->Read(c.bytes);
        }
        EXPECT_EQ(w.power(), c.power) << c.what;
        EXPECT_EQ(e.power(), c.power) << c.what;
        // A cut value is not a lost cadence. Even the cut wheel value, which in full would make
        // the Wahoo report a loss, leaves the 60 rpm and the link alone.
        EXPECT_EQ(w.cadence(), 60) << c.what;
        EXPECT_EQ(e.cadence(), 60) << c.what;
        EXPECT_FALSE(w.cadenceIsInvalid()) << c.what;
        EXPECT_FALSE(e.cadenceIsInvalid()) << c.what;
    }
    EXPECT_EQ(rec.removals, 0);
}

// ---- the bike ----

TEST_F(VendorTrainers, TheBikeServiceStartsWithTheFirstSlopeAndSubscribesButtonsThenGears) {
    // The two subscriptions are chained: the gears are asked for only in the confirmation of the
    // buttons, so nothing about gears happens until done is called. kickrBikeServiceStarted keeps
    // later slopes from subscribing again.
    WahooTrainer w;
    Wire(w);
    w.isKickrBike = true;
    w.SetTargetPower(100);  // ERG alone leaves the bike unread
    EXPECT_TRUE(rec.subscribed.empty());
    w.SetTrainerSlope(2);
    EXPECT_TRUE(w.kickrBikeServiceStarted);
    ASSERT_EQ(rec.subscribed.size(), 1u);
    EXPECT_EQ(rec.subscribed[0].service, WahooTrainer::kBikeService);
    EXPECT_EQ(rec.subscribed[0].characteristic, WahooTrainer::kBikeButtons);
    w.SetTrainerSlope(2);
    EXPECT_EQ(rec.subscribed.size(), 1u);

    rec.subscribed[0].done(kAddress, WahooTrainer::kBikeButtons);
    ASSERT_EQ(rec.subscribed.size(), 2u);
    EXPECT_EQ(rec.subscribed[1].service, WahooTrainer::kBikeService);
    EXPECT_EQ(rec.subscribed[1].characteristic, WahooTrainer::kBikeGears);

    // The subscriptions' values reach the bike's parsers.
    rec.subscribed[0].value(kAddress, WahooTrainer::kBikeButtons, Bytes{0x20, 0x00, 0x80});
    rec.subscribed[1].value(kAddress, WahooTrainer::kBikeGears, Bytes{0x01, 0x00, 0x01, 0x0A});
    EXPECT_EQ(rec.cameras, std::vector<int>{9});
    EXPECT_EQ(rec.console, std::vector<std::string>{"dev showgear 2 11"});

    // Reset drops the buttons only, and the next slope starts the service again.
    w.Reset();
    EXPECT_FALSE(w.kickrBikeServiceStarted);
    EXPECT_EQ(rec.unsubscribed, std::vector<std::string>{WahooTrainer::kBikeButtons});
    w.Reset();
    // The second Reset finds the service stopped already, so it must not unsubscribe a second
    // time.
    EXPECT_EQ(rec.unsubscribed.size(), 1u);  // only when it was started
    w.writeReady(true);
    w.SetTrainerSlope(2);
    EXPECT_EQ(rec.subscribed.size(), 3u);

    // Callbacks that outlive the driver do nothing.
    auto done = rec.subscribed[2].done;
    auto value = rec.subscribed[2].value;
    {
        // This driver is destroyed at the end of the block while the copies of its callbacks live
        // on, as when a plug-in answer arrives late. With the driver alive, done would add the
        // gears subscription and value would add a camera, so unchanged counts show that both
        // calls did nothing.
        WahooTrainer gone;
        gone.link = rec.Make();
        gone.writeReady(true);
        gone.isKickrBike = true;
        gone.SetTrainerSlope(1);
        done = rec.subscribed.back().done;
        value = rec.subscribed.back().value;
    }
    const auto before = rec.subscribed.size();
    done(kAddress, WahooTrainer::kBikeButtons);
    value(kAddress, WahooTrainer::kBikeButtons, Bytes{0x20, 0x00, 0x80});
    EXPECT_EQ(rec.subscribed.size(), before);
    EXPECT_EQ(rec.cameras.size(), 1u);
}

TEST_F(VendorTrainers, BikeButtons) {
    // The first two bytes are a mask, low byte first, and each set bit owns one following byte in
    // bit order. Bit 5 is look behind and bit 11 (0x08 in the second byte) is wave. With 0x21 bit
    // 0 takes the 0x00 and bit 5 the 0x80, so the camera is asked for; a parser reading at a fixed
    // place would miss it. If a byte is missing, the buttons before it still count.
    const struct {
        const char* what;
        Bytes bytes;
        std::vector<int> cameras;
        int waves;
    } cases[] = {
        {"look behind pressed", {0x20, 0x00, 0x80}, {9}, 0},
        {"look behind released, wave pressed", {0x20, 0x08, 0x00, 0x80}, {}, 1},
        {"both pressed", {0x20, 0x08, 0x81, 0xFF}, {9}, 1},
        {"released", {0x20, 0x00, 0x00}, {}, 0},
        {"other buttons", {0x03, 0x00, 0x80, 0x80}, {}, 0},
        {"bits before 5 take their bytes", {0x21, 0x00, 0x00, 0x80}, {9}, 0},
        {"stops at the missing byte", {0x20, 0x08, 0x80}, {9}, 0},
        {"no button bytes", {0x20, 0x08}, {}, 0},
        {"short mask", {0x20}, {}, 0},
        {"empty", {}, {}, 0},
    };
    for (const auto& c : cases) {
        // A fresh Recorder for each case, declared before the driver so that it outlives it; the
        // counts therefore start from zero.
        Recorder r;
        WahooTrainer w;
        w.link = r.Make();
        w.ReadKickrBike(c.bytes);
        EXPECT_EQ(r.cameras, c.cameras) << c.what;
        EXPECT_EQ(r.waves, c.waves) << c.what;
    }
}

TEST_F(VendorTrainers, BikeGearsAreShownOnChange) {
    WahooTrainer w;
    Wire(w);
    // The steps share one driver, because each result depends on the gear shown before. A value
    // with a clear first byte or with missing gear bytes is ignored and does not replace the
    // remembered gear.
    const struct {
        Bytes bytes;
        std::vector<std::string> console;  // all so far
    } steps[] = {
        {{0x01, 0x00, 0x01, 0x0A}, {"dev showgear 2 11"}},
        {{0x01, 0x00, 0x01, 0x0A}, {"dev showgear 2 11"}},
        {{0x01, 0x00, 0x01, 0x09}, {"dev showgear 2 11", "dev showgear 2 10"}},
        {{0x00, 0x00, 0x02, 0x02}, {"dev showgear 2 11", "dev showgear 2 10"}},  // flag clear
        {{0x01, 0x00, 0x02}, {"dev showgear 2 11", "dev showgear 2 10"}},        // cut short
        {{0x01}, {"dev showgear 2 11", "dev showgear 2 10"}},
    };
    for (const auto& s : steps) {
        w.ReadKickrStatusBike(s.bytes);
        EXPECT_EQ(rec.console, s.console);
    }
    // The last gear shown is remembered as text and compared with the next one. Reset empties it,
    // so even an unchanged gear counts as new afterwards.
    EXPECT_EQ(w.gearinfo, "2 - 10");
    // After a reconnect the same gear is shown again.
    w.Reset();
    EXPECT_EQ(w.gearinfo, "");
    w.ReadKickrStatusBike(Bytes{0x01, 0x00, 0x01, 0x09});
    EXPECT_EQ(rec.console.back(), "dev showgear 2 10");
    EXPECT_EQ(rec.console.size(), 3u);
}

}  // namespace
}  // namespace nolvi::testing
