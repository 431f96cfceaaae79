/*
 * Drives the radio's background relay from string calls to what comes out of it. The fixture adds
 * a power meter and an indoor bike to a virtual radio, and its value list tells the relay which of
 * them to use and which local UDP port to send to. Time passes on the radio through Advance, so a
 * test starts the relay, advances, and then reads the packets from the socket or the state from
 * the relay and the trainer. Messages from the radio gather in got, where refusals are looked up.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QUdpSocket>

#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "QtTestApp.h"
#include "sim/BackgroundRelay.h"
#include "sim/TrafficLog.h"
#include "sim/VirtualRadio.h"

namespace nolvi::sim {
namespace {

constexpr char kMeterAddr[] = "AA:BB:CC:00:00:02";
constexpr char kBikeAddr[] = "AA:BB:CC:00:00:26";

// The relay started by the app through the plug-in, with a local socket as the road server.
class Relay : public ::testing::Test {
protected:
    Relay() {
        radio.SetReceiver([this](const std::string& m) { got.push_back(m); });
        // Port 0 lets the system pick a free port. Values reads it back with localPort, so the
        // bind has to come first.
        EXPECT_TRUE(server.bind(QHostAddress::LocalHost, 0));
        PeripheralConfig meter;
        meter.kind = PeripheralConfig::Kind::Power;
        meter.address = kMeterAddr;
        meter.name = "Meter";
        radio.AddPeripheral(meter);
        PeripheralConfig bike;
        bike.kind = PeripheralConfig::Kind::IndoorBike;
        bike.address = kBikeAddr;
        bike.name = "Bike";
        radio.AddPeripheral(bike);
        radio.Call("androidBluetoothInitialize", {"true", "false"});
    }

    // Builds a start the relay accepts: exactly kValueCount strings, placed by the relay's own
    // indices, the rest left empty. An empty trainer leaves the power meter alone.
    std::vector<std::string> Values(const std::string& power, const std::string& trainer) {
        std::vector<std::string> v(BackgroundRelay::kValueCount);
        v[BackgroundRelay::serverIp] = "127.0.0.1";
        v[BackgroundRelay::serverPort] = std::to_string(server.localPort());
        v[BackgroundRelay::shortID] = "417";
        v[BackgroundRelay::powerDevice] = power;
        v[BackgroundRelay::trainerDevice] = trainer;
        v[BackgroundRelay::consoleCmd] = "{\"request\":\"exe_console\"}|||";
        return v;
    }

    // Pumps events for 20 ms, then drains the socket. What is returned is gone from it, so the
    // next call sees later packets only.
    std::vector<QByteArray> Received() {
        std::vector<QByteArray> out;
        test::pumpFor(20);
        while (server.hasPendingDatagrams()) {
            QByteArray d(static_cast<int>(server.pendingDatagramSize()), 0);
            server.readDatagram(d.data(), d.size());
            out.push_back(d);
        }
        return out;
    }

    // Little-endian, read from the highest byte down: bytes A1 01 give 1, then 1 * 256 + 161 =
    // 417. The cast keeps a byte of 0x80 or more from spreading its sign. At most 4 bytes fit.
    static unsigned Le(const QByteArray& b, int at, int size) {
        unsigned v = 0;
        for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
        return v;
    }

    // Built before radio, which takes it, and destroyed after it.
    TrafficLog log;
    VirtualRadio radio{log};
    QUdpSocket server;
    std::vector<std::string> got;
};

TEST_F(Relay, SendsThePowerMetersPowerAsSensorPacketsUntilStopped) {
    const auto values = Values(kMeterAddr, "");
    radio.Call("NolviStartBackground", values);
    EXPECT_EQ(radio.relay().values(), values);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    radio.Advance(1.0);
    const auto packets = Received();
    ASSERT_EQ(packets.size(), 4u);  // four a second
    SimulatedRider person;          // the radio's rider, stepped alongside
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const QByteArray& p = packets[i];
        ASSERT_EQ(p.size(), 14);
        // Le holds 32 bits, so the 64-bit time is joined from two halves, the upper one widened
        // before its shift.
        const auto ms = static_cast<qint64>(Le(p, 0, 4)) | (static_cast<qint64>(Le(p, 4, 4)) << 32);
        EXPECT_EQ(ms % 1000, 0);
        EXPECT_GE(ms / 1000, before);
        EXPECT_EQ(static_cast<std::uint8_t>(p[8]), 2);
        EXPECT_EQ(Le(p, 9, 2), 417u);
        EXPECT_EQ(static_cast<std::uint8_t>(p[11]), 11);
        // A quarter second for each packet keeps this rider level with the radio's; 1 W allows for
        // whole watts.
        person.step(0.25);
        EXPECT_NEAR(Le(p, 12, 2), person.power(), 1.0);
    }

    radio.Call("NolviStopBackground", {});
    radio.Advance(2.0);
    EXPECT_TRUE(Received().empty());
    EXPECT_FALSE(radio.relay().running());
}

TEST_F(Relay, UpdatesFromAnotherThreadDriveTheTrainerWhosePowerFlows) {
    radio.Call("NolviStartBackground", Values(kMeterAddr, kBikeAddr));
    // Both updates come in order from one thread, and the join precedes the read, so 230 W is the
    // last setting.
    std::thread roadLink([this] {
        radio.Call("NolviUpdate", {"3.5", "-1"});
        radio.Call("NolviUpdate", {"0", "230"});
    });
    radio.Advance(0.5);  // the radio's clock runs meanwhile
    roadLink.join();
    const auto setting = radio.relay().lastSetting();
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->targetPower, 230);

    // ERG: the trainer's rider ramps to the target; the relay sends the trainer's power.
    radio.Advance(3.0);
    // Drops the packets of the ramp, leaving one for the next quarter second.
    Received();
    radio.Advance(0.25);
    const auto packets = Received();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(Le(packets[0], 12, 2), 230u);

    radio.Call("NolviUpdate", {"-2.5", "-1"});
    EXPECT_FLOAT_EQ(radio.relay().lastSetting()->slope, -2.5f);
}

// The relay commands a fitness machine as the app would: the grade to the hundredth of a
// percent, either sign, or a target of any size, zero included.
TEST_F(Relay, UpdatesSetTheFitnessMachinesGradeOrTarget) {
    radio.Call("NolviStartBackground", Values(kMeterAddr, kBikeAddr));
    using Mode = Peripheral::Trainer::Mode;
    struct Case {
        const char* slope;
        const char* target;
        Mode mode;
        double grade;
        int watts;
    };
    // A target of -1 selects the grade; from 0 up it selects ERG, so "2" with "0" means 0 W and
    // not a 2 % grade.
    for (const Case& c :
         {Case{"3.5", "-1", Mode::simulation, 3.5, 0},
          Case{"-2.5", "-1", Mode::simulation, -2.5, 0},
          Case{"12.34", "-1", Mode::simulation, 12.34, 0}, Case{"2", "0", Mode::erg, 0, 0},
          Case{"0", "300", Mode::erg, 0, 300}, Case{"0", "1000", Mode::erg, 0, 1000}}) {
        SCOPED_TRACE(std::string(c.slope) + " " + c.target);
        radio.Call("NolviUpdate", {c.slope, c.target});
        const auto bike = radio.trainerState(kBikeAddr);
        ASSERT_TRUE(bike);
        EXPECT_EQ(bike->mode, c.mode);
        if (c.mode == Mode::simulation) {
            EXPECT_NEAR(bike->gradePercent, c.grade, 1e-9);
        } else {
            EXPECT_EQ(bike->targetWatts, c.watts);
        }
    }
}

TEST_F(Relay, StartsThatDoNotFitAreRefused) {
    struct Case {
        const char* what;
        std::size_t index;
        const char* value;
    };
    // Each case spoils one entry of a good list: a host name for the numeric address, a port above
    // 65535, a negative id.
    for (const Case& c : {Case{"address", BackgroundRelay::serverIp, "road.example"},
                          Case{"port", BackgroundRelay::serverPort, "70000"},
                          Case{"short id", BackgroundRelay::shortID, "-4"}}) {
        SCOPED_TRACE(c.what);
        got.clear();
        auto v = Values(kMeterAddr, "");
        v[c.index] = c.value;
        radio.Call("NolviStartBackground", v);
        radio.Advance(0.5);
        EXPECT_FALSE(radio.relay().running());
        ASSERT_FALSE(got.empty());
        EXPECT_NE(got.back().find("Error~NolviStartBackground"), std::string::npos);
    }
    // One value short, the list starts nothing, and an update that is no number leaves no setting.
    auto shortList = Values(kMeterAddr, "");
    shortList.pop_back();
    radio.Call("NolviStartBackground", shortList);
    radio.Call("NolviUpdate", {"steep", "-1"});
    radio.Advance(1.0);
    EXPECT_FALSE(radio.relay().running());
    EXPECT_FALSE(radio.relay().lastSetting());
    EXPECT_TRUE(Received().empty());
}

}  // namespace
}  // namespace nolvi::sim
