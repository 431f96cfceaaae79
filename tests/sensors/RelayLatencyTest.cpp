// How long a power reading waits between the sensor's notification and the road server: the relay
// reads the latest value four times a second, so at most one tick, whatever the phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RegistryFixture.h"
#include "link/MobileUDP.h"
#include "support/TestSockets.h"
#include "support/TestUdp.h"

namespace nolvi::testing {
namespace {

constexpr const char* kMeter = "AA:00:00:00:00:07";

// Power in a cycling power measurement (flags 0, power little-endian).
std::vector<std::uint8_t> Power(int watts) {
    return {0x00, 0x00, static_cast<std::uint8_t>(watts & 0xFF),
            static_cast<std::uint8_t>(watts >> 8)};
}

// On any socket: with no road server answering, the watchdog rebuilds the link every few seconds.
bool Sent(TestSockets& sockets, int watts) {
    for (const auto& server : sockets.UdpSockets())
        for (const auto& d : server->sent())
            if (d.size() == 14 && d[11] == 11 && (d[12] | (d[13] << 8)) == watts) return true;
    return false;
}

// A connected power meter whose values the app relays to a road it has joined.
class RelayLatencyTest : public RegistryFixture {
protected:
    void SetUp() override {
        radio.Add(FakeRadio::PowerMeter(kMeter));
        Scan();
        Row(kMeter, Full("1818"))->TouchConnect();
        h.Advance(2);
        ASSERT_EQ(Row(kMeter, Full("1818"))->state, State::connected);
        // The first measurement makes the driver read the meter's features.
        Measure(Power(150));
        h.Advance(0.5);
        auto road = std::make_shared<APIDef::RoadInfo>();
        road->ip = "127.0.0.1";
        road->udpPort = "5003";
        road->tcpPort = "5004";
        road->uuid = "road-1";
        sm().ConnectToRoad(road);
        h.Advance(1);
        ASSERT_TRUE(h.platform().sockets().LastUdp());
    }
    void Measure(const std::vector<std::uint8_t>& value) {
        Notify(kMeter, LowerText(Full("2A63")), value);
    }
    // The power values of the sensor packets sent so far, on any socket.
    std::vector<int> PowerSent() {
        std::vector<int> out;
        for (const auto& server : h.platform().sockets().UdpSockets())
            for (const auto& d : server->sent())
                if (d.size() == 14 && d[11] == 11) out.push_back(d[12] | (d[13] << 8));
        return out;
    }
};

TEST_F(RelayLatencyTest, BackPedallingReachesTheRoadServerAndTheStatusAsZero) {
    Measure(Power(120));
    h.Advance(0.5);
    ASSERT_FALSE(PowerSent().empty());
    ASSERT_EQ(PowerSent().back(), 120);
    // -3 W, as a meter with a zero offset sends it while the rider pedals backwards.
    Measure({0x00, 0x00, 0xFD, 0xFF});
    h.Advance(0.5);
    EXPECT_EQ(PowerSent().back(), 0);
    const auto sent = PowerSent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 65533), 0);
    EXPECT_EQ(sm().power, 0);
    std::string status = sm().statusText;
    if (status.rfind("scanning...\n", 0) == 0) status.erase(0, 12);
    EXPECT_EQ(status.rfind("0W ", 0), 0u) << sm().statusText;
}

TEST_F(RelayLatencyTest, ANotificationLeavesWithinOneRelayTick) {
    TestSockets& sockets = h.platform().sockets();
    // Notifications at every phase of the relay's tick: 0 to 0.25 s in frame steps.
    double worst = 0;
    for (int phase = 0; phase < 30; ++phase) {
        const int watts = 300 + phase;
        h.Advance(phase * HarnessBase::kFrame);
        Measure(Power(watts));
        double waited = 0;
        while (!Sent(sockets, watts) && waited < 1) {
            h.Advance(HarnessBase::kFrame);
            waited += HarnessBase::kFrame;
        }
        ASSERT_TRUE(Sent(sockets, watts)) << watts << " W never left";
        worst = std::max(worst, waited);
    }
    // One tick, plus three frames: the one that delivers the notification, the one whose timed
    // tasks run the tick (after the link's own step) and the one that sends.
    EXPECT_LE(worst, MobileUDP::kRelaySeconds + 3 * HarnessBase::kFrame + 1e-9) << worst;
    EXPECT_GT(worst, MobileUDP::kRelaySeconds / 2);  // the phases did cover the tick
}

}  // namespace
}  // namespace nolvi::testing
