/*
 * Checks the byte parsing and silence handling that sensor drivers share, using a small power
 * meter driver defined here. Values go in through SensorManager::ReadSafely, which calls the
 * driver's Read; Read takes its fields with GetCharacteristicValue, and a field outside the bytes
 * throws, so ReadSafely returns false. A value read whole also renews the time of last data, from
 * which IsTimedOut decides whether the meter still reports its readings or 0. The harness moves
 * the clock, so silences are exact.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "sensors/CommonSensor.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"
#include "sensors/SensorManager.h"
#include "support/Harness.h"

namespace nolvi {
namespace {

using testing::EngineHarness;
using Bytes = std::vector<std::uint8_t>;

// A power meter with a cycling-power-like value: flags, power (16 bits), cadence when flag 1.
class FakeMeter : public CommonSensor, public IPower, public Icadence {
public:
    bool readReady() const override { return readReady_; }
    void readReady(bool v) override { readReady_ = v; }
    bool writeReady() const override { return writeReady_; }
    void writeReady(bool v) override { writeReady_ = v; }
    bool Custom() const override { return false; }
    bool timedOut() const override { return IsTimedOut(); }
    std::string name() const override { return "Fake Meter"; }
    SensorType sensorType() const override { return SensorType::power; }
    std::string ServiceUUID() const override { return SensorManager::FullUUID("1818"); }
    std::string SubscribeCharacteristic() const override { return SensorManager::FullUUID("2A63"); }
    std::optional<std::string> WriteCharacteristic() const override { return std::nullopt; }
    bool SubscribeToWrite() const override { return false; }
    std::string address() const override { return address_; }
    void address(const std::string& v) override { address_ = v; }
    void Read(SensorBytes bytes) override {
        const auto flags = static_cast<int>(SensorManager::GetCharacteristicValue(bytes, 8, 0));
        const auto watts = static_cast<int>(SensorManager::GetCharacteristicValue(bytes, 16, 1));
        // Starts from the stored cadence, so a value without flag 1 leaves the cadence as it was.
        int rpm = cadence_;
        if (flags & 1) rpm = static_cast<int>(SensorManager::GetCharacteristicValue(bytes, 8, 3));
        // Only a value parsed whole changes the readings.
        power_ = watts;
        cadence_ = rpm;
        // Must stay after the parsing: a field that throws skips this line, so a broken value does
        // not prolong the meter's life.
        ResetTimeOuT();
    }
    void Indicate(SensorBytes) override { NotImplemented(name(), "Indicate"); }
    void Write(SensorBytes) override { NotImplemented(name(), "Write"); }
    // Clears the readings but not the time of last data, so a silence already running goes on
    // counting.
    void Reset() override { power_ = 0, cadence_ = kNoCadence; }

    // Silence hides the reading without erasing it: power_ keeps its last value until the next
    // Read or Reset.
    int power() const override { return IsTimedOut() ? 0 : power_; }
    int cadence() const override { return IsTimedOut() ? 0 : cadence_; }
    // Looks at the stored cadence, not at cadence(), so the 0 reported during silence does not
    // affect the answer.
    bool cadenceIsInvalid() const override { return cadence_ > 254; }

private:
    bool readReady_ = false, writeReady_ = false;
    std::string address_;
    int power_ = 0, cadence_ = kNoCadence;
};

TEST(SensorUtilitiesTest, FullUuidPutsTheShortIdOnTheBluetoothBase) {
    EXPECT_EQ(SensorManager::FullUUID("180D"), "0000180D-0000-1000-8000-00805F9B34FB");
    EXPECT_EQ(SensorManager::FullUUID("2A63"), "00002A63-0000-1000-8000-00805F9B34FB");
}

TEST(SensorUtilitiesTest, FieldsAreUnsignedLittleEndian) {
    struct Case {
        Bytes bytes;
        int size, at;
        double value;
    };
    // The size is in bits, the position in bytes. The low byte comes first: 34 12 is 0x1234, or
    // 4660. The 32-bit rows have the top bit set and would come out negative if read as signed.
    const Case cases[] = {
        {{0x34, 0x12}, 16, 0, 4660},
        {{0xFF}, 8, 0, 255},
        {{0x01, 0x00, 0x00, 0x80}, 32, 0, 2147483649.0},
        {{0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 32, 1, 4294967295.0},
        {{0x00, 0x00, 0xCD, 0xAB}, 16, 2, 0xABCD},
        {{0x01, 0x02, 0x03}, 8, 2, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SensorManager::GetCharacteristicValue(c.bytes, c.size, c.at), c.value)
            << c.size << " bits at " << c.at;
}

TEST(SensorUtilitiesTest, AFieldPastTheEndIsAnError) {
    struct Case {
        Bytes bytes;
        int size, at;
    };
    // Besides fields that run off the end, these cover positions where a careless bounds check
    // fails: -1, and INT_MAX, where adding the field's length overflows an int. The last two rows
    // lie within the bytes, but widths of 24 and 0 bits are refused as well.
    const Case cases[] = {
        {{}, 8, 0},
        {{0x34}, 16, 0},
        {{1, 2, 3}, 32, 0},
        {{1, 2}, 8, 2},
        {{1, 2, 3, 4}, 16, 3},
        {{1, 2}, 8, -1},
        {{1, 2}, 16, INT_MAX},
        {{1, 2, 3}, 24, 0},
        {{1, 2}, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_THROW(SensorManager::GetCharacteristicValue(c.bytes, c.size, c.at),
                     SensorManager::ValueOutOfRange)
            << c.bytes.size() << " bytes, " << c.size << " bits at " << c.at;
}

class SensorBaseTest : public ::testing::Test {
protected:
    EngineHarness h;
    FakeMeter meter;
};

TEST_F(SensorBaseTest, ASilenceOfExactlyTenSecondsIsNotATimeOut) {
    // Moves off time 0 first, so the silence is measured from the reset and not from start-up.
    h.Advance(5);
    meter.ResetTimeOuT();
    h.Advance(10);
    EXPECT_FALSE(meter.timedOut());
    h.StepFrames(2);  // 10.017 s
    EXPECT_TRUE(meter.timedOut());
    meter.ResetTimeOuT();
    EXPECT_FALSE(meter.timedOut());
}

TEST_F(SensorBaseTest, SilenceFromStartUpCountsToo) {
    FakeMeter fresh;  // never heard anything: its last data is at time 0
    ASSERT_TRUE(SensorManager::ReadSafely(meter, Bytes{0x00, 0xC8, 0x00}));  // 200 W at t = 0
    h.Advance(10);
    EXPECT_FALSE(fresh.timedOut());
    EXPECT_EQ(meter.power(), 200);
    h.StepFrames(1);
    EXPECT_TRUE(fresh.timedOut());
    EXPECT_TRUE(meter.timedOut());
    EXPECT_EQ(meter.power(), 0);
    ASSERT_TRUE(SensorManager::ReadSafely(meter, Bytes{0x00, 0xFA, 0x00}));
    EXPECT_EQ(meter.power(), 250);
}

TEST_F(SensorBaseTest, AShortValueIsDroppedAndTheReadingsStay) {
    ASSERT_TRUE(SensorManager::ReadSafely(meter, Bytes{0x01, 0x2C, 0x01, 90}));
    EXPECT_EQ(meter.power(), 300);
    EXPECT_EQ(meter.cadence(), 90);
    const float heardAt = meter.lastDataTimeStamp;
    h.Advance(1);

    // Cadence promised by the flags but missing; then a value cut inside the power field.
    EXPECT_FALSE(SensorManager::ReadSafely(meter, Bytes{0x01, 0x90, 0x01}));
    // The power field needs bytes 1 and 2, and this value ends after byte 1.
    EXPECT_FALSE(SensorManager::ReadSafely(meter, Bytes{0x00, 0x90}));
    EXPECT_EQ(meter.power(), 300);
    EXPECT_EQ(meter.cadence(), 90);
    EXPECT_EQ(meter.lastDataTimeStamp, heardAt);  // a dropped value is no sign of life
    EXPECT_TRUE(h.Logged("SensorManager: Fake Meter value 019001 dropped"));

    // Nothing else is affected: the next good value is taken.
    ASSERT_TRUE(SensorManager::ReadSafely(meter, Bytes{0x01, 0x90, 0x01, 85}));
    EXPECT_EQ(meter.power(), 400);
    EXPECT_EQ(meter.cadence(), 85);
}

}  // namespace
}  // namespace nolvi
