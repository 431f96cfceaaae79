/*
 * Checks the simulated bike trainers from the app's side, protocol by protocol. The codec tests
 * decode fixed command bytes and expect malformed ones to be refused with an error. The tests on
 * the Trainers fixture go through the virtual radio: connect, subscribe, write a command, advance
 * the radio's clock, then read the notifications with small readers written here, so a mistake in
 * a codec is not repeated in its check. Messages from the radio collect in one list that the
 * fixture's helpers empty before each step. The last tests hand a trainer or a bike to the
 * background relay, and one of them follows a button press through the websocket gateway to the
 * Screen App.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "RadioMessages.h"
#include "sim/Simulator.h"
#include "sim/VirtualRadio.h"
#include "sim/trainers/EliteCodec.h"
#include "sim/trainers/InRideCodec.h"
#include "sim/trainers/KineticCodec.h"
#include "sim/trainers/TacxCodec.h"
#include "sim/trainers/WahooCodec.h"

namespace nolvi::sim {
namespace {

using namespace testing;
using Kind = PeripheralConfig::Kind;

// The standard Bluetooth Cycling Power service and its measurement characteristic, which some of
// these trainers use for their notifications even when commands go elsewhere.
constexpr char kCps[] = "00001818-0000-1000-8000-00805f9b34fb";
constexpr char kCpm[] = "00002a63-0000-1000-8000-00805f9b34fb";

// The app's reading of each protocol, written here from the wire descriptions alone.
struct Reading {
    // -1 means that the packet does not carry the value, as opposed to a real zero. The ERG test
    // skips such readings.
    int watts = -1;
    int cadence = -1;
};

// Cycling power measurement: power at 2-3, crank data (flag 0x20) carries no cadence by itself.
Reading readCyclingPower(const Bytes& b) {
    // Power is a signed 16-bit number, low byte first: C8 00 reads as 200.
    return {static_cast<std::int16_t>(le(b, 2, 2)), -1};
}

Reading readTacx(const Bytes& b) {
    // Power and cadence come on page 25 alone. Frames of other pages give an empty reading, not
    // zero watts.
    if (b.size() != 13 || b[4] != 25) return {};
    // Power has 12 bits: the low byte at 9 and the low half of byte 10. The upper half holds flags
    // and must be masked off: C8 with 40 is 200 W, not 16584.
    return {static_cast<int>(b[9] + 256 * (b[10] & 0x0F)), b[6]};
}

Reading readKinetic(const Bytes& b) {
    // The table is that of a CRC-8 with the reflected polynomial 0xE0, built once on the first
    // call. Entry 1 for example shifts its way from E0 down to 07, then through E3 to 91.
    static const auto table = [] {
        std::array<std::uint8_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned v = i;
            for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xE0 : v >> 1;
            t[i] = static_cast<std::uint8_t>(v);
        }
        return t;
    }();
    Bytes p = b;
    // The last byte is the salt and travels in the clear; it gives the first key byte. With salt 0
    // that is table[0x42] = 0x93.
    std::uint8_t h = table[0x42 ^ b.back()];
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        p[i] = static_cast<std::uint8_t>(b[i] ^ h);
        // The next key byte depends on the plain byte just recovered, so the bytes must be decoded
        // from the front. In 93 8E 0A 25 00 the keys are 93, 8E, 0A and ED, and 25 ^ ED = C8,
        // which is 200.
        h = table[h ^ p[i]];
    }
    // A packet too short to hold the cadence at byte 12 reads as zero power and cadence.
    if (p.size() < 14) return {0, 0};
    // Power is stored high byte first here, unlike in the other protocols read above.
    return {p[3] * 256 + p[4], p[12]};
}

Reading readInRide(const Bytes& raw) {
    // Four orderings of the numbers 1 to 19. They serve twice: as positions for the reordering
    // and, added in pairs, as the key for the XOR.
    static constexpr std::uint8_t kRows[4][19] = {
        {14, 15, 12, 16, 11, 5, 17, 3, 2, 1, 19, 13, 6, 4, 8, 9, 10, 18, 7},
        {12, 14, 8, 11, 16, 4, 7, 13, 18, 1, 3, 19, 6, 15, 9, 5, 10, 17, 2},
        {11, 5, 1, 9, 4, 18, 7, 15, 6, 2, 10, 12, 16, 3, 14, 13, 19, 17, 8},
        {13, 5, 18, 1, 3, 12, 15, 10, 14, 19, 16, 8, 6, 11, 2, 9, 4, 17, 7}};
    if (raw.size() < 20) return {};
    Bytes b(raw.begin(), raw.begin() + 20);
    // The top two bits of the first byte choose the row. That byte is not scrambled itself, so it
    // can be read first.
    const unsigned r = b[0] >> 6;
    // The key comes from the two rows after the chosen one, wrapping round at four. For row 0 the
    // first key byte is 12 + 11 = 23. The XOR has to precede the reordering below, as it works on
    // positions in the packet as sent.
    for (int j = 0; j < 19; ++j)
        b[j + 1] ^= static_cast<std::uint8_t>(kRows[(r + 1) % 4][j] + kRows[(r + 2) % 4][j]);
    Bytes d(20);
    d[0] = b[0];
    for (int j = 0; j < 19; ++j) d[j + 1] = b[kRows[r][j]];
    const double t1 = le(d, 4, 4), n1 = d[8], t2 = le(d, 9, 4), n2 = d[13];
    const unsigned k = le(d, 14, 2);
    // A fixed-point number with 15 fractional bits: 57344 / 32768 = 1.75.
    float v = static_cast<float>(le(d, 16, 4)) / 32768.0f;
    Reading out;
    out.cadence = k ? static_cast<int>(
                          std::nearbyint(static_cast<float>(k * double(0.8652f) + double(5.2617f))))
                    : 0;
    bool pro = false;
    // The spindown value tells the two models apart by its range and needs no change in this first
    // one. A value outside both ranges counts as not calibrated and is replaced by 1.75, with the
    // standard model's constants.
    if (v >= 1.5f && v <= 2.0f) {
    } else if (v >= 4.7f && v <= 6.5f) {
        pro = true;
    } else {
        v = 1.75f;
    }
    // Speed from revolutions n over ticks t: 10 in 6671 ticks give 30.0. A packet without either
    // has speed 0.
    const double s1 = t1 && n1 ? n1 * 20012.2578125 / t1 : 0;
    // Compares the two intervals of the packet. If the first has the longer time per revolution
    // and the product of that difference and the speed difference passes the model's threshold,
    // the wheel is coasting and the power is 0 whatever the speed says.
    if (t1 && t2) {
        const double dd = t1 / n1 - t2 / n2;
        if (dd > 0 && dd * (n2 * 20012.2578125 / t2 - s1) > (pro ? 20 : 200)) {
            out.watts = 0;
            return out;
        }
    }
    // The factor turns kilometres into miles, the unit of the power curve: 30.0 becomes 18.64,
    // which gives 221.9 W before the correction for spindown.
    const double m = s1 * double(0.621371f);
    double p = double(5.24482f) * m + 0.019168 * m * m * m;
    if (p > 0 && v > 0) {
        const double bms = static_cast<float>(v * 1000);
        const double c0 = pro ? double(104.97f) : double(236.2f);
        const double c1 = pro ? double(-0.021f) : double(-0.1425f);
        const double c2 = pro ? double(2.62f) : double(4.55f);
        // The correction may turn out negative, so the result is held at 0. With 1750 and 221.9 W
        // it adds 236.2 - 249.4 + 17.7, which makes 226.4.
        p = std::max(0.0, p + c0 + c1 * bms + c2 * bms * p * double(0.00001f));
    }
    out.watts = static_cast<int>(std::nearbyint(static_cast<float>(p)));
    return out;
}

TEST(TrainerCodecs, CommandsDecodeToWhatTheyAsk) {
    using trainers::Decoded;
    // One command and what decoding it must yield. An empty optional is an expectation too: the
    // command must leave that value unset.
    struct Case {
        const char* what;
        std::function<Decoded(const Bytes&)> decode;
        Bytes bytes;
        std::optional<int> erg;
        std::optional<double> grade;
        std::optional<double> weight;
    };
    const auto wahoo = trainers::wahoo::DecodeControl;
    const auto elite = trainers::elite::DecodeControl;
    const auto tacx = trainers::tacx::DecodeWrite;
    const auto kinetic = trainers::kinetic::DecodeWrite;
    // The bytes hold the numbers in each protocol's own scale. Wahoo's 0x8666 lies 1638 above
    // 0x8000, and 1638 / 32768 is 5.0 %. Tacx's 0x0320 is 800 quarter watts, so 200 W; its grade
    // 0x5014 is 20500, or (20500 - 20000) / 100 = 5.0 %. The two kinetic ERG commands ask for the
    // same 200 W and differ in their salt alone.
    const std::vector<Case> cases{
        {"wahoo grade", wahoo, {0x46, 0x66, 0x86}, {}, 5.0, {}},
        {"wahoo level", wahoo, {0x46, 0x00, 0x80}, {}, 0.0, {}},
        {"wahoo erg", wahoo, {0x42, 0xC8, 0x00}, 200, {}, {}},
        {"wahoo weight", wahoo, {0x43, 0x52, 0x1C, 0x28, 0x00, 0xFE, 0x01}, {}, {}, 72.5},
        {"elite grade", elite, {0x02, 0x26, 0x4D, 0x50, 0x33, 0x7F, 0x64}, {}, -2.5, {}},
        {"elite erg", elite, {0x00, 0xC8, 0x00}, 200, {}, {}},
        {"tacx erg",
         tacx,
         {0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0A},
         200,
         {},
         {}},
        {"tacx grade",
         tacx,
         {0xA4, 0x09, 0x4F, 0x05, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x50, 0xFF, 0x6F},
         {},
         5.0,
         {}},
        {"tacx weight",
         tacx,
         {0xA4, 0x09, 0x4F, 0x05, 0x37, 0x4C, 0x1D, 0xFF, 0x8F, 0x00, 0xFF, 0x00, 0x0E},
         {},
         {},
         75.0},
        {"kinetic erg", kinetic, {0x93, 0x8E, 0x0A, 0x25, 0x00}, 200, {}, {}},
        {"kinetic erg salted", kinetic, {0x12, 0xFF, 0xCF, 0x23, 0x5A}, 200, {}, {}},
        {"kinetic simulation",
         kinetic,
         {0x93, 0x8D, 0x64, 0x6F, 0x33, 0x7E, 0xA9, 0x37, 0x50, 0x98, 0xF2, 0x57, 0x00},
         {},
         5.0,
         72.0},
    };
    for (const Case& c : cases) {
        const Decoded d = c.decode(c.bytes);
        // Must stop the test on failure, because the lines below dereference the command.
        ASSERT_TRUE(d.command) << c.what << ": " << d.error;
        EXPECT_EQ(d.command->targetWatts, c.erg) << c.what;
        // Whether the grade is there is checked before its value, so a grade nobody asked for
        // fails as well as a missing one.
        EXPECT_EQ(d.command->gradePercent.has_value(), c.grade.has_value()) << c.what;
        if (c.grade) {
            EXPECT_NEAR(*d.command->gradePercent, *c.grade, 0.01) << c.what;
        }
        EXPECT_EQ(d.command->weightKg.has_value(), c.weight.has_value()) << c.what;
        if (c.weight) {
            EXPECT_NEAR(*d.command->weightKg, *c.weight, 0.001) << c.what;
        }
    }
    // Rider and gear weight are whole kilograms in one byte each: 0x48 is 72, 0x0A is 10.
    const auto info = trainers::elite::DecodeRiderInfo({0x02, 0x48, 0x0A});
    ASSERT_TRUE(info.command);
    EXPECT_EQ(info.command->weightKg, 72.0);
    EXPECT_EQ(info.command->gearKg, 10.0);
    // The reply is 01 followed by the command's own first byte.
    EXPECT_EQ(trainers::wahoo::DecodeControl({0x42, 0xC8, 0x00}).command->reply,
              (Bytes{0x01, 0x42}));

    // Most of these are accepted commands from above with one thing spoiled: a byte missing, or a
    // closing byte one too high. The tacx checksum is the XOR of the first 12 bytes, 0x0A here, so
    // 0x0B is refused. The last case is scrambled correctly but asks for mode 7, so it fails on
    // its content and not on its coding.
    const std::vector<Case> refused{
        {"wahoo short", wahoo, {0x42, 0xC8}, {}, {}, {}},
        {"wahoo unknown", wahoo, {0x47, 0x00, 0x00}, {}, {}, {}},
        {"wahoo weight tail", wahoo, {0x43, 0x52, 0x1C, 0x28, 0x00, 0xFE, 0x02}, {}, {}, {}},
        {"elite tail", elite, {0x02, 0x26, 0x4D, 0x50, 0x33, 0x7F, 0x65}, {}, {}, {}},
        {"tacx checksum",
         tacx,
         {0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0B},
         {},
         {},
         {}},
        {"tacx short", tacx, {0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF}, {}, {}, {}},
        {"kinetic length", kinetic, {0x93, 0x8E, 0x0A, 0x25}, {}, {}, {}},
        {"kinetic mode", kinetic, trainers::kinetic::Scramble({0, 7, 0, 200, 0x33}), {}, {}, {}},
    };
    for (const Case& c : refused) {
        const Decoded d = c.decode(c.bytes);
        EXPECT_FALSE(d.command) << c.what;
        EXPECT_FALSE(d.error.empty()) << c.what;
    }
}

TEST(TrainerCodecs, KineticScrambleTableAndRoundTrip) {
    const auto& t = trainers::kinetic::Table();
    // The start of the table pins its polynomial and bit order; a round trip alone would pass with
    // any table used both ways.
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 8),
              (Bytes{0x00, 0x91, 0xE3, 0x72, 0x07, 0x96, 0xE4, 0x75}));
    EXPECT_EQ(trainers::kinetic::Scramble({0x00, 0x00, 0x00, 0xC8, 0x00}),
              (Bytes{0x93, 0x8E, 0x0A, 0x25, 0x00}));
    // The plain bytes are those of the simulation command decoded above, tried with every salt
    // there is. The salt is the last byte and must come back unchanged as well.
    for (unsigned salt = 0; salt < 256; ++salt) {
        const Bytes plain{0x00,
                          0x03,
                          0x1C,
                          0x20,
                          0x00,
                          0x28,
                          0x17,
                          0x70,
                          0x01,
                          0xF4,
                          0x00,
                          0x00,
                          static_cast<std::uint8_t>(salt)};
        ASSERT_EQ(trainers::kinetic::Descramble(trainers::kinetic::Scramble(plain)), plain) << salt;
    }
}

TEST(TrainerCodecs, TheTestsInRideReaderFollowsTheWorkedExample) {
    // Row 0. Both intervals hold 10 revolutions in 6671 ticks, so there is no coasting. The
    // cadence count 100 gives 100 * 0.8652 + 5.2617 = 91.8, hence 92; the spindown is 1.75 and the
    // corrected power 226.4, hence 226. This vouches for the reader before the InRide test further
    // down relies on it.
    const Reading r = readInRide({0x00, 0x0D, 0x1C, 0x03, 0x70, 0x14, 0x1C, 0x0E, 0x1C, 0x18,
                                  0xE3, 0x17, 0x1F, 0x16, 0x12, 0x17, 0x1D, 0x1D, 0x22, 0x0A});
    EXPECT_EQ(r.watts, 226);
    EXPECT_EQ(r.cadence, 92);
}

// The app's side of the plug-in, with the trainers of every protocol on the radio.
class Trainers : public ::testing::Test {
protected:
    // The receiver is set first so that no message of the start-up is missed. The short advance
    // lets the radio work off the initialisation before a test begins.
    Trainers() {
        radio.SetReceiver([this](const std::string& m) { got.push_back(m); });
        for (auto& c : VirtualRadio::TrainerPeripherals()) radio.AddPeripheral(c);
        radio.Call("androidBluetoothInitialize", {"true", "false"});
        radio.Advance(0.1);
    }
    // The kind must be one that DemoTrainer knows: the optional is dereferenced without a check.
    static std::string addressOf(const std::string& kind) {
        return VirtualRadio::DemoTrainer(kind)->address;
    }
    // Returns what arrived during this call and the time after it. That includes notifications of
    // earlier subscriptions that fall due meanwhile.
    std::vector<std::string> call(const std::string& method, const std::vector<std::string>& args,
                                  double seconds = 0.1) {
        got.clear();
        radio.Call(method, args);
        radio.Advance(seconds);
        return got;
    }
    void connect(const std::string& address) {
        // An ASSERT in a helper leaves the helper and not the test, so after a failed connection
        // the calling test still runs on.
        const auto m = call("androidBluetoothConnectToPeripheral", {address});
        ASSERT_FALSE(m.empty());
        ASSERT_EQ(m.front(), "ConnectedPeripheral~" + address);
    }
    void subscribe(const std::string& address, const std::string& service,
                   const std::string& characteristic) {
        const auto m = call("androidSubscribeCharacteristic", {address, service, characteristic});
        ASSERT_FALSE(m.empty()) << characteristic;
        ASSERT_EQ(split(m.front())[0], "DidUpdateNotificationStateForCharacteristic");
    }
    std::vector<std::string> write(const std::string& address, const std::string& service,
                                   const std::string& characteristic, const Bytes& b) {
        // Without the notifications that happen to fall due meanwhile.
        std::vector<std::string> out;
        for (const auto& m : call(
                 "androidWriteCharacteristic",
                 {address, service, characteristic, base64(b), std::to_string(b.size()), "true"})) {
            const auto p = split(m);
            // Values of the written characteristic itself are kept, since that is how a trainer
            // answers by indication. The message type is tested first because p[2] is read for
            // value messages alone.
            if (p[0] != "DidUpdateValueForCharacteristic" || p[2] == characteristic)
                out.push_back(m);
        }
        return out;
    }
    // The values of `characteristic` that arrive within `seconds`.
    std::vector<Bytes> values(const std::string& characteristic, double seconds) {
        // Drops what came before, so the result holds just the values of this stretch of time.
        got.clear();
        radio.Advance(seconds);
        std::vector<Bytes> out;
        for (const auto& m : got) {
            const auto p = split(m);
            if (p[0] == "DidUpdateValueForCharacteristic" && p[2] == characteristic)
                out.push_back(unbase64(p[3]));
        }
        return out;
    }

    // Declared before the radio, which is built with a reference to it and must not outlive it.
    TrafficLog log;
    VirtualRadio radio{log};
    std::vector<std::string> got;
};

TEST_F(Trainers, ConfigsAreDistinctAndEveryDemoKindIsThere) {
    std::set<std::string> addresses;
    for (const auto& c : VirtualRadio::TrainerPeripherals()) addresses.insert(c.address);
    // The address is the key by which trainers are connected and queried, so a shared one would
    // make one trainer hide another.
    EXPECT_EQ(addresses.size(), VirtualRadio::TrainerPeripherals().size());
    for (const char* kind :
         {"ftms", "wahoo", "kickr-bike", "saris", "elite", "tacx", "xplova", "kinetic", "inride"})
        EXPECT_TRUE(VirtualRadio::DemoTrainer(kind)) << kind;
    EXPECT_FALSE(VirtualRadio::DemoTrainer("rower"));
    EXPECT_TRUE(VirtualRadio::DemoTrainer("kickr-bike")->kickrBike);
}

// Each protocol's ERG command, written as the app would, brings the rider to 200 W, and the
// notifications read as that power and the rider's cadence.
TEST_F(Trainers, ErgBringsEveryProtocolsRiderTo200WattsOnTheRadioClock) {
    // The control characteristic takes the command and the notify characteristic reports the
    // result; `read` is the reader that belongs to the latter.
    struct Case {
        const char* kind;
        std::string service, control, notify;
        Bytes erg;
        std::function<Reading(const Bytes&)> read;
    };
    const std::vector<Case> cases{
        {"wahoo", kCps, trainers::wahoo::kControl, kCpm, {0x42, 0xC8, 0x00}, readCyclingPower},
        {"elite",
         trainers::elite::kService,
         trainers::elite::kControl,
         kCpm,
         {0x00, 0xC8, 0x00},
         readCyclingPower},
        {"tacx",
         trainers::tacx::kService,
         trainers::tacx::kWrite,
         trainers::tacx::kNotify,
         {0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0A},
         readTacx},
        {"kinetic",
         trainers::kinetic::kService,
         trainers::kinetic::kWrite,
         trainers::kinetic::kNotify,
         {0x12, 0xFF, 0xCF, 0x23, 0x5A},
         readKinetic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string address = addressOf(c.kind);
        connect(address);
        // Where the power comes as a standard measurement, it is found under the Cycling Power
        // service, even if the commands go to the maker's own service, as with Elite.
        const std::string notifyService = c.notify == kCpm ? std::string(kCps) : c.service;
        subscribe(address, notifyService, c.notify);
        // Exactly one message: the confirmation of the write. The control characteristic is not
        // subscribed, so no answer may follow.
        EXPECT_EQ(write(address, c.service, c.control, c.erg),
                  std::vector<std::string>{"DidWriteCharacteristic~" + c.control});
        const auto state = radio.trainerState(address);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->mode, Peripheral::Trainer::Mode::erg);
        EXPECT_EQ(state->targetWatts, 200);
        const auto seen = values(c.notify, 3);
        ASSERT_GE(seen.size(), 11u);
        Reading last;
        // Keeps the last packet that carries power. The rider needs time to reach the target, so
        // earlier ones may show less, and Tacx sends pages without power in between.
        for (const auto& b : seen)
            if (const Reading r = c.read(b); r.watts >= 0) last = r;
        EXPECT_EQ(last.watts, 200);
        // The cycling power reader gives no cadence and leaves -1, so there is nothing to compare.
        if (last.cadence >= 0) {
            EXPECT_NEAR(last.cadence, radio.rider().cadence(), 1.5);
        }
        call("androidBluetoothDisconnectPeripheral", {address});
    }
}

TEST_F(Trainers, WahooAnswersByIndicationAndTakesTheGrade) {
    const std::string address = addressOf("wahoo");
    connect(address);
    // Not subscribed: accepted without an answer.
    EXPECT_EQ(write(address, kCps, trainers::wahoo::kControl, {0x46, 0x66, 0x86}).size(), 1u);
    subscribe(address, kCps, trainers::wahoo::kControl);
    const auto m = write(address, kCps, trainers::wahoo::kControl, {0x46, 0x66, 0x86});
    // The confirmation and then the indication, 01 and the command byte 46. Before the
    // subscription the same write gave the confirmation alone.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(unbase64(split(m[1])[3]), (Bytes{0x01, 0x46}));
    const auto state = radio.trainerState(address);
    EXPECT_EQ(state->mode, Peripheral::Trainer::Mode::simulation);
    EXPECT_NEAR(state->gradePercent, 5.0, 0.01);
}

TEST_F(Trainers, EliteRecordsTheRiderInformation) {
    const std::string address = addressOf("elite");
    connect(address);
    write(address, trainers::elite::kService, trainers::elite::kRiderInfo, {0x02, 0x48, 0x0A});
    const auto state = radio.trainerState(address);
    EXPECT_EQ(state->weightKg, 72.0);
    EXPECT_EQ(state->gearKg, 10.0);
    // Rider information is stored but is no control command, so the trainer stays in free mode.
    EXPECT_EQ(state->mode, Peripheral::Trainer::Mode::free);
}

TEST_F(Trainers, TacxAlternatesPagesAndAsksForTheUserConfigurationUntilItArrives) {
    const std::string address = addressOf("tacx");
    connect(address);
    subscribe(address, trainers::tacx::kService, trainers::tacx::kNotify);
    const auto before = values(trainers::tacx::kNotify, 1);
    // Four notifications in one second; together with the alternation checked below, each of the
    // two pages comes twice.
    ASSERT_EQ(before.size(), 4u);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Bytes& f = before[i];
        ASSERT_EQ(f.size(), 13u);
        EXPECT_EQ(f[0], 0xA4);
        EXPECT_EQ(f[2], 0x4E);
        EXPECT_EQ(trainers::tacx::Checksum(f, 12), f[12]);
        // Flag 0x40 in the power page is the trainer's request for the user configuration. It must
        // be set until a weight has been written and clear afterwards.
        if (f[4] == 25) {
            EXPECT_TRUE(f[10] & 0x40);
        }
        if (i > 0) {
            EXPECT_NE(f[4], before[i - 1][4]);
        }
        EXPECT_TRUE(f[4] == 25 || f[4] == 16);
    }
    write(address, trainers::tacx::kService, trainers::tacx::kWrite,
          {0xA4, 0x09, 0x4F, 0x05, 0x37, 0x4C, 0x1D, 0xFF, 0x8F, 0x00, 0xFF, 0x00, 0x0E});
    EXPECT_EQ(radio.trainerState(address)->weightKg, 75.0);
    for (const auto& f : values(trainers::tacx::kNotify, 1))
        if (f[4] == 25) {
            EXPECT_FALSE(f[10] & 0x40);
        }
}

TEST_F(Trainers, KineticSaltsVaryAndTheSimulationSetsTheModel) {
    const std::string address = addressOf("kinetic");
    connect(address);
    subscribe(address, trainers::kinetic::kService, trainers::kinetic::kNotify);
    // The salt is the last byte of a packet. More than one value within a second shows that it
    // changes from packet to packet.
    std::set<std::uint8_t> salts;
    for (const auto& b : values(trainers::kinetic::kNotify, 1)) {
        ASSERT_EQ(b.size(), 20u);
        salts.insert(b.back());
    }
    EXPECT_GT(salts.size(), 1u);
    // Descrambled these bytes hold 0x1C20 = 7200 for 72.00 kg, 0x0028 = 40 for a rolling
    // resistance of 0.0040 and 0x01F4 = 500 for 5.00 %.
    write(address, trainers::kinetic::kService, trainers::kinetic::kWrite,
          {0x93, 0x8D, 0x64, 0x6F, 0x33, 0x7E, 0xA9, 0x37, 0x50, 0x98, 0xF2, 0x57, 0x00});
    const auto state = radio.trainerState(address);
    EXPECT_EQ(state->mode, Peripheral::Trainer::Mode::simulation);
    EXPECT_NEAR(state->gradePercent, 5.0, 1e-9);
    EXPECT_NEAR(state->crr, 0.004, 1e-9);
    EXPECT_NEAR(*state->weightKg, 72.0, 1e-9);
}

TEST_F(Trainers, InRidePacketsReadAsTheRidersPowerWithEverySpindown) {
    struct Case {
        const char* what;
        PeripheralConfig::Spindown spindown;
        bool coasting;
    };
    // With no spindown value the reader falls back to 1.75, so the uncalibrated trainer must work
    // its power out on that basis too.
    for (const Case& c : {Case{"standard", PeripheralConfig::Spindown::standard, false},
                          Case{"pro", PeripheralConfig::Spindown::pro, false},
                          Case{"uncalibrated", PeripheralConfig::Spindown::none, false},
                          Case{"coasting", PeripheralConfig::Spindown::standard, true}}) {
        SCOPED_TRACE(c.what);
        auto config = *VirtualRadio::DemoTrainer("inride");
        config.spindown = c.spindown;
        config.coasting = c.coasting;
        // Added again under the address it already has, so that the connection below meets this
        // case's settings.
        radio.AddPeripheral(config);
        connect(config.address);
        subscribe(config.address, trainers::inride::kService, trainers::inride::kNotify);
        // The rider's power when each packet goes out.
        std::vector<std::pair<Bytes, double>> seen;
        // The rider's power moves during the two seconds, so it is noted at the moment each packet
        // arrives. Comparing afterwards with a single value would miss by more than the 1 W
        // allowed.
        radio.SetReceiver([&](const std::string& m) {
            const auto p = split(m);
            if (p[0] == "DidUpdateValueForCharacteristic" && p[2] == trainers::inride::kNotify)
                seen.emplace_back(unbase64(p[3]), radio.trainerState(config.address)->watts);
        });
        radio.Advance(2);
        // Restored before the round ends: the receiver above refers to `seen` and `config`, which
        // do not outlive it.
        radio.SetReceiver([this](const std::string& m) { got.push_back(m); });
        ASSERT_EQ(seen.size(), 8u);
        std::set<unsigned> rows;
        for (const auto& [b, watts] : seen) {
            ASSERT_EQ(b.size(), 20u);
            rows.insert(b[0] >> 6);
            const Reading r = readInRide(b);
            if (c.coasting) {
                // Coasting shows as zero power while the cadence check below still expects turning
                // pedals.
                EXPECT_EQ(r.watts, 0);
            } else {
                EXPECT_NEAR(r.watts, watts, 1.0);
            }
            EXPECT_GT(r.cadence, 70);
        }
        // Eight packets must use all four orderings, otherwise an error in one row would go
        // unnoticed.
        EXPECT_EQ(rows.size(), 4u);
    }
}

TEST_F(Trainers, RefusedWritesAnswerAnErrorAndChangeNothing) {
    const std::string address = addressOf("tacx");
    connect(address);
    const Bytes erg{0xA4, 0x09, 0x4F, 0x05, 0x31, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0x03, 0x0A};
    Bytes bad = erg;
    // Turns the checksum from 0x0A into 0x0B and leaves the rest of the command as it is.
    bad[12] ^= 1;
    auto m = write(address, trainers::tacx::kService, trainers::tacx::kWrite, bad);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(split(m[0])[0], "Error");
    EXPECT_EQ(radio.trainerState(address)->mode, Peripheral::Trainer::Mode::free);

    PeripheralFaults faults;
    // Now the trainer itself refuses, so even the well-formed command gets an error and the mode
    // stays free.
    faults.refuseWrites = true;
    ASSERT_TRUE(radio.SetFaults(address, faults));
    m = write(address, trainers::tacx::kService, trainers::tacx::kWrite, erg);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(split(m[0])[0], "Error");
    EXPECT_EQ(radio.trainerState(address)->mode, Peripheral::Trainer::Mode::free);
}

TEST_F(Trainers, RawAndShortValuesReplaceOnlyTheNextNotification) {
    const std::string address = addressOf("kinetic");
    connect(address);
    subscribe(address, trainers::kinetic::kService, trainers::kinetic::kNotify);
    // Does not send by itself: the bytes wait and take the place of the next notification due.
    ASSERT_TRUE(radio.sendRaw(address, trainers::kinetic::kNotify, {0xDE, 0xAD}));
    auto seen = values(trainers::kinetic::kNotify, 0.5);
    // Two notifications fall due in half a second. The first is the replaced one, the second a
    // full packet again.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (Bytes{0xDE, 0xAD}));
    EXPECT_EQ(seen[1].size(), 20u);
    // Cuts the next packet to 13 bytes, one fewer than the 14 that readKinetic needs.
    ASSERT_TRUE(radio.sendShort(address, trainers::kinetic::kNotify, 13));
    seen = values(trainers::kinetic::kNotify, 0.5);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].size(), 13u);
    EXPECT_EQ(seen[1].size(), 20u);
    EXPECT_FALSE(radio.sendRaw("C0:FF:EE:99:99:99", trainers::kinetic::kNotify, {}));
}

TEST_F(Trainers, KickrBikeReportsButtonPressesAndGears) {
    const std::string address = addressOf("kickr-bike");
    // Buttons belong to the bike alone; another trainer reports false.
    EXPECT_FALSE(radio.pressButton(addressOf("wahoo"), 5));
    connect(address);
    subscribe(address, trainers::wahoo::kBikeService, trainers::wahoo::kButtons);
    subscribe(address, trainers::wahoo::kBikeService, trainers::wahoo::kGears);
    ASSERT_TRUE(radio.pressButton(address, 11));
    const auto buttons = values(trainers::wahoo::kButtons, 0.5);
    // A press yields two values: 0x80 in the last byte while the button is down, then 00 for its
    // release.
    EXPECT_EQ(buttons, (std::vector<Bytes>{{0x00, 0x08, 0x80}, {0x00, 0x08, 0x00}}));

    // Lets a value that is already due pass by, so that the list read next starts with the shift.
    values(trainers::wahoo::kGears, 0.01);
    ASSERT_TRUE(radio.shiftGear(address, 1, 10));
    const auto gears = values(trainers::wahoo::kGears, 0.3);
    ASSERT_GE(gears.size(), 2u);
    // The last two bytes are the gears as given to shiftGear: 1 and 10 become 01 0A. The same
    // value is sent again while nothing changes.
    EXPECT_EQ(gears.front(), (Bytes{0x01, 0x00, 0x01, 0x0A}));
    EXPECT_EQ(gears.back(), gears.front());
    ASSERT_TRUE(radio.shiftGear(address, 0, 3));
    EXPECT_EQ(values(trainers::wahoo::kGears, 0.01).front(), (Bytes{0x01, 0x00, 0x00, 0x03}));
}

// The relay takes its settings as a list whose places are given by the enumerators. It must have
// full length; the entries not set here stay empty strings.
std::vector<std::string> relayValues(const std::string& trainer) {
    std::vector<std::string> v(BackgroundRelay::kValueCount);
    v[BackgroundRelay::serverIp] = "127.0.0.1";
    v[BackgroundRelay::serverPort] = "9";
    v[BackgroundRelay::shortID] = "417";
    v[BackgroundRelay::trainerDevice] = trainer;
    return v;
}

TEST_F(Trainers, RelayUpdatesDriveTheHandedOverTrainer) {
    const std::string address = addressOf("kinetic");
    radio.Call("NolviStartBackground", relayValues(address));
    // The arguments are grade and watts. A wattage of 150 puts the trainer in ERG mode; the -1 in
    // the next update means no target, so the grade of 3.5 applies instead.
    radio.Call("NolviUpdate", {"0", "150"});
    EXPECT_EQ(radio.trainerState(address)->mode, Peripheral::Trainer::Mode::erg);
    EXPECT_EQ(radio.trainerState(address)->targetWatts, 150);
    radio.Call("NolviUpdate", {"3.5", "-1"});
    EXPECT_EQ(radio.trainerState(address)->mode, Peripheral::Trainer::Mode::simulation);
    EXPECT_NEAR(radio.trainerState(address)->gradePercent, 3.5, 1e-6);
    // Another trainer is not touched.
    EXPECT_EQ(radio.trainerState(addressOf("tacx"))->mode, Peripheral::Trainer::Mode::free);
}

// Away from the app, the bike's look-behind button reaches the Screen App through the gateway.
TEST(TrainerRelay, KickrBikeLookBehindReachesTheScreenApp) {
    Simulator::Options options;
    // The radio's clock stands still until Advance moves it, while the sockets need the event loop
    // to be pumped. The steps below therefore do both.
    options.radioRealTime = false;
    Simulator sim(options);
    ASSERT_TRUE(sim.start());
    // The values are percent-encoded because the @ of an address, or an & in a password, would
    // otherwise upset the form.
    const QByteArray form = "email=" + QUrl::toPercentEncoding(WebApi::kDemoEmail) +
                            "&password=" + QUrl::toPercentEncoding(WebApi::kDemoPassword);
    const auto login = test::fetch(sim.baseUrl() + "auth/login", &form);
    const QJsonObject user = QJsonDocument::fromJson(login.body).object()["data"].toObject();
    // Builds a complete gateway request with the uuid and token of the login and the closing
    // "|||". The relay is handed these texts ready-made.
    const auto frame = [&](const char* request, QJsonObject payload) {
        payload["uuid"] = user["uuid"];
        payload["token"] = user["token"];
        const QJsonObject f{{"type", "request"},
                            {"request", request},
                            {"timestamp", 1700000000},
                            {"payload", payload}};
        return QJsonDocument(f).toJson(QJsonDocument::Compact).toStdString() + "|||";
    };

    VirtualRadio& radio = *sim.radio();
    const auto bike = *VirtualRadio::DemoTrainer("kickr-bike");
    radio.AddPeripheral(bike);
    auto values = relayValues(bike.address);
    values[BackgroundRelay::gatewayuri] = sim.gateway().url().toStdString();
    values[BackgroundRelay::bikeService] = "kickr bike";
    // Button 5 sends this request. The camera number 9 in it is what the Screen App must show
    // afterwards.
    values[BackgroundRelay::lookBehindRequest] =
        frame("camera_change", {{"camera_type", 9}, {"controlID", "phone-1"}});
    values[BackgroundRelay::waveRequest] = frame("message", {{"message", "/wave"}, {"type", 0}});
    radio.Call("androidBluetoothInitialize", {"true", "false"});
    radio.Call("NolviStartBackground", values);
    ASSERT_TRUE(radio.relay().running());

    ASSERT_TRUE(radio.pressButton(bike.address, 5));
    radio.Advance(0.3);
    EXPECT_TRUE(test::pumpUntil([&] { return sim.screenApp().screen().camera == 9; }));
    ASSERT_TRUE(radio.pressButton(bike.address, 11));
    radio.Advance(0.3);
    // The wave on button 11 is checked by the relay's count alone: one request per press, so two
    // by now.
    EXPECT_TRUE(test::pumpUntil([&] { return radio.relay().requestsSent() == 2; }));
    // Another button sends nothing.
    ASSERT_TRUE(radio.pressButton(bike.address, 2));
    // A request sent by mistake gets time on both clocks to show up before the count is compared.
    radio.Advance(0.3);
    test::pumpFor(100);
    EXPECT_EQ(radio.relay().requestsSent(), 2u);
}

}  // namespace
}  // namespace nolvi::sim
