// How long a power reading waits between the sensor's notification and the road server: the relay
// reads the latest value four times a second, so at most one tick, whatever the phase.
#include <gtest/gtest.h>

#include <memory>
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

class RelayLatencyTest : public RegistryFixture {};

TEST_F(RelayLatencyTest, ANotificationLeavesWithinOneRelayTick) {
    radio.Add(FakeRadio::PowerMeter(kMeter));
    Scan();
    Row(kMeter, Full("1818"))->TouchConnect();
    h.Advance(2);
    ASSERT_EQ(Row(kMeter, Full("1818"))->state, State::connected);
    // The first measurement makes the driver read the meter's features.
    Notify(kMeter, LowerText(Full("2A63")), Power(150));
    h.Advance(0.5);
    auto road = std::make_shared<APIDef::RoadInfo>();
    road->ip = "127.0.0.1";
    road->udpPort = "5003";
    road->tcpPort = "5004";
    road->uuid = "road-1";
    sm().ConnectToRoad(road);
    h.Advance(1);
    TestSockets& sockets = h.platform().sockets();
    ASSERT_TRUE(sockets.LastUdp());

    // Notifications at every phase of the relay's tick: 0 to 0.25 s in frame steps.
    double worst = 0;
    for (int phase = 0; phase < 30; ++phase) {
        const int watts = 300 + phase;
        h.Advance(phase * HarnessBase::kFrame);
        Notify(kMeter, LowerText(Full("2A63")), Power(watts));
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
