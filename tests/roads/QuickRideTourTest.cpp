#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "roads/QuickRideFixture.h"
#include "walk/QuickRideFlows.h"
#include "walk/Status.h"
#include "walk/Walk.h"

namespace nolvi::testing {
namespace {

using walk::QuickRideTour;

// The demo's quick-ride step on the scripted web API and gateway: the rider's Orvane roads as
// the library gets them, the quick ride created and announced, RIDE NOW, the riding page.
class QuickRideTourTest : public QuickRideTest {
protected:
    void SetUp() override {
        QuickRideTest::SetUp();
        serverAfter = 1;
        auto& http = h.platform().http();
        http.Route("GET", "roads/orvane", [this](const HttpRequest&) {
            if (libraryFails) return TestHttp::Reply{200, Envelope(400, "null")};
            return TestHttp::Reply{200, Envelope(200, library.dump())};
        });
        http.Route("GET", "roads/started", [this](const HttpRequest&) {
            return TestHttp::Reply{200, Envelope(200, started.dump())};
        });
        // The tour finds its way to the road's page itself.
        PageManager::instance->JumpToPage("2", "0");
        h.Advance(0.5);
    }
    // Runs the tour until it ends or `until` holds; its error text, "<running>" when it goes on.
    std::string Run(const std::function<bool()>& until = nullptr) {
        std::optional<std::string> error;
        tour = std::make_unique<QuickRideTour>([&](const std::string& e) { error = e; },
                                               [&](const std::string& l) {
                                                   lines.push_back(l);
                                                   pages.push_back(walk::PageKey());
                                               },
                                               0);
        tour->Start();
        for (int i = 0; i < 1000 && !error && !(until && until()); ++i) {
            h.Advance(0.02);
            tour->Frame();
            // The views the snapshots tell apart.
            const std::string overlay = walk::CurrentView().overlay;
            if (overlays.empty() || overlays.back() != overlay) overlays.push_back(overlay);
            // The gateway's Screen App takes up the ride it is sent.
            if (!riding && !Sent("start_ride").empty()) {
                riding = true;
                Receive(Status("sA", server, true));
            }
        }
        return error.value_or("<running>");
    }
    bool Said(const std::string& start) {
        for (const auto& l : lines)
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }

    json library = json::array({OrvaneRoad()});
    json started = json::array({{{"uuid", "rs-orvane-901"},
                                 {"name", "orvane-901"},
                                 {"label", "Lighthouse Climb Quick Ride"},
                                 {"ip", "127.0.0.1"},
                                 {"tcpPort", "7100"},
                                 {"udpPort", "7101"},
                                 {"type", 3}}});
    bool libraryFails = false;
    bool riding = false;
    std::vector<std::string> lines, pages, overlays;
    std::unique_ptr<QuickRideTour> tour;
};

TEST_F(QuickRideTourTest, CreatesTheQuickRideAndRidesItOnceReady) {
    ConnectScreenApp();
    PageManager::instance->JumpToPage("2", "0");
    h.Advance(0.5);
    const std::string result = Run([&] { return Said("quick ride: riding on the Screen App"); });
    ASSERT_EQ(result, "<running>") << (lines.empty() ? "" : lines.back());
    const std::vector<std::string> said = {
        "Orvane road: Lighthouse Climb, QUICK RIDE under it",
        "Orvane road: QUICK RIDE",
        "quick ride: created as event 612, OK",
        "quick ride: the dashboard's events while the road server gets ready",
        "quick ride: ready on rs-orvane-901, RIDE NOW",
        "quick ride: riding on the Screen App"};
    EXPECT_EQ(lines, said);
    EXPECT_EQ(pages.front(), "8-2");
    EXPECT_EQ(pages.at(3), "2-0");
    EXPECT_EQ(pages.back(), "10-0");
    // The road's page with its actions and the ready popup are views of their own, and the
    // actions' view ends with the tap.
    const auto at = [&](const std::string& overlay) {
        return std::find(overlays.begin(), overlays.end(), overlay) - overlays.begin();
    };
    EXPECT_LT(at("orvane actions"), at("popup quick ride ready"));
    EXPECT_LT(at("popup quick ride ready"), std::ssize(overlays));
    EXPECT_EQ(std::count(overlays.begin(), overlays.end(), "orvane actions"), 1);
    EXPECT_EQ(tour->Facts(), "quick ride ready on rs-orvane-901");
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(Sent("start_ride").at(0)["payload"]["section"], 20);
}

// What stops the tour, with the reason.
TEST_F(QuickRideTourTest, SaysWhyItStops) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"no such road", [this] { library = json::array(); }, "the rider has no Orvane road 901"},
        {"no library", [this] { libraryFails = true; }, "the Orvane roads did not load: "},
        {"refused",
         [this] { createReply = R"({"status":400,"message":"No","timestamp":1,"data":null})"; },
         "QUICK RIDE CREATION FAILED: "},
        {"not among the started roads", [this] { started = json::array(); },
         "the riding page did not join the quick ride: Unable to join ride"},
    };
    ConnectScreenApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const json road = library;
        c.arrange();
        PageManager::instance->JumpToPage("2", "0");
        h.Advance(0.5);
        const std::string error = Run();
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        library = road;
        libraryFails = false;
        createReply.clear();
        PageManager::instance->HideCustomPopup("");
    }
}

}  // namespace
}  // namespace nolvi::testing
