#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "e2e/E2eHarness.h"
#include "platform/qt/QtPlatform.h"
#include "sim/Simulator.h"

namespace nolvi {
namespace {

TEST(ApiE2eTest, TheClientReadsTheServerStatusFromTheSimulator) {
    e2e::E2eHarness::Options options;
    options.appVersion = "9.8.7";
    options.configure = [](sim::Simulator& sim, QtPlatform&) { sim.setServerStatus(1); };
    e2e::E2eHarness h(options);
    auto& simulator = h.Sim();
    ASSERT_NE(APIManager::instance, nullptr);

    std::shared_ptr<APIDef::ServerStatus> status;
    std::optional<std::string> failure;
    APIManager::instance->Call<std::shared_ptr<APIDef::ServerStatus>>(
        "server/status", std::nullopt, [&](auto s) { status = std::move(s); },
        [&](const std::string& text, const std::string&) { failure = text; });
    ASSERT_TRUE(h.RunUntil([&] { return status || failure; }));
    ASSERT_FALSE(failure) << *failure;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->status, APIDef::ServerStatus::StatusType::ServerUp);
    EXPECT_EQ(APIManager::instance->CurrentAPI(), simulator.baseUrl().toStdString());

    auto sent = simulator.lastRequest("server/status");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->kind, "GET");
    EXPECT_EQ(sent->header("client-type"), "0");
    EXPECT_EQ(sent->header("client-version"), "9.8.7");
    EXPECT_TRUE(sent->header("token").isEmpty());
    EXPECT_EQ(simulator.requests("servers.json").size(), 1);
}

}  // namespace
}  // namespace nolvi
