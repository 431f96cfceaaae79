/*
 * Checks the standard heart rate, power and speed/cadence sensors from raw bytes up to the values
 * the app reads. Parser tables come first, then the crank arithmetic that turns two revolution
 * events into a cadence, and then the drivers that combine both. The drivers get a fake link that
 * records their requests and lets a test decide when a read completes, while one test uses the
 * real gateway to count cadence removals. Much of the expected behaviour depends on earlier
 * values: the power meter needs its feature first, a cadence needs a previous event, and silence
 * hides stored values. The last tests cover sensors that mirror the rider's values or give a fixed
 * power.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "link/MobileGateway.h"
#include "sensors/CrankCadence.h"
#include "sensors/FakePower.h"
#include "sensors/GenericHR.h"
#include "sensors/GenericPower.h"
#include "sensors/GenericSpeedCad.h"
#include "sensors/Profiles.h"
#include "sensors/ScreenSensors.h"
#include "sensors/SensorManager.h"
#include "support/Harness.h"
#include "support/LogCapture.h"

namespace nolvi {
namespace {

using namespace profiles;
using testing::AppHarness;
using testing::EngineHarness;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kAddress = "AA:BB:CC:DD:EE:FF";

// ---- parsers ----

TEST(ProfileParseTest, HeartRateIsEightOrSixteenBitsByFlag) {
    // Bit 0 of the first byte chooses the width: 48 alone is 72, and 2C 01 is 0x012C = 300. A
    // 16-bit value with one byte missing gives nothing, not its low byte.
    const struct {
        Bytes bytes;
        std::optional<int> hr;
    } cases[] = {
        {{0x00, 0x48}, 72},
        {{0x01, 0x2C, 0x01}, 300},
        {{0x16, 0x48, 0xFF, 0xFF}, 72},  // contact and RR flags are not read
        {{0x01, 0x2C}, std::nullopt},    // 16-bit value cut off
        {{0x00}, std::nullopt},
        {{}, std::nullopt},
    };
    // The rows have no label, so a failure prints the packet's length instead.
    for (const auto& c : cases) EXPECT_EQ(ParseHeartRate(c.bytes).hr, c.hr) << c.bytes.size();
}

// After the 16 flag bits and the signed power come the optional fields: one byte of balance for
// bit 0, two of torque for bit 2, six of wheel data for bit 4 and four of crank data for bit 5.
// With 25 00 the crank therefore starts after 32 and 11 22, giving 0x65 = 101 turns at 0x0800 =
// 2048.
TEST(ProfileParseTest, CyclingPowerOffsetsFollowTheFlags) {
    const struct {
        const char* what;
        Bytes bytes;
        std::optional<int> power;
        // Taken from the flags alone, so both can be true while the data is missing. When the
        // wheel data is cut, the crank must not be read from the bytes left over.
        bool hasWheel, hasCrank;
        std::optional<Revolutions> crank;
        bool complete;
    } cases[] = {
        {"crank only",
         {0x20, 0x00, 0x96, 0x00, 0x64, 0x00, 0x00, 0x04},
         150,
         false,
         true,
         Revolutions{100, 1024},
         true},
        {"balance, torque and crank",
         {0x25, 0x00, 0x96, 0x00, 0x32, 0x11, 0x22, 0x65, 0x00, 0x00, 0x08},
         150,
         false,
         true,
         Revolutions{101, 2048},
         true},
        {"wheel skipped before crank",
         {0x30, 0x00, 0xC8, 0x00, 1, 2, 3, 4, 5, 6, 0x0A, 0x00, 0x10, 0x00},
         200,
         true,
         true,
         Revolutions{10, 16},
         true},
        {"back-pedalling reads 0", {0x00, 0x00, 0xFD, 0xFF}, 0, false, false, std::nullopt, true},
        {"the signed top", {0x00, 0x00, 0xFF, 0x7F}, 32767, false, false, std::nullopt, true},
        {"the signed bottom", {0x00, 0x00, 0x00, 0x80}, 0, false, false, std::nullopt, true},
        {"high flag byte ignored", {0x00, 0x20, 0x10, 0x00}, 16, false, false, std::nullopt, true},
        {"crank cut off keeps power",
         {0x20, 0x00, 0x96, 0x00, 0x64, 0x00, 0x00},
         150,
         false,
         true,
         std::nullopt,
         false},
        {"wheel cut off stops before crank",
         {0x30, 0x00, 0x96, 0x00, 1, 2, 3, 4, 5},
         150,
         true,
         true,
         std::nullopt,
         false},
        {"power cut off", {0x20, 0x00, 0x96}, std::nullopt, false, true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto r = ParseCyclingPower(c.bytes);
        EXPECT_EQ(r.power, c.power) << c.what;
        EXPECT_EQ(r.hasWheel, c.hasWheel) << c.what;
        EXPECT_EQ(r.hasCrank, c.hasCrank) << c.what;
        EXPECT_EQ(r.crank, c.crank) << c.what;
        EXPECT_EQ(r.complete, c.complete) << c.what;
    }
    // An empty packet has no flags, which differs from flags that are all zero.
    EXPECT_FALSE(ParseCyclingPower(Bytes{}).flags);
}

// Here the flags are a single byte. The wheel has a 32-bit count and a 16-bit time, the crank 16
// bits for each, and times count 1/1024 s. In the row with both, 0 and 1 form the time 256 and 0
// and 3 form 768.
TEST(ProfileParseTest, SpeedCadenceCrankFollowsTheWheel) {
    const struct {
        const char* what;
        Bytes bytes;
        // The wheel count needs more than a signed 32-bit integer: 10 00 00 80 is 0x80000010 and
        // must not turn negative.
        std::optional<Revolutions> wheel, crank;
        bool complete;
    } cases[] = {
        {"nothing", {0x00}, std::nullopt, std::nullopt, true},
        {"wheel",
         {0x01, 0x10, 0x00, 0x00, 0x80, 0x00, 0x04},
         Revolutions{0x80000010LL, 1024},
         std::nullopt,
         true},
        {"crank", {0x02, 0x05, 0x00, 0x00, 0x02}, std::nullopt, Revolutions{5, 512}, true},
        {"both",
         {0x03, 1, 0, 0, 0, 0, 1, 7, 0, 0, 3},
         Revolutions{1, 256},
         Revolutions{7, 768},
         true},
        {"crank cut off", {0x03, 1, 0, 0, 0, 0, 1, 7, 0}, Revolutions{1, 256}, std::nullopt, false},
        {"wheel cut off", {0x03, 1, 0, 0}, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto r = ParseSpeedCadence(c.bytes);
        EXPECT_EQ(r.wheel, c.wheel) << c.what;
        EXPECT_EQ(r.crank, c.crank) << c.what;
        EXPECT_EQ(r.complete, c.complete) << c.what;
    }
}

// The two bits are the upper half of the third byte's low six: 0x30 gives 3, 0x20 gives 2 and 0x10
// gives 1. Doubling on 2 would be wrong, since that value does not say the meter measures one side
// only.
TEST(ProfileParseTest, OnlyTheReservedDistributedValueDoublesPower) {
    const struct {
        Bytes bytes;
        bool features, distributed;
    } cases[] = {
        {{0x00, 0x00, 0x30, 0x00}, true, true},   // bits 20 and 21: 3
        {{0xFF, 0xFF, 0x20, 0xFF}, true, false},  // 2: can be part of a distributed system
        {{0x00, 0x00, 0x10, 0x00}, true, false},  // 1
        {{0x00, 0x00, 0x30}, false, false},       // shorter than the 32-bit field
    };
    for (const auto& c : cases) {
        const auto r = ParsePowerFeature(c.bytes);
        EXPECT_EQ(r.features.has_value(), c.features);
        EXPECT_EQ(r.distributedPower, c.distributed);
    }
}

// ---- crank cadence ----

TEST(CrankCadenceTest, OneRevolutionPerSecondIsSixtyAndTheFirstGivesNone) {
    // Cadence is turns * 60 * 1024 / ticks: (101 - 100) * 61440 / (2048 - 1024) = 60. Both
    // variants share this and differ only in their limits.
    for (auto variant : {CadenceVariant::power, CadenceVariant::speedCadence}) {
        CadenceState s;
        // A value the calculation would not produce here, so it shows that the first event only
        // stores its count and time.
        s.cadence = 42;
        ComputeCrankCadence(variant, s, 100, 1024);
        EXPECT_EQ(s.cadence, 42);
        ComputeCrankCadence(variant, s, 101, 2048);
        EXPECT_EQ(s.cadence, 60);
        EXPECT_EQ(s.crank.lastRevolutions, 101);
        EXPECT_EQ(s.crank.lastEventTime, 2048);
    }
}

TEST(CrankCadenceTest, CoastingZeroesAfterTheVariantsLimit) {
    const struct {
        CadenceVariant variant;
        // The number of packets without a new event that still keep the old cadence. A sensor may
        // report more often than the crank turns, so a single repeat does not mean the rider
        // stopped.
        int limit;
    } cases[] = {{CadenceVariant::power, 24}, {CadenceVariant::speedCadence, 6}};
    for (const auto& c : cases) {
        CadenceState s;
        ComputeCrankCadence(c.variant, s, 100, 1024);
        ComputeCrankCadence(c.variant, s, 101, 2048);
        for (int k = 1; k <= c.limit; ++k) {
            // A repeated time or a repeated count both count as no new event.
            ComputeCrankCadence(c.variant, s, k % 2 ? 101 : 102, 2048);
            ASSERT_EQ(s.cadence, 60) << c.limit << " " << k;
        }
        // One packet past the limit brings the zero. Its count is stored although the time stands
        // still: the next event is 103 - 102 = 1 turn in 1024 ticks, 60 rpm, where measuring from
        // 101 would give 120.
        ComputeCrankCadence(c.variant, s, 102, 2048);
        EXPECT_EQ(s.cadence, 0) << c.limit;
        // Pedalling again restarts the count.
        ComputeCrankCadence(c.variant, s, 103, 3072);
        EXPECT_EQ(s.cadence, 60);
        EXPECT_EQ(s.coastingCounter, 0);
    }
}

// When the 16-bit time or count runs backwards, no cadence is calculated from that packet. It
// becomes the new starting point and the old cadence stays.
TEST(CrankCadenceTest, AWrapOnlyRebases) {
    CadenceState s;
    ComputeCrankCadence(CadenceVariant::power, s, 10, 64000);
    ComputeCrankCadence(CadenceVariant::power, s, 11, 65000);  // 60 rpm (1000/1024 s)
    const int before = s.cadence;
    // One turn in 1000 ticks is 61440 / 1000 = 61.44, kept as 61. That differs from the 60
    // expected after the wrap, so the two can be told apart.
    ASSERT_EQ(before, 61);
    // Set by hand to show that a wrap counts as movement and ends a coasting run.
    s.coastingCounter = 3;
    ComputeCrankCadence(CadenceVariant::power, s, 12, 500);
    EXPECT_EQ(s.cadence, before);
    EXPECT_EQ(s.coastingCounter, 0);
    // Measured from the rebased event: 1524 - 500 = 1024 ticks for one turn.
    ComputeCrankCadence(CadenceVariant::power, s, 13, 1524);
    EXPECT_EQ(s.cadence, 60);
    // The count wrapping behaves the same.
    ComputeCrankCadence(CadenceVariant::power, s, 2, 2548);
    EXPECT_EQ(s.cadence, 60);
}

TEST(CrankCadenceTest, AboveTheVariantsRange) {
    CadenceState p;
    ComputeCrankCadence(CadenceVariant::power, p, 0, 0 + 1);
    // 17 turns in 4096 ticks, which is 4 s, are 255 rpm. The power variant stores that value and
    // marks it invalid; the next event with 6 turns in 4 s gives 90 and clears the mark.
    ComputeCrankCadence(CadenceVariant::power, p, 17, 4097);  // 255 rpm
    EXPECT_EQ(p.cadence, 255);
    EXPECT_TRUE(p.invalid);
    ComputeCrankCadence(CadenceVariant::power, p, 23, 4097 + 4096);  // 90 rpm
    EXPECT_EQ(p.cadence, 90);
    EXPECT_FALSE(p.invalid);
    // A burst that would not fit an int is just invalid.
    ComputeCrankCadence(CadenceVariant::power, p, 65535, 4097 + 4097);
    EXPECT_TRUE(p.invalid);

    CadenceState s;
    ComputeCrankCadence(CadenceVariant::speedCadence, s, 0, 1);
    ComputeCrankCadence(CadenceVariant::speedCadence, s, 3, 1025);  // 180
    // 5 turns in one second. This variant drops the value and keeps 180 without marking anything
    // invalid, unlike the power variant above.
    ComputeCrankCadence(CadenceVariant::speedCadence, s, 8, 2049);  // 300: ignored
    EXPECT_EQ(s.cadence, 180);
    EXPECT_FALSE(s.invalid);
}

// ---- drivers ----

// Records what a driver asks of the plug-in.
struct FakeLink {
    struct Call {
        std::string address, service, characteristic;
    };
    std::vector<Call> subscribes, reads;
    // Completions are held back, so a test can send more values, or destroy the driver, before a
    // read finishes.
    std::vector<SensorLink::ReadAction> pendingReads;
    std::vector<std::string> logs;
    int cadenceRemovals = 0;

    // The functions capture this object, so it must outlive every use of the link. In the fixture
    // it does, being a member while the drivers are locals of the test.
    SensorLink Make() {
        SensorLink l;
        // The callbacks are dropped, since tests hand values to the drivers directly through
        // Read().
        l.subscribe = [this](const std::string& a, const std::string& s, const std::string& c,
                             SensorLink::NotificationAction, SensorLink::ValueAction) {
            subscribes.push_back({a, s, c});
        };
        l.read = [this](const std::string& a, const std::string& s, const std::string& c,
                        SensorLink::ReadAction done) {
            reads.push_back({a, s, c});
            pendingReads.push_back(std::move(done));
        };
        l.log = [this](const std::string& t) { logs.push_back(t); };
        l.removeMobileCadence = [this] { ++cadenceRemovals; };
        return l;
    }
};

class GenericDrivers : public ::testing::Test {
protected:
    EngineHarness h;
    FakeLink fake;

    template <class D>
    void Wire(D& d) {
        d.link = fake.Make();
        // Subscriptions and reads carry the driver's address, so it has to be set before the first
        // value arrives.
        d.address(kAddress);
    }
    // Completes the feature read the power meter asked for.
    static void FeatureRead(FakeLink& f, const Bytes& feature) {
        // Completes the latest read and leaves it in the list. The ASSERT leaves only this helper
        // when no read was asked for.
        ASSERT_FALSE(f.pendingReads.empty());
        f.pendingReads.back()(SensorManager::FullUUID("2A65"), feature);
    }
};

// These three drivers only listen, so they name no characteristic to write. Reset is meant for a
// reconnect to the same device: both ready marks fall, the address stays.
TEST_F(GenericDrivers, DriverContract) {
    GenericHR hr;
    GenericPower pm;
    GenericSpeedCad csc;
    const struct {
        ISensor* s;
        const char *name, *service, *characteristic;
        SensorType type;
    } cases[] = {
        {&hr, "Generic Heart Rate", "180D", "2A37", SensorType::hr},
        {&pm, "Generic Power", "1818", "2A63", SensorType::power},
        {&csc, "Generic Cadence", "1816", "2A5B", SensorType::cadence},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.s->name(), c.name);
        EXPECT_EQ(c.s->sensorType(), c.type);
        EXPECT_EQ(c.s->ServiceUUID(), SensorManager::FullUUID(c.service));
        EXPECT_EQ(c.s->SubscribeCharacteristic(), SensorManager::FullUUID(c.characteristic));
        EXPECT_FALSE(c.s->WriteCharacteristic());
        EXPECT_FALSE(c.s->SubscribeToWrite());
        EXPECT_FALSE(c.s->Custom());
        c.s->address("X");
        c.s->readReady(true);
        c.s->writeReady(true);
        EXPECT_EQ(c.s->address(), "X");
        c.s->Reset();
        EXPECT_FALSE(c.s->readReady());
        EXPECT_FALSE(c.s->writeReady());
        EXPECT_EQ(c.s->address(), "X");
    }
}

TEST_F(GenericDrivers, HeartRateIsKeptWhileSilentPowerAndCadenceAreNot) {
    GenericHR hr;
    GenericPower pm;
    GenericSpeedCad csc;
    Wire(hr), Wire(pm), Wire(csc);
    hr.Read(Bytes{0x00, 0x48});
    // This value is used up to ask for the feature. Only after the answer, here without doubling,
    // do the next two count: the first as the crank's starting point, the second for 60 rpm.
    pm.Read(Bytes{0x20, 0x00, 0x96, 0x00, 0x64, 0x00, 0x00, 0x04});
    FeatureRead(fake, Bytes{0, 0, 0, 0});
    pm.Read(Bytes{0x20, 0x00, 0x96, 0x00, 0x64, 0x00, 0x00, 0x04});
    pm.Read(Bytes{0x20, 0x00, 0x96, 0x00, 0x65, 0x00, 0x00, 0x08});
    csc.Read(Bytes{0x02, 0x64, 0x00, 0x00, 0x04});
    // 0x66 - 0x64 = 2 turns in 1024 ticks, so 120 rpm. This driver needs no feature read, and its
    // first value already served as the starting point.
    csc.Read(Bytes{0x02, 0x66, 0x00, 0x00, 0x08});
    EXPECT_EQ(hr.hr(), 72);
    EXPECT_EQ(pm.power(), 150);
    EXPECT_EQ(pm.cadence(), 60);
    EXPECT_EQ(csc.cadence(), 120);

    h.Advance(10.5);
    EXPECT_TRUE(hr.timedOut() && pm.timedOut() && csc.timedOut());
    // The heart rate keeps its last value through the silence. The others read 0, although their
    // timed-out marks are set in the same way.
    EXPECT_EQ(hr.hr(), 72);
    EXPECT_EQ(pm.power(), 0);
    EXPECT_EQ(pm.cadence(), 0);
    EXPECT_EQ(csc.cadence(), 0);

    // Every value shows its sensor is alive, even one that cannot be parsed; what it lacks is
    // said.
    testing::LogCapture log;
    hr.Read(Bytes{0x00, 0x48});
    csc.Read(Bytes{0x00});
    pm.Read(Bytes{0x20});
    EXPECT_FALSE(hr.timedOut());
    EXPECT_FALSE(csc.timedOut());
    EXPECT_FALSE(pm.timedOut());
    // The single byte 20 carries no power, yet 150 is back. Silence only hides the stored value,
    // and any packet uncovers it again.
    EXPECT_EQ(pm.power(), 150);
    EXPECT_TRUE(log.Contains("Generic Power: value 20 is cut short")) << log.lines().size();
}

// The first heart rate value also subscribes 2A53 of service 1814. Later values must not repeat
// that, but Reset allows it once more because a new connection has lost its subscriptions.
TEST_F(GenericDrivers, HeartRateSubscribesRunningCadenceOncePerConnection) {
    GenericHR hr;
    Wire(hr);
    hr.Read(Bytes{0x00, 0x48});
    hr.Read(Bytes{0x01, 0x2C, 0x01});
    EXPECT_EQ(hr.hr(), 300);
    ASSERT_EQ(fake.subscribes.size(), 1u);
    EXPECT_EQ(fake.subscribes[0].address, kAddress);
    EXPECT_EQ(fake.subscribes[0].service, SensorManager::FullUUID("1814"));
    EXPECT_EQ(fake.subscribes[0].characteristic, "00002A53-0000-1000-8000-00805F9B34FB");

    hr.Reset();
    hr.Read(Bytes{0x00, 0x50});
    hr.Read(Bytes{0x00, 0x51});
    EXPECT_EQ(fake.subscribes.size(), 2u);
    EXPECT_EQ(hr.hr(), 0x51);
}

// Until the feature is known the driver cannot tell whether to double the power, so measurements
// are not used. Each one asks again in case the earlier read got no answer.
TEST_F(GenericDrivers, PowerReadsTheFeatureFirst) {
    GenericPower pm;
    Wire(pm);
    const Bytes measurement{0x20, 0x00, 0xFF, 0xFF, 0x64, 0x00, 0x00, 0x04};
    pm.Read(measurement);
    pm.Read(measurement);
    EXPECT_EQ(pm.power(), 0);
    ASSERT_EQ(fake.reads.size(), 2u);  // a lost read is asked again
    EXPECT_EQ(fake.reads[0].address, kAddress);
    EXPECT_EQ(fake.reads[0].service, SensorManager::FullUUID("1818"));
    EXPECT_EQ(fake.reads[0].characteristic, SensorManager::FullUUID("2A65"));

    FeatureRead(fake, Bytes{0x00, 0x00, 0x30, 0x00});  // one side of a distributed system
    EXPECT_TRUE(pm.gotPowerFeature);
    EXPECT_EQ(fake.logs, std::vector<std::string>{"power feature read"});
    pm.Read(Bytes{0x20, 0x00, 0x96, 0x00, 0x64, 0x00, 0x00, 0x04});
    // 0x96 = 150, doubled because bits 20 and 21 of the feature are both set.
    EXPECT_EQ(pm.power(), 300);
    // Back-pedalling is no power, doubled or not.
    pm.Read(measurement);
    EXPECT_EQ(pm.power(), 0);

    // A reconnect parses at once and keeps the crank history.
    pm.Reset();
    pm.Read(Bytes{0x20, 0x00, 0x64, 0x00, 0x65, 0x00, 0x00, 0x08});
    EXPECT_EQ(fake.reads.size(), 2u);
    EXPECT_EQ(pm.power(), 200);
    EXPECT_EQ(pm.cadence(), 60);
}

// The link still holds the completion when the driver is destroyed, so the completion has to
// notice that its driver is gone. An empty log shows it stopped before doing anything.
TEST_F(GenericDrivers, AFeatureReadCompletingAfterTheDriverIsGoneIsIgnored) {
    auto pm = std::make_unique<GenericPower>();
    Wire(*pm);
    pm->Read(Bytes{0x00, 0x00, 0x10, 0x00});
    pm.reset();
    FeatureRead(fake, Bytes{0, 0, 0, 0});
    EXPECT_TRUE(fake.logs.empty());
}

TEST_F(GenericDrivers, SpeedOnlyGivesNoCadence) {
    GenericSpeedCad csc;
    Wire(csc);
    // The wheel turns twice a second: a speed, not a cadence.
    for (int k = 1; k <= 4; ++k) {
        // Two turns in every 1024 ticks would read as 120 rpm if the wheel were taken for the
        // crank.
        const auto w = static_cast<std::uint8_t>(2 * k);
        const auto t = static_cast<std::uint8_t>(4 * k);  // high byte: k * 1024 / 256
        csc.Read(Bytes{0x01, w, 0, 0, 0, 0x00, t});
        EXPECT_EQ(csc.cadence(), Icadence::kNoCadence) << k;
    }
    EXPECT_FALSE(csc.cadenceIsInvalid());
    csc.Read(Bytes{0x00});
    EXPECT_EQ(csc.cadence(), Icadence::kNoCadence);

    // With crank data too, the wheel never stands in for the crank.
    csc.Read(Bytes{0x03, 10, 0, 0, 0, 0x00, 0x14, 50, 0, 0x00, 0x14});
    // The crank goes from 50 to 51 between 0x1400 and 0x1800, which are 1024 ticks, so the cadence
    // is 60 while the wheel turns twice.
    csc.Read(Bytes{0x03, 12, 0, 0, 0, 0x00, 0x18, 51, 0, 0x00, 0x18});
    EXPECT_EQ(csc.cadence(), 60);
    // The crank data repeats 51 at 0x1800 seven times: six repeats are tolerated and the seventh
    // gives 0. The wheel's progress must not restart that count.
    for (int k = 0; k < 7; ++k) {
        const auto t = static_cast<std::uint8_t>(0x1C + 4 * k);
        csc.Read(Bytes{0x03, static_cast<std::uint8_t>(14 + 2 * k), 0, 0, 0, 0x00, t, 51, 0, 0x00,
                       0x18});
    }
    EXPECT_EQ(csc.cadence(), 0);  // coasting while the wheel still turns
}

// Uses the link the driver comes with, replacing only its read, so a removal really passes through
// to the gateway's queue.
TEST(GenericPowerCadenceTest, CadenceRemovalGoesToTheGatewayOncePerChange) {
    AppHarness h;
    ASSERT_NE(MobileGateway::instance, nullptr);
    // Counts over the whole queue, so the results add up through the test: 1 after the first loss
    // and 2 after the second.
    auto removals = [&] {
        int n = 0;
        for (const auto& frame : MobileGateway::instance->PendingPackets()) {
            // The last three characters of a frame are not part of the JSON and have to go before
            // parsing.
            const auto json = nlohmann::json::parse(frame.substr(0, frame.size() - 3));
            if (json.at("request") == "set_remote_sensor") {
                EXPECT_EQ(json.at("payload").at("message"), "nocadence");
                ++n;
            }
        }
        return n;
    };
    GenericPower pm;
    pm.address(kAddress);
    SensorLink::ReadAction done;
    pm.link.read = [&](const std::string&, const std::string&, const std::string&,
                       SensorLink::ReadAction a) { done = std::move(a); };
    pm.Read(Bytes{0x00, 0x00, 0x10, 0x00});
    ASSERT_TRUE(done);
    done("", Bytes{0, 0, 0, 0});

    // Wheel data alone is not a missing cadence, not even the first time.
    const Bytes wheelOnly{0x10, 0x00, 0x10, 0x00, 1, 0, 0, 0, 0, 4};
    pm.Read(wheelOnly);
    EXPECT_FALSE(pm.cadenceIsInvalid());
    EXPECT_EQ(removals(), 0);

    const Bytes noCadence{0x00, 0x00, 0x10, 0x00};
    pm.Read(noCadence);
    EXPECT_TRUE(pm.cadenceIsInvalid());
    // A repeat of the same loss sends nothing more. Only the change from valid to invalid is
    // passed on.
    pm.Read(noCadence);
    EXPECT_EQ(removals(), 1);
    pm.Read(wheelOnly);
    EXPECT_EQ(removals(), 1);

    // Valid again after a reconnect, then lost again: said again.
    pm.Reset();
    EXPECT_FALSE(pm.cadenceIsInvalid());
    pm.Read(noCadence);
    EXPECT_EQ(removals(), 2);
}

// ---- Screen App and test sensors ----

TEST(ScreenSensorsTest, ProxiesReadTheRidersValuesAndZeroWithoutThem) {
    EngineHarness h;
    ScreenHR hr;
    ScreenPower power;
    ScreenSpeedCad cad;
    ScreenTrainer trainer;
    EXPECT_EQ(hr.hr(), 0);
    EXPECT_EQ(power.power(), 0);
    EXPECT_EQ(power.cadence(), 0);
    EXPECT_EQ(cad.cadence(), 0);
    EXPECT_EQ(trainer.power(), 0);
    EXPECT_EQ(trainer.cadence(), 0);

    std::optional<RiderValues> values;
    // The source is global and captures a local variable, so it has to be taken out again before
    // the test ends.
    MyRiderValuesSource() = [&] { return values; };
    EXPECT_EQ(power.power(), 0);  // still none
    values = RiderValues{.hr = 130, .cp = 210, .cc = 88};
    // Slope and target commands must leave the proxy's readings alone: the power below is the
    // rider's 210, not 300.
    trainer.SetTrainerSlope(5);
    trainer.SetTargetPower(300);
    EXPECT_EQ(hr.hr(), 130);
    EXPECT_EQ(power.power(), 210);
    EXPECT_EQ(power.cadence(), 88);
    EXPECT_EQ(cad.cadence(), 88);
    EXPECT_EQ(trainer.power(), 210);
    EXPECT_FALSE(power.cadenceIsInvalid() || trainer.cadenceIsInvalid());
    MyRiderValuesSource() = nullptr;

    // Of these proxies only the heart rate times out without packets. The other three stay alive
    // because their values do not arrive through Read().
    h.Advance(11);
    EXPECT_TRUE(hr.timedOut());
    EXPECT_FALSE(power.timedOut() || cad.timedOut() || trainer.timedOut());
    const struct {
        ISensor* s;
        // The spellings are compared exactly: some drivers give a full lower-case UUID and others
        // the short form 1818, so a caller cannot compare them as plain text.
        const char *name, *service;
        SensorType type;
    } cases[] = {
        {&hr, "Generic Heart Rate", "0000180d-0000-1000-8000-00805f9b34fb", SensorType::hr},
        {&power, "Screen Power", "1818", SensorType::power},
        {&cad, "Generic Cadence", "00001816-0000-1000-8000-00805f9b34fb", SensorType::cadence},
        {&trainer, "Screen trainer", "1818", SensorType::trainer},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.s->name(), c.name);
        EXPECT_EQ(c.s->ServiceUUID(), c.service);
        EXPECT_EQ(c.s->sensorType(), c.type);
        EXPECT_FALSE(c.s->WriteCharacteristic());
    }
}

TEST(ScreenSensorsTest, TestSensorsGiveAFixedPowerAndNoCadence) {
    EngineHarness h;
    FakePower standard;
    FakePower strong(1000);
    // No packet arrives in these 30 s, and neither the power nor the alive state may depend on
    // one.
    h.Advance(30);
    EXPECT_EQ(standard.power(), 150);
    EXPECT_EQ(strong.power(), 1000);
    EXPECT_FALSE(strong.timedOut());
    // The order counts here. The mark is still clear before the first cadence() call, and asking
    // for the cadence returns 255 and sets it.
    EXPECT_FALSE(strong.cadenceIsInvalid());
    EXPECT_EQ(strong.cadence(), 255);
    EXPECT_TRUE(strong.cadenceIsInvalid());
    // Read() ignores its bytes, so even an empty value is accepted, and it puts back the standard
    // 150 W in place of the power given to the constructor.
    strong.Read(Bytes{});
    EXPECT_EQ(strong.power(), 150);
    EXPECT_EQ(strong.name(), "Fake Power");
    EXPECT_EQ(strong.sensorType(), SensorType::power);
}

}  // namespace
}  // namespace nolvi
