#include <gtest/gtest.h>

#include "sim/Simulator.h"

namespace nolvi::sim {
namespace {

TEST(RadioTest, LogsEveryPlugInCallAndPassesMessagesToTheReceiver) {
    Simulator simulator;
    auto radio = simulator.radio();
    EXPECT_EQ(radio->Call("scan", {"180D", "1818"}), "");
    const auto calls = simulator.log().entries("ble");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].kind, "scan");
    ASSERT_EQ(calls[0].form.size(), 2);
    EXPECT_EQ(calls[0].form[1].second, "1818");

    std::string got;
    radio->SetReceiver([&](const std::string& m) { got = m; });
    radio->Send("DiscoveredPeripheral~AA:BB~HRM");
    EXPECT_EQ(got, "DiscoveredPeripheral~AA:BB~HRM");
}

}  // namespace
}  // namespace nolvi::sim
