/*
 * Checks how FTMS bytes are parsed and commands are built, then runs the trainer driver through
 * the sensor registry against a recorded Bluetooth plug-in. The parser and command tests are plain
 * tables. The fixture puts a trainer on the test radio, scans for it, and lets each test play both
 * the incoming notifications and the registry's one-second calls. A control state decides what
 * such a call writes: first a request for control, then slope or power commands once an answer or
 * a wait has moved the state on. The order of advancing time, reading writes and checking logs
 * matters, because reading the writes also clears the recorded calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RegistryFixture.h"
#include "app/AppLog.h"
#include "sensors/FtmsProfile.h"
#include "sensors/FtmsTrainer.h"
#include "sensors/TestSensors.h"

namespace nolvi::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Control = FtmsTrainer::ControlState;

constexpr const char* kTrainer = "AA:00:00:00:26:01";

// ---- parsers and commands ----

TEST(FtmsParseTest, IndoorBikeDataFollowsTheFlags) {
    // Each packet starts with 16 flag bits, low byte first, and the fields follow in flag order.
    // Bit 0 is inverted: clear means the speed is there. For 44 00, bits 2 and 6 announce cadence
    // and power, so C4 09 is speed 0x09C4 = 2500, B4 00 is 180 half turns = 90 rpm and 96 00 is
    // 150 W.
    const struct {
        const char* what;
        Bytes bytes;
        // An empty optional means the value was not delivered, either because its flag is absent
        // or because the packet ends too early. Zero stays a real reading, as in the negative
        // power rows.
        std::optional<int> speed, cadence, distance, power, elapsed;
        // The two has-flags repeat what the flag bits promise, so they stay true when the bytes
        // are cut. Only complete tells that a promised field is missing: 44 00 alone gives true,
        // true, false with no values at all.
        bool hasCadence, hasPower, complete;
    } cases[] = {
        {"speed, cadence, power",
         {0x44, 0x00, 0xC4, 0x09, 0xB4, 0x00, 0x96, 0x00},
         2500,
         90,
         {},
         150,
         {},
         true,
         true,
         true},
        {"distance in three bytes and elapsed time",
         {0x54, 0x08, 0xEB, 0x08, 0x86, 0x00, 0xED, 0x04, 0x00, 0x69, 0x00, 0xAF, 0x08},
         2283,
         67,
         1261,
         105,
         2223,
         true,
         true,
         true},
        {"no speed, 90.5 rpm to even",
         {0x45, 0x00, 0xB5, 0x00, 0x96, 0x00},
         {},
         90,
         {},
         150,
         {},
         true,
         true,
         true},
        {"91.5 rpm to even",
         {0x45, 0x00, 0xB7, 0x00, 0x96, 0x00},
         {},
         92,
         {},
         150,
         {},
         true,
         true,
         true},
        {"averages and resistance stepped over",
         {0x6E, 0x00, 0x10, 0x27, 0, 0, 0xAA, 0x00, 0, 0, 0x05, 0x00, 0x2C, 0x01},
         10000,
         85,
         {},
         300,
         {},
         true,
         true,
         true},
        {"power FF FF (-1 W) reads 0",
         {0x41, 0x00, 0xFF, 0xFF},
         {},
         {},
         {},
         0,
         {},
         false,
         true,
         true},
        {"power FD FF (-3 W) reads 0",
         {0x41, 0x00, 0xFD, 0xFF},
         {},
         {},
         {},
         0,
         {},
         false,
         true,
         true},
        {"the signed top", {0x41, 0x00, 0xFF, 0x7F}, {}, {}, {}, 32767, {}, false, true, true},
        {"no power field", {0x05, 0x00, 0xB4, 0x00}, {}, 90, {}, {}, {}, true, false, true},
        {"average speed last", {0x03, 0x00, 0x10, 0x27}, {}, {}, {}, {}, {}, false, false, true},
        {"cut in the average speed", {0x03, 0x00, 0x10}, {}, {}, {}, {}, {}, false, false, false},
        {"average cadence last", {0x09, 0x00, 0x5A, 0x00}, {}, {}, {}, {}, {}, false, false, true},
        {"cut in the average cadence", {0x09, 0x00, 0x5A}, {}, {}, {}, {}, {}, false, false, false},
        {"cut in the cadence",
         {0x44, 0x00, 0xC4, 0x09, 0xB4},
         2500,
         {},
         {},
         {},
         {},
         true,
         true,
         false},
        {"cut in the distance",
         {0x54, 0x08, 0xEB, 0x08, 0x86, 0x00, 0xED, 0x04},
         2283,
         67,
         {},
         {},
         {},
         true,
         true,
         false},
        {"cut behind the power",
         {0x54, 0x08, 0xEB, 0x08, 0x86, 0x00, 0xED, 0x04, 0x00, 0x69, 0x00},
         2283,
         67,
         1261,
         105,
         {},
         true,
         true,
         false},
        {"flags only", {0x44, 0x00}, {}, {}, {}, {}, {}, true, true, false},
    };
    // Fields read before a cut must survive it, which is why the cut rows still expect their
    // speed, cadence or distance. The label goes into each check because the loop continues after
    // a failed expectation.
    for (const auto& c : cases) {
        const auto r = ftms::ParseIndoorBikeData(c.bytes);
        EXPECT_EQ(r.speed, c.speed) << c.what;
        EXPECT_EQ(r.cadence, c.cadence) << c.what;
        EXPECT_EQ(r.totalDistance, c.distance) << c.what;
        EXPECT_EQ(r.power, c.power) << c.what;
        EXPECT_EQ(r.elapsedTime, c.elapsed) << c.what;
        EXPECT_EQ(r.hasCadence, c.hasCadence) << c.what;
        EXPECT_EQ(r.hasPower, c.hasPower) << c.what;
        EXPECT_EQ(r.complete, c.complete) << c.what;
    }
    // Fewer than two bytes cannot hold the flags. They must come back empty rather than as 0,
    // since zero flags would announce a packet with a speed in it.
    for (const Bytes& tooShort : {Bytes{}, Bytes{0x44}}) {
        const auto r = ftms::ParseIndoorBikeData(tooShort);
        EXPECT_FALSE(r.flags);
        EXPECT_FALSE(r.complete);
    }
}

// A response is the code 0x80, the command it answers and a result. A missing result still yields
// the command, with the result left empty, but without the command byte or with another first byte
// there is no response at all.
TEST(FtmsParseTest, ResponsesAndFeature) {
    const auto ok = ftms::ParseControlResponse(Bytes{0x80, 0x00, 0x01});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->requestOpCode, ftms::kOpRequestControl);
    EXPECT_EQ(ok->result, ftms::kResultSuccess);
    const auto cut = ftms::ParseControlResponse(Bytes{0x80, 0x11});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->requestOpCode, ftms::kOpSimulationParameters);
    EXPECT_FALSE(cut->result);
    EXPECT_FALSE(ftms::ParseControlResponse(Bytes{0x20, 0x00, 0x01}));  // no response code
    EXPECT_FALSE(ftms::ParseControlResponse(Bytes{0x80}));
    EXPECT_FALSE(ftms::ParseControlResponse(Bytes{}));

    // The feature value is two 32-bit words, low byte first: 02 40 00 00 gives 0x4002 and 08 20 00
    // 00 gives 0x2008. Three bytes do not fill even the first word, so it stays empty.
    const auto f = ftms::ParseFeature(Bytes{0x02, 0x40, 0, 0, 0x08, 0x20, 0, 0});
    EXPECT_EQ(f.machineFeatures, 0x4002u);
    EXPECT_EQ(f.targetSettings, 0x2008u);
    EXPECT_FALSE(ftms::ParseFeature(Bytes{1, 2, 3}).machineFeatures);
}

TEST(FtmsCommandTest, CommandBytes) {
    EXPECT_EQ(ftms::RequestControl(), Bytes{0x00});
    EXPECT_EQ(ftms::StartOrResume(), Bytes{0x07});
    const struct {
        // The slope is in percent and is sent as signed hundredths, low byte first, in the fourth
        // and fifth bytes. 5.0 becomes 500 = 0x01F4, sent as F4 01, and -2.5 becomes -250 =
        // 0xFF06, sent as 06 FF. The bytes around it are the same for every slope.
        float slope;
        Bytes bytes;
    } slopes[] = {
        {5.0f, {0x11, 0x00, 0x00, 0xF4, 0x01, 0x28, 0x33}},
        {-2.5f, {0x11, 0x00, 0x00, 0x06, 0xFF, 0x28, 0x33}},
        // Single precision gives -995; double arithmetic would give -994 (1E FC).
        {-9.95f, {0x11, 0x00, 0x00, 0x1D, 0xFC, 0x28, 0x33}},
        {0.019f, {0x11, 0x00, 0x00, 0x01, 0x00, 0x28, 0x33}},  // truncated toward zero
        {-0.019f, {0x11, 0x00, 0x00, 0xFF, 0xFF, 0x28, 0x33}},
        // Beyond the signed 16-bit range the grade is held at its end instead of wrapping.
        {400.f, {0x11, 0x00, 0x00, 0xFF, 0x7F, 0x28, 0x33}},
        {-400.f, {0x11, 0x00, 0x00, 0x00, 0x80, 0x28, 0x33}},
        {std::numeric_limits<float>::infinity(), {0x11, 0x00, 0x00, 0xFF, 0x7F, 0x28, 0x33}},
        {std::nanf(""), {0x11, 0x00, 0x00, 0x00, 0x00, 0x28, 0x33}},
    };
    for (const auto& c : slopes) EXPECT_EQ(ftms::SimulationParameters(c.slope), c.bytes) << c.slope;
    // Unlike the slope, the power is not held at a limit. 70000 - 65536 = 4464 = 0x1170, which
    // goes out as 70 11.
    const struct {
        int power;
        Bytes bytes;
    } targets[] = {
        {250, {0x05, 0xFA, 0x00}},
        {0, {0x05, 0x00, 0x00}},
        {70000, {0x05, 0x70, 0x11}},  // low 16 bits
    };
    for (const auto& c : targets) EXPECT_EQ(ftms::TargetPower(c.power), c.bytes) << c.power;
}

// ---- the driver on the registry ----

class FtmsTrainerTest : public RegistryFixture {
protected:
    void SetUp() override {
        // The registry's own 1 s trainer loop stays quiet: these tests make its calls.
        sm().appIsInFocus = false;
        // The device offers one service with three characteristics: 2AD2 brings the bike data,
        // 2ACC is read for the features, and 2AD9 takes the commands and indicates their
        // responses.
        radio.Add({kTrainer,
                   "SMART BIKE",
                   {"ftms"},
                   {{Full("1826"), Full("2AD2")},
                    {Full("1826"), Full("2ACC")},
                    {Full("1826"), Full("2AD9")}}});
        Scan();
    }
    SensorMenuItem* TrainerRow() { return Row(kTrainer, Full("1826")); }
    // The cast is to a reference, so a row that got another driver throws std::bad_cast instead of
    // handing the test a null pointer. The row must already exist, which the scan in SetUp
    // provides.
    FtmsTrainer& Driver() { return dynamic_cast<FtmsTrainer&>(*TrainerRow()->sensor); }

    // Connected, and the first notification's feature read answered.
    void Connect() {
        // Three seconds are needed because the control point is subscribed in a second step, after
        // the bike data. A failed ASSERT in this helper leaves only the helper, not the calling
        // test.
        TrainerRow()->TouchConnect();
        h.Advance(3);
        ASSERT_EQ(TrainerRow()->state, State::connected);
        // The driver uses up its first notification to trigger the feature read. Sending it here
        // means the next one a test sends is parsed.
        Notify(kTrainer, LowerText(Full("2AD2")), {0x44, 0x00, 0xC4, 0x09, 0xB4, 0x00, 0x96, 0x00});
        h.Advance(0.1);
        ASSERT_TRUE(Driver().gotFeature);
        // Drops the subscriptions and the feature read, so later call counts begin at zero.
        h.platform().ble().ClearCalls();
    }
    void Indicate(const Bytes& bytes) {
        Notify(kTrainer, LowerText(Full("2AD9")), bytes);
        h.Advance(0.05);
    }
    // The control point writes since the last look, decoded.
    std::vector<Bytes> Writes() {
        // Clears every recorded call on the way out, not just the writes. A test that also wants
        // to count reads or look for plug-in log lines must do so before calling this.
        std::vector<Bytes> out;
        for (const auto& c : h.platform().ble().CallsTo("androidWriteCharacteristic")) {
            EXPECT_EQ(c.args[0], kTrainer);
            EXPECT_EQ(c.args[1], Full("1826"));
            EXPECT_EQ(c.args[2], Full("2AD9"));
            EXPECT_EQ(c.args[5], "true");  // with response
            // A payload that does not decode becomes an empty command, which then fails the
            // comparison in the test.
            out.push_back(DecodeBase64(c.args[3]).value_or(Bytes{}));
        }
        h.platform().ble().ClearCalls();
        return out;
    }
    // One call of the registry's 1 s trainer loop.
    void Second(bool slope = false) {
        // The call comes first and the second passes afterwards. Anything the call writes is
        // therefore recorded by the time this returns, and two calls in a row are one second
        // apart.
        if (slope)
            Driver().SetTrainerSlope(5.0f);
        else
            Driver().SetTargetPower(250);
        h.Advance(1);
    }
    // Looks for a part of an entry's text, while PluginLogged below wants the whole line. A
    // missing log node fails the test here, so a false result cannot be mistaken for a line that
    // was not written.
    bool InAppLogged(const std::string& text) {
        Node* host = h.Find("MobileAPP/AppLog");
        auto* log = host ? host->GetComponent<AppLog>() : nullptr;
        EXPECT_NE(log, nullptr);
        if (!log) return false;
        for (const auto& e : log->logs())
            if (e.text.find(text) != std::string::npos) return true;
        return false;
    }
    bool PluginLogged(const std::string& line) {
        for (const auto& c : h.platform().ble().CallsTo("androidBluetoothLog"))
            if (!c.args.empty() && c.args[0] == line) return true;
        return false;
    }
    // What Second() writes without a slope: the target power command with 250 = 0x00FA, low byte
    // first.
    static inline const Bytes kTarget{0x05, 0xFA, 0x00};
};

// Connecting is staged. At 1.5 s only the bike data is subscribed and the driver may not write; by
// 3 s the control point has followed, and with it write readiness and the connected state.
TEST_F(FtmsTrainerTest, TheRowIsTheTrainerAndCadenceSourceAndSubscribesItsControlPointLater) {
    ASSERT_NE(TrainerRow(), nullptr);
    EXPECT_EQ(TrainerRow()->typeLabel, "FTMS");
    TrainerRow()->TouchConnect();
    h.Advance(1.5);
    auto subscribed = [&] {
        std::vector<std::string> out;
        for (const auto& c : h.platform().ble().CallsTo("androidSubscribeCharacteristic"))
            out.push_back(c.args[2]);
        return out;
    };
    EXPECT_EQ(subscribed(), std::vector<std::string>{Full("2AD2")});
    EXPECT_FALSE(Driver().writeReady());
    h.Advance(1.5);
    EXPECT_EQ(subscribed(), (std::vector<std::string>{Full("2AD2"), Full("2AD9")}));
    EXPECT_EQ(TrainerRow()->state, State::connected);
    EXPECT_TRUE(Driver().writeReady());
    // One row fills both places, since the trainer also delivers cadence.
    EXPECT_EQ(sm().trainerSource.Get(), TrainerRow());
    EXPECT_EQ(sm().cadenceSource.Get(), TrainerRow());
}

// Connects by hand instead of through Connect(), which would use up the first notification and
// clear the read this test wants to see.
TEST_F(FtmsTrainerTest, TheFirstValueReadsTheFeatureAndLaterOnesAreParsed) {
    TrainerRow()->TouchConnect();
    h.Advance(3);
    const Bytes full{0x44, 0x00, 0xC4, 0x09, 0xB4, 0x00, 0x96, 0x00};
    Notify(kTrainer, LowerText(Full("2AD2")), full);
    h.Advance(0.1);
    const auto reads = h.platform().ble().CallsTo("androidReadCharacteristic");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].args[2], Full("2ACC"));
    EXPECT_EQ(Driver().power(), 0);  // not parsed
    EXPECT_TRUE(Driver().gotFeature);
    EXPECT_TRUE(PluginLogged("ftms feature read"));

    // The same bytes as before now reach the parser, so the difference is the driver's state and
    // not the packet.
    Notify(kTrainer, LowerText(Full("2AD2")), full);
    h.Advance(0.1);
    EXPECT_EQ(Driver().power(), 150);
    EXPECT_EQ(Driver().cadence(), 90);
    EXPECT_FALSE(Driver().cadenceIsInvalid());
    // Without the cadence flag: no cadence; without the power flag: the power stays.
    Notify(kTrainer, LowerText(Full("2AD2")), {0x00, 0x00, 0xC4, 0x09});
    h.Advance(0.1);
    EXPECT_EQ(Driver().cadence(), Icadence::kNoCadence);
    EXPECT_TRUE(Driver().cadenceIsInvalid());
    EXPECT_EQ(Driver().power(), 150);
    // A value cut in its power keeps the cadence it did carry.
    Notify(kTrainer, LowerText(Full("2AD2")), {0x44, 0x00, 0xC4, 0x09, 0xAA, 0x00, 0x2C});
    // AA 00 is 170 half turns = 85 rpm. The power has only its low byte 2C, so it is not taken and
    // the previous 150 W stay.
    h.Advance(0.1);
    EXPECT_EQ(Driver().cadence(), 85);
    EXPECT_EQ(Driver().power(), 150);
    EXPECT_TRUE(h.Logged("cut short"));
    // Silence: both read 0.
    h.Advance(10.5);
    EXPECT_EQ(Driver().power(), 0);
    EXPECT_EQ(Driver().cadence(), 0);
}

// Follows the full exchange: request, wait, grant, start, commands. The first call gives up its
// own target power to ask for control, so the target appears only with a later call.
TEST_F(FtmsTrainerTest, ControlGrantedStartsTheSessionAndCommandsFollow) {
    Connect();
    Second();
    EXPECT_EQ(Driver().state, Control::control_requested);
    EXPECT_EQ(Writes(), std::vector<Bytes>{ftms::RequestControl()});
    // The request's completion is logged in the app.
    h.platform().ble().Post("DidWriteCharacteristic~" + Full("2AD9"));
    h.Advance(0.1);
    EXPECT_TRUE(InAppLogged("FTMS control response Write Succeeded"));
    EXPECT_TRUE(InAppLogged("response: " + Full("2AD9")));
    Second();
    EXPECT_TRUE(Writes().empty());  // waiting for the answer
    // The grant itself triggers the start command. It is written within the indication, without
    // waiting for the next one-second call.
    Indicate({0x80, 0x00, 0x01});
    EXPECT_EQ(Driver().state, Control::control_accepted);
    EXPECT_EQ(Writes(), std::vector<Bytes>{ftms::StartOrResume()});
    // Commands carry no memory of the waiting time: the target dropped while control was pending
    // arrives because the registry repeats its call.
    Second();
    EXPECT_EQ(Writes(), std::vector<Bytes>{kTarget});
    Second(true);
    EXPECT_EQ(Writes(), (std::vector<Bytes>{{0x11, 0x00, 0x00, 0xF4, 0x01, 0x28, 0x33}}));
    h.platform().ble().Post("DidWriteCharacteristic~" + Full("2AD9"));
    h.Advance(0.1);
    // The completion message names only the characteristic, and both commands use the same one.
    // The text therefore has to follow from the command sent last, here the slope.
    EXPECT_TRUE(PluginLogged("FTMS SetIndoorBikeSimulationParameter Write Succeeded"));

    // Responses of other kinds change nothing.
    Indicate({0x80, 0x11, 0x01});
    Indicate({0x20, 0x00, 0x05});
    Indicate({0x80});
    EXPECT_EQ(Driver().state, Control::control_accepted);
}

// Result 5 refuses control. The state goes to none and no start command is written, yet each later
// call still sends its target.
TEST_F(FtmsTrainerTest, ControlNotPermittedStopsNothing) {
    Connect();
    Second();
    Writes();
    Indicate({0x80, 0x00, 0x05});
    EXPECT_EQ(Driver().state, Control::none);
    EXPECT_TRUE(Writes().empty());
    Second();
    Second();
    EXPECT_EQ(Writes(), (std::vector<Bytes>{kTarget, kTarget}));
}

TEST_F(FtmsTrainerTest, WithoutAnAnswerTheFirstCallPastFiveSecondsSwitchesAndTheNextSends) {
    Connect();
    Driver().SetTrainerSlope(1.0f);
    // The slope's first call reads the feature as well.
    EXPECT_EQ(h.platform().ble().CountCalls("androidReadCharacteristic"), 1);
    // Must come after the read count above, because Writes() clears the recorded reads too.
    EXPECT_EQ(Writes(), std::vector<Bytes>{ftms::RequestControl()});
    h.Advance(0.5);
    for (int i = 0; i < 5; ++i) Second();  // 0.5 s to 4.5 s after the request
    EXPECT_EQ(Driver().state, Control::control_requested);
    // The first call past the limit only moves the state to accepted. It sends nothing itself, and
    // no start command is written on this path either.
    Second();  // 5.5 s
    EXPECT_EQ(Driver().state, Control::control_accepted);
    EXPECT_TRUE(Writes().empty());
    Second();
    EXPECT_EQ(Writes(), std::vector<Bytes>{kTarget});
}

// A call that cannot write must leave the state at init. Otherwise the driver would wait for an
// answer to a request that never went out.
TEST_F(FtmsTrainerTest, NothingIsSentWhileTheRegistryIsBusyOrBeforeWriteReady) {
    TrainerRow()->TouchConnect();
    h.Advance(1.5);
    ASSERT_FALSE(Driver().writeReady());
    Second();
    EXPECT_TRUE(Writes().empty());
    h.Advance(1.5);
    ASSERT_TRUE(Driver().writeReady());
    sm().SetBusy(true);
    Second();
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Driver().state, Control::init);
    sm().SetBusy(false);
    // No bike data has arrived in this test, so asking for control does not depend on the feature
    // read.
    Second();
    EXPECT_EQ(Writes(), std::vector<Bytes>{ftms::RequestControl()});
}

// A trainer gives up control when the link drops: after a reconnect (or a Reset) the driver
// asks for it again instead of sending commands nobody obeys.
TEST_F(FtmsTrainerTest, ControlIsRequestedAgainAfterAReconnectOrReset) {
    Connect();
    Second();
    Indicate({0x80, 0x00, 0x01});
    Second();
    Writes();

    TrainerRow()->Disconnect(false);
    h.Advance(3);
    ASSERT_EQ(TrainerRow()->state, State::disconnected);
    TrainerRow()->TouchConnect();
    h.Advance(3);
    ASSERT_EQ(TrainerRow()->state, State::connected);
    // Discards whatever reconnecting wrote, so the next check sees only what the following call
    // sends.
    Writes();
    Second();
    EXPECT_EQ(Writes(), std::vector<Bytes>{ftms::RequestControl()});
    // Grants control once more, so Reset is tried from the accepted state and not from a pending
    // request.
    Indicate({0x80, 0x00, 0x01});
    Writes();

    Driver().Reset();
    // Set by hand, because no reconnect takes place here to make the driver ready for writing.
    Driver().writeReady(true);
    Second();
    EXPECT_EQ(Writes(), std::vector<Bytes>{ftms::RequestControl()});
}

// ---- the self-test ----

TEST(TestSensorsTest, TheRecordedPacketReachesAFreshTrainer) {
    EngineHarness h;
    const auto trainer = TestSensors::TestFTMS_Read(TestSensors::RecordedPacket());
    EXPECT_TRUE(trainer->readReady());
    EXPECT_EQ(trainer->power(), 105);
    EXPECT_EQ(trainer->cadence(), 67);
    EXPECT_FALSE(trainer->cadenceIsInvalid());
    // The packet has the flags 0x0854: cadence, distance, power and elapsed time, with the speed
    // present because bit 0 is clear.
    const auto record = ftms::ParseIndoorBikeData(TestSensors::RecordedPacket());
    EXPECT_EQ(record.flags, 0x0854);
    EXPECT_EQ(record.speed, 2283);
    EXPECT_EQ(record.totalDistance, 1261);
    EXPECT_EQ(record.elapsedTime, 2223);

    // The direct call above may have logged as well. Clearing first makes sure the line found
    // below comes from the component.
    h.ClearLogs();
    // Adding the component is enough to run the self-test; no time has to pass before its line is
    // checked.
    h.engine().CreateNode("SelfTest")->AddComponent<TestSensors>();
    EXPECT_TRUE(h.Logged("FTMS self-test: power 105 W, cadence 67 rpm"));
}

}  // namespace
}  // namespace nolvi::testing
