/*
 * Stages the roads page for tests: canned web replies go in, and labels, rows and gateway frames
 * are read back. The route handlers look up the fixture's JSON members when a request arrives, so
 * a test alters a member and the next fetch returns it. A test that checks frames sent to the
 * Screen App calls ConnectScreenApp before Open, which shows the page and asks for a road. Helpers
 * that act on the page also advance h, so the app has handled the outcome before the test looks.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/RoadNode.h"
#include "backend/records/RoadRecords.h"
#include "link/GatewayFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/LocationMenuItem.h"

namespace nolvi::testing {

using nlohmann::json;

inline constexpr const char* kPopup = "MobileAPP/CustomPopup";

// The page rounds these figures: length 12345 reads 12.3 km and slope 0.034 reads 3% AVG. "users"
// and "flipped" are text while "id" and "type" are numbers, so an override should keep the kind.
inline json Road(const std::string& uuid, int id, const std::string& label) {
    return {{"id", id},
            {"name", "road_" + std::to_string(id)},
            {"uuid", uuid},
            {"label", label},
            {"length", 12345},
            {"elevation", 678},
            {"avg_slope", 0.034},
            {"users", "3"},
            {"flipped", "0"},
            {"type", 0},
            {"description", "Rolling hills by the sea."},
            {"country", {{"name", "France"}, {"code1", "fr"}}},
            {"banner_url", "https://img.nolvi.test/banner.png"},
            {"nodes_version", "4"}};
}

// Rider i stands at section 100 + i and odd riders go reversed: Riders(3) puts rider-1 at section
// 101 with direction "1". Starting from json::array() keeps the list an empty array, not null,
// when n is 0.
inline json Riders(int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"section", std::to_string(100 + i)},
                        {"direction", i % 2 ? "1" : "0"},
                        {"uuid", "rider-" + std::to_string(i)},
                        {"name", "Rider " + std::to_string(i)},
                        {"country", "de"},
                        {"avg_wpk", 3.25}});
    return {{"page", 1}, {"list", list}};
}

// The roads page on a logged-in app with a connected Screen App; the test scripts the web API's
// roads, riders, landmarks and segments and plays the gateway.
class RoadsPageTest : public GatewayFixture {
protected:
    // The base set-up comes first because the routes are added through h, and the routes precede
    // the login so that fetches it causes find them. A failed ASSERT inside LogInAndOpen returns
    // from that function alone; the macro makes SetUp stop too.
    void SetUp() override {
        GatewayFixture::SetUp();
        auto& http = h.platform().http();
        http.Route("GET", "roads/started", [this](const HttpRequest&) { return Reply(roads); });
        http.Route("GET", "user/active-core", [this](const HttpRequest&) {
            if (ridersFail) return TestHttp::Reply{500, Envelope(500, "null")};
            return Reply(riders);
        });
        http.Route("GET", "road/landmarks",
                   [this](const HttpRequest&) { return Reply(landmarks).After(landmarkDelay); });
        http.Route("GET", "segment/all", [this](const HttpRequest&) { return Reply(segments); });
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
    }

    static TestHttp::Reply Reply(const json& data) {
        return TestHttp::Reply{200, Envelope(200, data.dump())};
    }

    // With the scene "menu" the Screen App is free for a start; a road's id such as "srv-x" makes
    // it count as busy.
    void ConnectScreenApp(const std::string& scene = "menu") {
        Receive(Status("sA", scene));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
        // The pairing led to the dashboard, whose browser asked for the started roads; the
        // tests count the roads page's own requests.
        h.platform().http().ClearRequests();
    }
    // A fresh status of the connected Screen App.
    void Report(const std::string& scene) {
        Receive(Status("sA", scene));
        h.Advance(0.05);
    }

    Cat5Manager& page() { return *PageManager::instance->cat5Manager.Get(); }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }
    // Half a second covers replies without a delay. A landmarkDelay above that leaves the page in
    // its loading state on return.
    void Open(const std::string& uuid) {
        PageManager::instance->JumpToPage("5", "0");
        page().OpenCatAndShowRoad(uuid);
        h.Advance(0.5);
    }
    std::string Line1() { return page().startbuttonLabel1->text; }
    std::string Line2() { return page().startbuttonLabel2->text; }
    bool StartEnabled() { return page().startButton->interactable; }
    // References that no longer resolve are skipped, so an index counts live rows and not list
    // entries.
    std::vector<LocationMenuItem*> Rows() {
        std::vector<LocationMenuItem*> out;
        for (const auto& r : page().locationMenuItemList)
            if (LocationMenuItem* item = r.Get()) out.push_back(item);
        return out;
    }
    // A null row ends this helper but not the calling test, so callers check Rows() before they
    // index it.
    void Tap(LocationMenuItem* row) {
        ASSERT_NE(row, nullptr);
        row->GetNode().GetComponent<Button>()->Press();
        h.Advance(0.05);
    }
    // The params of the fly-over navigations sent, in order.
    std::vector<std::string> Flyovers() {
        // The result can be empty, and back() on it is undefined; a test that isn't sure of a
        // frame asserts on that first.
        std::vector<std::string> out;
        for (const auto& f : Sent("nav_info"))
            if (f["payload"]["command"] == "road_detail_flyover")
                out.push_back(f["payload"]["param"].get<std::string>());
        return out;
    }
    std::vector<json> Navs(const std::string& command) {
        std::vector<json> out;
        for (const auto& f : Sent("nav_info"))
            if (f["payload"]["command"] == command) out.push_back(f["payload"]);
        return out;
    }
    std::string PopupMessage() { return h.TextOf(std::string(kPopup) + "/Message"); }
    void PressPopup(const std::string& label) {
        h.Press(std::string(kPopup) + "/Buttons/" + label);
        h.Advance(0.5);
    }
    // Tests that look at the page while the road check is still pending press startButton directly
    // and choose their own wait.
    void PressStart() {
        page().startButton->Press();
        h.Advance(0.5);
    }

    json roads = json::array({Road("srv-a", 1, "First road"), Road("srv-b", 2, "Second road")});
    json riders = Riders(3);
    json landmarks = {{"normal",
                       {{{"name", "Harbour"}, {"section", "10"}, {"direction", "0"}},
                        {{"name", "Lighthouse"}, {"section", "200"}, {"direction", "1"}},
                        {{"name", "Col"}, {"section", "350"}, {"direction", "0"}}}},
                      {"reversed", json::array()}};
    json segments = {{"normal",
                      {{{"id", 9},
                        {"road_id", "44"},
                        {"name", "Sprint"},
                        {"start", 120},
                        {"end", 300},
                        {"start_distance", 50},
                        {"direction", "0"}}}},
                     {"reversed", json::array()}};
    // Seconds, read at each landmarks request: a change affects the next request, not one already
    // under way.
    double landmarkDelay = 0;
    bool ridersFail = false;
};

// Lands a road's node file in the roads page's cache, as the node loader does: sections 0 to
// count - 1, each the other direction's count - 1 - i, climbing steadily.
inline void PutRoadNodes(Cat5Manager& roads, const std::string& name, const std::string& flipped,
                         int count = 400) {
    // The road's type keeps its default, so the entry is found only for a road whose node URL
    // comes out the same. With 400 nodes, node 0 has opposite 399 and node 399 has opposite 0. The
    // count must not be negative, since it is cast to an unsigned size.
    APIDef::RoadInfo road;
    road.name = name;
    road.flipped = flipped;
    std::vector<RoadNode> nodes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        nodes[std::size_t(i)].index = i;
        nodes[std::size_t(i)].opposite = count - 1 - i;
        nodes[std::size_t(i)].centerZ = 100 + i;
    }
    // The nodes are built before the lock is taken, so it is held just for the insertion into the
    // shared map.
    std::lock_guard guard(roads.nodesDic->lock);
    roads.nodesDic->lists[roads.getNodesUrl(road)] =
        std::make_shared<const std::vector<RoadNode>>(std::move(nodes));
}

}  // namespace nolvi::testing
