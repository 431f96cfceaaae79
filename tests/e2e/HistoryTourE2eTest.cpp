// The walk-through's ride history step on its own: it pages forward, sends the page's first ride
// by e-mail, opens that ride's summary and comes back; a stage that does not come names itself.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "e2e/E2eHarness.h"
#include "link/ScreenManager.h"
#include "sim/Fault.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"
#include "walk/HistoryFlows.h"

namespace nolvi::e2e {
namespace {

class HistoryTourE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        // The paired Screen App's report brings the home page up once more: after that.
        ASSERT_TRUE(h.RunUntil(
            [] { return ScreenManager::instance && ScreenManager::instance->connectedScreenApp; }));
        h.RunFor(1.0);
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    }
    // Runs the tour until it reports; its error text.
    // Runs the tour until it reports, and a second on; its error text. It reports once.
    std::optional<std::string> Tour(double seconds) {
        std::optional<std::string> error;
        int reports = 0;
        tour = std::make_unique<walk::RideHistoryTour>(
            [&](const std::string& e) {
                error = e;
                ++reports;
                settledAtReport = AtRest("3-3");
            },
            [&](const std::string& s) {
                steps.push_back(s);
                stepTimes.push_back(std::chrono::steady_clock::now());
            },
            kHold);
        tour->Start();
        h.RunUntil(
            [&] {
                tour->Frame();
                return error.has_value();
            },
            seconds);
        h.RunUntil(
            [&] {
                tour->Frame();
                return false;
            },
            1.0);
        EXPECT_LE(reports, 1);
        return error;
    }
    static constexpr double kHold = 0.5;
    bool settledAtReport = false;

    E2eHarness h;
    std::unique_ptr<walk::RideHistoryTour> tour;
    std::vector<std::string> steps;
    std::vector<std::chrono::steady_clock::time_point> stepTimes;
};

TEST_F(HistoryTourE2eTest, PagesForwardSendsARideAndOpensItsSummary) {
    // The totals come after the first page: the tour waits for the page label all the same.
    h.Sim().setFault("user/other", sim::Fault(sim::Fault::Late, 1500, 1));
    const auto error = Tour(30);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "");
    const QString eleventh = h.Sim().web().rideIds(sim::WebApi::kDemoEmail)[10];
    EXPECT_EQ(h.Sim().web().mailedRides(), QStringList{eleventh});
    const auto summary = h.Sim().lastRequest("activity/get/" + eleventh);
    ASSERT_TRUE(summary.has_value());
    // The simulator's eleventh ride rides the fourth of its seven roads.
    EXPECT_EQ(tour->Facts(), "ride history 2/7, a ride sent by e-mail, its summary of Dune Loop");
    const std::vector<std::string> expected = {
        "ride history: page 1/7",
        "ride history: page 2/7, ride " + eleventh.toStdString() + " sent to the e-mail",
        "ride history: e-mail sent", "ride history: summary of Dune Loop",
        "ride history: back from the summary"};
    EXPECT_EQ(steps, expected);
    // The first page and the summary each stay up the hold before the next press.
    ASSERT_EQ(stepTimes.size(), expected.size());
    const auto held = [&](std::size_t from, std::size_t to) {
        return std::chrono::duration<double>(stepTimes[to] - stepTimes[from]).count();
    };
    EXPECT_GE(held(0, 1), kHold);
    EXPECT_GE(held(3, 4), kHold);
    EXPECT_TRUE(settledAtReport) << "reported back on the history, not on the way there";
}

TEST_F(HistoryTourE2eTest, ARefusedEmailNamesTheStage) {
    h.Sim().setFault("activity/send-to-email", sim::Fault::Status503);
    const auto error = Tour(30);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "the ride was not sent to the e-mail");
    EXPECT_EQ(tour->Facts(), "");
    EXPECT_FALSE(h.Sim().lastRequest("activity/get/*").has_value());
}

}  // namespace
}  // namespace nolvi::e2e
