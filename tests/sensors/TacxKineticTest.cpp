/*
 * Checks three trainer and power drivers byte by byte: the frames they send, the packets they read
 * and the values that come out. Static builders and decoders are tested on their own with tables
 * of cases, and a templated fixture then runs a whole driver against the test platform. There,
 * packets go in through Read, commands come back out of the logged Bluetooth writes, and the clock
 * is moved to test the 10 s time-out. Helpers for the two Kinetic formats produce packets from the
 * sensor's side, so a test can choose the plain values.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "RegistryFixture.h"
#include "sensors/KurtInRidePower.h"
#include "sensors/KurtSmartControlTrainer.h"
#include "sensors/TaxcTrainer.h"

namespace nolvi::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kinetic = KurtSmartControlTrainer;
using InRide = KurtInRidePower;

constexpr const char* kAddress = "AA:00:00:00:FE:C1";

// The builders return fixed-size arrays. Copying them into vectors lets them be compared with the
// frames written out in the tables.
template <class Array>
Bytes ToBytes(const Array& a) {
    return Bytes(a.begin(), a.end());
}

// The app on the test platform with the plug-in up, a driver made as the registry makes it
// and its plug-in log recorded.
template <class Driver>
class DriverFixture : public RegistryFixture {
protected:
    void SetUp() override {
        sm().appIsInFocus = false;  // the registry's own trainer loop stays quiet
        Scan();
        driver.address(kAddress);
        // The link reports the outcome of a write as a text line, and the tests compare these
        // lines with the expected ones.
        driver.link.log = [this](const std::string& line) { pluginLog.push_back(line); };
        // The drivers send nothing until they are marked ready for writing, so the fixture does
        // this for the command tests. Reset takes it away again.
        driver.writeReady(true);
        // Starting the scan has already logged Bluetooth calls, which must not mix with the
        // driver's own.
        h.platform().ble().ClearCalls();
    }
    void LogInWeighing(float kg) {
        // Logging in creates the user, so it has to come before the weight is set on it.
        LogIn();
        LoginManager::instance->loggedInUserInfo->userWeight = kg;
    }
    // What went out since the last look, decoded; each to the driver's write characteristic,
    // with response.
    std::vector<Bytes> Writes() {
        std::vector<Bytes> out;
        for (const auto& c : h.platform().ble().CallsTo("androidWriteCharacteristic")) {
            EXPECT_EQ(c.args[0], kAddress);
            EXPECT_EQ(c.args[1], driver.ServiceUUID());
            EXPECT_EQ(c.args[2], *driver.WriteCharacteristic());
            EXPECT_EQ(c.args[5], "true");
            // Text that cannot be decoded becomes an empty entry, which keeps the number of writes
            // right and makes the comparison fail.
            out.push_back(DecodeBase64(c.args[3]).value_or(Bytes{}));
        }
        // Emptying the log makes each call return only what was sent after the previous one, so an
        // empty result means that nothing new went out.
        h.platform().ble().ClearCalls();
        return out;
    }
    // Plays the platform's message for a finished write. The short wait lets it be delivered and
    // reach the driver's log.
    void WriteCompletes() {
        h.platform().ble().Post("DidWriteCharacteristic~" + *driver.WriteCharacteristic());
        h.Advance(0.1);
    }

    Driver driver;
    std::vector<std::string> pluginLog;
};

// ---- Tacx ----

TEST(TacxFrameTest, CommandFramesHoldTheirFieldsAndCarryTheChecksum) {
    const Bytes header{0xA4, 0x09, 0x4F, 0x05};
    auto frame = [&](Bytes page) {
        Bytes f = header;
        f.insert(f.end(), page.begin(), page.end());
        // The last byte is the XOR of the twelve before it. For the flat frame the running value
        // is 0xBA before the final 0xFF, and 0xBA ^ 0xFF = 0x45.
        std::uint8_t x = 0;
        for (std::uint8_t b : f) x ^= b;
        f.push_back(x);
        return f;
    };
    // Numbers go low byte first. The grade is sent as (grade + 200) * 100, so 5 % is 20500 =
    // 0x5014, bytes 14 50. Power is in quarter watts: 200 W is 800 = 0x0320, and 16383 W is 65532,
    // the largest whole watt that fits 16 bits. Weight is in hundredths of a kilogram, so 75 kg is
    // 7500 = 0x1D4C.
    const struct {
        const char* what;
        TaxcTrainer::Page page;
        Bytes frame;
    } cases[] = {
        {"flat",
         TaxcTrainer::TrackResistance(0),
         {0xA4, 0x09, 0x4F, 0x05, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x4E, 0xFF, 0x45}},
        {"5 %",
         TaxcTrainer::TrackResistance(5.0f),
         {0xA4, 0x09, 0x4F, 0x05, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x50, 0xFF, 0x6F}},
        {"-250 % held at -200 %", TaxcTrainer::TrackResistance(-250),
         frame({0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF})},
        {"250 % held at 200 %", TaxcTrainer::TrackResistance(250),
         frame({0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x9C, 0xFF})},
        {"NaN is flat", TaxcTrainer::TrackResistance(std::nanf("")),
         frame({0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x4E, 0xFF})},
        {"200 W",
         TaxcTrainer::TargetPower(200),
         {0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0A}},
        {"below 0 W sends 0", TaxcTrainer::TargetPower(-5),
         frame({0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {"16383 W is the largest", TaxcTrainer::TargetPower(16383),
         frame({0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF})},
        {"20000 W sends the largest, not a wrapped value", TaxcTrainer::TargetPower(20000),
         frame({0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF})},
        {"75 kg",
         TaxcTrainer::UserConfiguration(75),
         {0xA4, 0x09, 0x4F, 0x05, 0x37, 0x4C, 0x1D, 0xFF, 0x8F, 0x00, 0xFF, 0x00, 0x0E}},
        {"700 kg held at the field's end", TaxcTrainer::UserConfiguration(700),
         frame({0x37, 0xFF, 0xFF, 0xFF, 0x8F, 0x00, 0xFF, 0x00})},
        {"a negative weight sends 0", TaxcTrainer::UserConfiguration(-3),
         frame({0x37, 0x00, 0x00, 0xFF, 0x8F, 0x00, 0xFF, 0x00})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToBytes(TaxcTrainer::BuildFrame(c.page)), c.frame) << c.what;
}

using TacxTrainerTest = DriverFixture<TaxcTrainer>;

// Page 25 with power 0x12C and cadence 90; byte 10 carries the power's top bits and the status.
Bytes TrainerData(std::uint8_t byte10, std::uint8_t cadence = 0x5A) {
    // The power's low byte is at index 9 and its top four bits are the low half of byte 10, so
    // 0x2C with 0x41 gives 0x12C = 300. The upper half, 4 in 0x41, is the trainer's request for
    // the user configuration.
    return {0xA4, 0x09, 0x4E, 0x05, 0x19, 0x00, cadence, 0x00, 0x00, 0x2C, byte10, 0x00, 0x00};
}

TEST_F(TacxTrainerTest, TrainerDataGivesPowerAndCadenceAndAnswersTheConfigurationRequest) {
    EXPECT_TRUE(driver.Custom());
    LogInWeighing(75);
    // One packet does two things: it sets power and cadence, and its request bit makes the driver
    // answer with the rider's weight.
    driver.Read(TrainerData(0x41));
    EXPECT_EQ(driver.power(), 300);
    EXPECT_EQ(driver.cadence(), 90);
    EXPECT_FALSE(driver.cadenceIsInvalid());
    const Bytes userConfig = ToBytes(TaxcTrainer::BuildFrame(TaxcTrainer::UserConfiguration(75)));
    EXPECT_EQ(Writes(), std::vector<Bytes>{userConfig});
    WriteCompletes();
    EXPECT_EQ(pluginLog, std::vector<std::string>{"Write Succeeded"});
    // Asked again, sent again.
    driver.Read(TrainerData(0x41));
    EXPECT_EQ(Writes(), std::vector<Bytes>{userConfig});

    // The same power without the request bit, so the values stay and no configuration is sent.
    driver.Read(TrainerData(0x01));
    EXPECT_EQ(driver.power(), 300);
    EXPECT_TRUE(Writes().empty());

    // A cadence byte of 0xFF is still returned as 255 but marked invalid. The next valid packet
    // lifts the mark.
    driver.Read(TrainerData(0x01, 0xFF));
    EXPECT_EQ(driver.cadence(), 255);
    EXPECT_TRUE(driver.cadenceIsInvalid());
    driver.Read(TrainerData(0x01));
    EXPECT_FALSE(driver.cadenceIsInvalid());
}

TEST_F(TacxTrainerTest, ThePowerFieldsNoValueKeepsTheLastPower) {
    driver.Read(TrainerData(0x01));
    ASSERT_EQ(driver.power(), 300);
    // 0xFFF is the field's "no value", not 4095 W; the cadence beside it still counts.
    Bytes none = TrainerData(0x0F, 0x50);
    // With byte 10 at 0x0F this makes 0xFFF, the one value that is not a power. The cadence byte
    // 0x50 beside it is 80 and is taken.
    none[9] = 0xFF;
    driver.Read(none);
    EXPECT_EQ(driver.power(), 300);
    EXPECT_EQ(driver.cadence(), 80);
    // One below it is a power.
    none[9] = 0xFE;
    driver.Read(none);
    EXPECT_EQ(driver.power(), 4094);
}

TEST_F(TacxTrainerTest, NoRiderNoConfiguration) {
    // The packet asks for the configuration, but nobody is logged in and there is no weight to
    // send. The power is read all the same.
    driver.Read(TrainerData(0x41));
    EXPECT_EQ(driver.power(), 300);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(TacxTrainerTest, OtherPagesAndShortFramesOnlyRestartTheTimeOut) {
    driver.Read(TrainerData(0x01));
    h.Advance(9);
    // If this page were taken for trainer data it would give 0x52C = 1324 W and 16 rpm, so the
    // unchanged 300 and 90 show that its number was looked at.
    Bytes otherPage = TrainerData(0x05, 0x10);
    otherPage[4] = 0x10;
    driver.Read(otherPage);
    // By now 18 s have passed since the trainer data, so the driver is still alive only because
    // the other page restarted the wait.
    h.Advance(9);
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(driver.power(), 300);
    EXPECT_EQ(driver.cadence(), 90);

    // Cut before the power: nothing is taken, nothing is sent, the cut is logged.
    LogInWeighing(75);
    Bytes cut = TrainerData(0x43, 0x40);
    // Ten bytes end just before byte 10, which holds the top of the power and the request. Neither
    // the cadence, which is present, nor an answer may come from such a frame.
    cut.resize(10);
    driver.Read(cut);
    driver.Read(Bytes{0xA4, 0x09});
    driver.Read(Bytes{0xA4, 0x09, 0x4E, 0x05});  // ends right before the page number
    EXPECT_EQ(driver.power(), 300);
    EXPECT_EQ(driver.cadence(), 90);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(h.CountLogged("cut short"), 3);

    // The cut frames restarted the wait too, so it runs out 10 s after them, and power and cadence
    // then read 0.
    h.Advance(10.5);
    EXPECT_EQ(driver.power(), 0);
    EXPECT_EQ(driver.cadence(), 0);
}

TEST_F(TacxTrainerTest, CommandsGoOutOnlyWhileWriteReadyAndTheRegistryIsNotBusy) {
    driver.SetTrainerSlope(5.0f);
    driver.SetTargetPower(200);
    EXPECT_EQ(Writes(), (std::vector<Bytes>{
                            ToBytes(TaxcTrainer::BuildFrame(TaxcTrainer::TrackResistance(5.0f))),
                            ToBytes(TaxcTrainer::BuildFrame(TaxcTrainer::TargetPower(200)))}));
    LogInWeighing(75);
    // A command given while the registry is busy is dropped and not kept for later: the single
    // check at the end still finds no write after the registry is free again.
    sm().SetBusy(true);
    driver.SetTargetPower(200);
    driver.Read(TrainerData(0x41));
    sm().SetBusy(false);
    driver.readReady(true);
    // Reset takes back both ready marks, so from here on neither a command nor the answer to a
    // configuration request may go out.
    driver.Reset();
    EXPECT_FALSE(driver.writeReady());
    EXPECT_FALSE(driver.readReady());
    driver.SetTrainerSlope(1.0f);
    driver.Read(TrainerData(0x41));
    EXPECT_TRUE(Writes().empty());
}

// ---- Kinetic Smart Control ----

TEST(KineticCommandTest, TableAndScrambledCommands) {
    const Bytes start(Kinetic::Crc8Table().begin(), Kinetic::Crc8Table().begin() + 8);
    EXPECT_EQ(start, (Bytes{0x00, 0x91, 0xE3, 0x72, 0x07, 0x96, 0xE4, 0x75}));
    EXPECT_EQ(Kinetic().crc8_table, Kinetic::Crc8Table());

    const struct {
        const char* what;
        Bytes plain, sent;
    } cases[] = {
        {"ERG 200 W, salt 00", Kinetic::ErgCommand(200, 0x00), {0x93, 0x8E, 0x0A, 0x25, 0x00}},
        {"ERG 200 W, salt 5A", Kinetic::ErgCommand(200, 0x5A), {0x12, 0xFF, 0xCF, 0x23, 0x5A}},
        {"72 kg at 5 %, salt 00",
         Kinetic::SimulationCommand(72, 5.0f, 0x00),
         {0x93, 0x8D, 0x64, 0x6F, 0x33, 0x7E, 0xA9, 0x37, 0x50, 0x98, 0xF2, 0x57, 0x00}},
    };
    // Each expected list ends in the salt itself, so the receiver can read it. The same 200 W
    // gives different bytes in front of it for salt 00 and 5A.
    for (const auto& c : cases) EXPECT_EQ(Kinetic::Scramble(c.plain), c.sent) << c.what;
    // Here the plain numbers go high byte first. Bytes 2 and 3 hold the weight, 0x1C20 = 7200 for
    // 72 kg, bytes 8 and 9 the grade, 0x01F4 = 500 for 5 %, and the last byte is the salt.
    EXPECT_EQ(
        Kinetic::SimulationCommand(72, 5.0f, 0x00),
        (Bytes{0x00, 0x03, 0x1C, 0x20, 0x00, 0x28, 0x17, 0x70, 0x01, 0xF4, 0x00, 0x00, 0x00}));
}

TEST(KineticCommandTest, FieldsAreHeldNeverWrapped) {
    auto field = [](const Bytes& plain, std::size_t at) { return plain[at] << 8 | plain[at + 1]; };
    // The grade is a signed 16-bit number in hundredths: -3 % is -300, which is 0xFED4. Weight and
    // watts are unsigned and stop at 65535. 655.36 kg would be 65536, one more than fits, and
    // would wrap to 0 if it were not held.
    const struct {
        const char* what;
        Bytes plain;
        std::size_t at;
        int value;
    } cases[] = {
        {"60 % sent as 45 %", Kinetic::SimulationCommand(72, 60, 0), 8, 4500},
        {"-60 % sent as -45 %", Kinetic::SimulationCommand(72, -60, 0), 8, 0x10000 - 4500},
        {"-3 %", Kinetic::SimulationCommand(72, -3, 0), 8, 0xFED4},
        {"NaN grade is flat", Kinetic::SimulationCommand(72, std::nanf(""), 0), 8, 0},
        {"655.36 kg", Kinetic::SimulationCommand(655.36f, 0, 0), 2, 65535},
        {"1000 kg", Kinetic::SimulationCommand(1000, 0, 0), 2, 65535},
        {"a negative weight", Kinetic::SimulationCommand(-1, 0, 0), 2, 0},
        {"-5 W", Kinetic::ErgCommand(-5, 0), 2, 0},
        {"65535 W", Kinetic::ErgCommand(65535, 0), 2, 65535},
        {"70000 W", Kinetic::ErgCommand(70000, 0), 2, 65535},
    };
    for (const auto& c : cases) EXPECT_EQ(field(c.plain, c.at), c.value) << c.what;
}

TEST(KineticCommandTest, DescramblingUndoesScramblingForEverySalt) {
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
    for (int salt = 0; salt < 256; ++salt) {
        const auto s = static_cast<std::uint8_t>(salt);
        for (const Bytes& plain :
             {Kinetic::ErgCommand(200, s), Kinetic::SimulationCommand(72, -7.5f, s)})
            ASSERT_EQ(Kinetic::Descramble(Kinetic::Scramble(plain)), plain) << salt;
    }
}

using KineticTrainerTest = DriverFixture<Kinetic>;

// A notification as the trainer scrambles it: power at bytes 3-4, cadence at 12.
Bytes KineticNotification(int watts, std::uint8_t cadence, std::size_t length,
                          std::uint8_t salt = 0x37) {
    // The filler is not zero, so a value read from the wrong place would show up as a wrong number
    // and not pass for 0.
    Bytes plain(length, 0x11);
    plain[3] = static_cast<std::uint8_t>(watts >> 8);
    plain[4] = static_cast<std::uint8_t>(watts & 0xFF);
    // The salt goes into the last byte after this. At a length of 13 that is index 12 itself, so
    // the cadence is overwritten and 14 is the shortest packet that holds both.
    if (length > 12) plain[12] = cadence;
    plain.back() = salt;
    return Kinetic::Scramble(plain);
}

TEST_F(KineticTrainerTest, EachCommandCarriesAFreshSaltAndTheRidersWeight) {
    std::uint8_t next = 0x00;
    // The random salt is replaced by a variable of the test, read anew for each command. This
    // makes the sent bytes predictable and shows that a salt is fetched per command.
    driver.salt = [&] { return next; };
    LogInWeighing(72);
    driver.SetTrainerSlope(5.0f);
    next = 0x5A;
    driver.SetTargetPower(200);
    EXPECT_EQ(Writes(), (std::vector<Bytes>{{0x93, 0x8D, 0x64, 0x6F, 0x33, 0x7E, 0xA9, 0x37, 0x50,
                                             0x98, 0xF2, 0x57, 0x00},
                                            {0x12, 0xFF, 0xCF, 0x23, 0x5A}}));
    WriteCompletes();
    EXPECT_EQ(pluginLog, std::vector<std::string>{"Write Succeeded"});

    // The weight is rounded to whole kilograms, halves to even; without a rider it is 65 kg.
    auto weightSent = [&] {
        // The slope command is the one that carries the weight, so it is sent and descrambled to
        // read bytes 2 and 3.
        driver.SetTrainerSlope(0);
        const auto w = Writes();
        EXPECT_EQ(w.size(), 1u);
        // The guard keeps the lambda from reading a write that does not exist. The -1 then fails
        // the caller's comparison.
        if (w.empty()) return -1;
        const Bytes plain = Kinetic::Descramble(w[0]);
        return plain[2] << 8 | plain[3];
    };
    // Exactly half: 72.5 goes down to the even 72 and is sent as 7200, while 73.5 below goes up to
    // 74 and is sent as 7400.
    LoginManager::instance->loggedInUserInfo->userWeight = 72.5f;
    EXPECT_EQ(weightSent(), 7200);
    LoginManager::instance->loggedInUserInfo->userWeight = 73.5f;
    EXPECT_EQ(weightSent(), 7400);
    LoginManager::instance->loggedInUserInfo.reset();
    EXPECT_EQ(weightSent(), 6500);
}

TEST(KineticCommandTest, TheDefaultSaltTakesEveryByte) {
    Kinetic fresh;
    std::set<int> salts;
    // 20000 draws miss one of 256 values with a chance below 1e-30.
    for (int i = 0; i < 20000; ++i) salts.insert(fresh.salt());
    EXPECT_EQ(salts.size(), 256u);
}

TEST_F(KineticTrainerTest, CommandsWaitForWriteReadyAndAQuietRegistry) {
    sm().SetBusy(true);
    driver.SetTargetPower(100);
    driver.SetTrainerSlope(1);
    sm().SetBusy(false);
    // The registry is free again at this point, so the last two commands are held back by the
    // cleared ready mark alone.
    driver.Reset();
    driver.SetTargetPower(100);
    driver.SetTrainerSlope(1);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(KineticTrainerTest, NotificationsAreDescrambled) {
    driver.Read(KineticNotification(300, 90, 14));
    EXPECT_EQ(driver.power(), 300);
    EXPECT_EQ(driver.cadence(), 90);
    // Both power bytes differ and length and salt change, which would reveal swapped bytes or a
    // fixed salt position. Unlike in the Tacx driver, 255 is a valid cadence here.
    driver.Read(KineticNotification(0x1234, 255, 20, 0xC3));
    EXPECT_EQ(driver.power(), 0x1234);
    EXPECT_EQ(driver.cadence(), 255);
    EXPECT_FALSE(driver.cadenceIsInvalid());

    // Too short for its values: 0 and 0, and the time-out still restarts.
    h.Advance(9);
    driver.Read(KineticNotification(300, 90, 13));
    EXPECT_TRUE(h.Logged("cut short"));
    h.Advance(9);
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(driver.power(), 0);
    EXPECT_EQ(driver.cadence(), 0);
    driver.Read(KineticNotification(300, 90, 14));
    // An empty packet has no salt to read. It is handled like a short one and sets the values to
    // 0.
    driver.Read(Bytes{});
    EXPECT_EQ(driver.power(), 0);

    driver.Read(KineticNotification(300, 90, 14));
    h.Advance(10.5);
    EXPECT_EQ(driver.power(), 0);
    EXPECT_EQ(driver.cadence(), 0);
}

// ---- Kinetic inRide ----

Bytes Hex(const std::string& text) {
    Bytes out;
    // Each step covers two digits and a space. The condition asks only for the two digits, so the
    // last pair needs no space after it.
    for (std::size_t i = 0; i + 1 < text.size(); i += 3)
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// The sensor's side: shuffle the decoded packet into the header's row, then mask it.
Bytes Encode(const std::array<std::uint8_t, 20>& d) {
    // The header's top two bits choose one of four rows, so 0x40 means row 1 and 0xC0 row 3. The
    // header itself travels unchanged, because the receiver needs it to find the row.
    const std::size_t r = d[0] >> 6;
    Bytes b(20);
    b[0] = d[0];
    // Shuffling has to come before masking, since the mask belongs to a byte's place in the sent
    // packet and not to its place in the decoded one. The mask is the sum of the two rows after
    // the chosen one, cut to a byte.
    for (std::size_t j = 0; j < 19; ++j) b[InRide::indices[r][j]] = d[j + 1];
    for (std::size_t j = 0; j < 19; ++j)
        b[j + 1] ^= static_cast<std::uint8_t>(InRide::indices[(r + 1) % 4][j] +
                                              InRide::indices[(r + 2) % 4][j]);
    return b;
}

std::array<std::uint8_t, 20> Packet(std::uint8_t header, std::uint32_t t1, std::uint8_t n1,
                                    std::uint32_t t2, std::uint8_t n2, std::uint16_t k,
                                    std::uint32_t s) {
    std::array<std::uint8_t, 20> d{};
    d[0] = header;
    // Numbers are stored low byte first: the time 6671 = 0x1A0F becomes 0F 1A 00 00.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(4, t1);
    d[8] = n1;
    put32(9, t2);
    d[13] = n2;
    d[14] = static_cast<std::uint8_t>(k & 0xFF);
    d[15] = static_cast<std::uint8_t>(k >> 8);
    put32(16, s);
    return d;
}

TEST(InRideDecodeTest, ThePacketUnmasksAndUnshuffles) {
    const Bytes raw = Hex("00 0D 1C 03 70 14 1C 0E 1C 18 E3 17 1F 16 12 17 1D 1D 22 0A");
    const auto d = InRide::Decode(raw);
    ASSERT_TRUE(d);
    EXPECT_EQ(ToBytes(*d), Hex("00 00 00 00 0F 1A 00 00 0A 0F 1A 00 00 0A 64 00 00 E0 00 00"));
    const auto p = InRide::Fields(*d);
    EXPECT_EQ(p.firstTime, 6671u);
    EXPECT_EQ(p.firstCount, 10);
    EXPECT_EQ(p.secondTime, 6671u);
    EXPECT_EQ(p.secondCount, 10);
    EXPECT_EQ(p.cadenceCount, 100);
    EXPECT_EQ(p.spindown, 57344u);
    // Encoding the decoded packet must give the raw one back, which ties the test's encoder to a
    // packet written out by hand. Later cases rely on the encoder.
    EXPECT_EQ(Encode(*d), raw);
    EXPECT_FALSE(InRide::Decode(Bytes(19, 0)));
}

using InRideTest = DriverFixture<InRide>;

TEST_F(InRideTest, PowerAndCadenceFromThePacket) {
    EXPECT_FALSE(driver.WriteCharacteristic());
    EXPECT_EQ(driver.sensorType(), SensorType::power);
    // Spin-down time is in 1/32768 s, so 57344 is 1.75 s and 163840 is 5.0 s. A spin-down of 0
    // gives the same 226 W as 1.75 s.
    const struct {
        const char* what;
        Bytes raw;
        int power, cadence;
    } cases[] = {
        {"row 0", Hex("00 0D 1C 03 70 14 1C 0E 1C 18 E3 17 1F 16 12 17 1D 1D 22 0A"), 226, 92},
        {"row 1", Hex("40 02 0A 13 0A 07 14 16 19 14 F5 15 14 1C 0E 74 0C 17 2D 0F"), 226, 92},
        {"row 2, pro unit at 5.0 s",
         Hex("80 1B 0E 7A 0B 0E 1E 20 0D 1F 14 23 15 0C 0F 00 18 0C 23 8E"), 251, 92},
        {"coasting: the first interval slower",
         Hex("00 0D 1C 03 70 14 1C 0E 1C 18 E3 12 1F 16 12 17 52 1D 22 0A"), 0, 92},
        {"slightly slower is no coasting",
         Hex("00 0D 1C 03 70 14 1C 0E 1C 18 E3 17 1F 16 12 17 82 1D 22 0A"), 217, 92},
        {"no spin-down yet: 1.75 s of the standard unit",
         Encode(Packet(0x00, 6671, 10, 6671, 10, 100, 0)), 226, 92},
        {"row 3", Encode(Packet(0xC0, 6671, 10, 6671, 10, 100, 57344)), 226, 92},
        {"no cadence count", Encode(Packet(0x00, 6671, 10, 6671, 10, 0, 57344)), 226, 0},
        // Without counts an interval has no time per count: no coasting test, no division.
        {"first count 0", Encode(Packet(0x00, 6671, 0, 8000, 10, 100, 57344)), 0, 92},
        {"second count 0", Encode(Packet(0x00, 6671, 10, 6671, 0, 100, 57344)), 226, 92},
        {"no intervals", Encode(Packet(0x00, 0, 0, 0, 0, 100, 57344)), 0, 92},
        {"an absurd speed is held", Encode(Packet(0x00, 1, 255, 1, 255, 100, 57344)), 65535, 92},
    };
    for (const auto& c : cases) {
        // One driver reads the cases one after the other, so each packet must also replace what
        // the one before it left, such as the 0 W of the coasting case.
        driver.Read(c.raw);
        EXPECT_EQ(driver.power(), c.power) << c.what;
        EXPECT_EQ(driver.cadence(), c.cadence) << c.what;
        EXPECT_FALSE(driver.cadenceIsInvalid()) << c.what;
    }
    // An interval without counts takes no part in the coasting test.
    for (const auto& p :
         {Packet(0x00, 6671, 0, 8000, 10, 100, 0), Packet(0x00, 8000, 10, 6671, 0, 100, 0)})
        EXPECT_FALSE(InRide::Evaluate(InRide::Fields(p)).coasting);
}

// The limit depends on the time per count of the two intervals. For the standard unit 6001 / 2 =
// 3000.5 against 2715 is coasting and 3000 is not. For the pro unit the second interval decides,
// 5809 against 5814.
TEST(InRideEvaluateTest, CoastingStartsAboveEachUnitsLimit) {
    // e just above and just below 200 (standard unit) and 20 (pro unit at 5.0 s).
    const struct {
        const char* what;
        std::uint32_t t1;
        std::uint8_t n1;
        std::uint32_t t2;
        std::uint8_t n2;
        std::uint32_t spindown;
        bool pro, coasting;
    } cases[] = {
        {"standard, e 200.2", 6001, 2, 2715, 1, 57344, false, true},
        {"standard, e 199.6", 6000, 2, 2715, 1, 57344, false, false},
        {"pro, e 20.9", 6000, 1, 5809, 1, 163840, true, true},
        {"pro, e 19.8", 6000, 1, 5814, 1, 163840, true, false},
    };
    for (const auto& c : cases) {
        const auto r =
            InRide::Evaluate(InRide::Fields(Packet(0x00, c.t1, c.n1, c.t2, c.n2, 100, c.spindown)));
        EXPECT_EQ(r.pro, c.pro) << c.what;
        EXPECT_EQ(r.coasting, c.coasting) << c.what;
        // Coasting means exactly 0 W. Just below the limit the power must still be there, so the
        // cut is a step and not a gradual fade.
        if (c.coasting)
            EXPECT_EQ(r.power, 0) << c.what;
        else
            EXPECT_GT(r.power, 0) << c.what;
    }
}

TEST_F(InRideTest, ACadenceAbove254IsInvalidUntilAValidOne) {
    driver.Read(Encode(Packet(0x00, 6671, 10, 6671, 10, 300, 57344)));  // 264.8 rpm
    EXPECT_EQ(driver.cadence(), 255);
    EXPECT_TRUE(driver.cadenceIsInvalid());
    // 253.6 rounds to 254, the highest cadence that counts as valid, and clears the mark set by
    // the packet before.
    driver.Read(Encode(Packet(0x00, 6671, 10, 6671, 10, 287, 57344)));  // 253.6 rpm
    EXPECT_EQ(driver.cadence(), 254);
    EXPECT_FALSE(driver.cadenceIsInvalid());
    driver.Read(Encode(Packet(0x00, 6671, 10, 6671, 10, 300, 57344)));
    // The mark is set again first, so that its absence afterwards is the work of Reset.
    driver.Reset();
    EXPECT_FALSE(driver.cadenceIsInvalid());
}

TEST_F(InRideTest, AShortPacketKeepsTheValuesAndRestartsTheTimeOut) {
    const Bytes first = Hex("00 0D 1C 03 70 14 1C 0E 1C 18 E3 17 1F 16 12 17 1D 1D 22 0A");
    driver.Read(first);
    h.Advance(9);
    // One byte short of the full 20. Here the old values stay, whereas the Smart Control driver
    // falls back to 0 on a short packet.
    driver.Read(Bytes(first.begin(), first.end() - 1));
    EXPECT_TRUE(h.Logged("cut short"));
    h.Advance(9);
    EXPECT_EQ(driver.power(), 226);
    EXPECT_EQ(driver.cadence(), 92);
    // This is 10.5 s after the short packet. At 18 s after the full one the values were still
    // there, so the wait had been counted from the short one.
    h.Advance(1.5);
    EXPECT_EQ(driver.power(), 0);
    EXPECT_EQ(driver.cadence(), 0);
}

}  // namespace
}  // namespace nolvi::testing
