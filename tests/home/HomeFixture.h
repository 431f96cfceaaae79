/*
 * Drives the app's dashboard against scripted HTTP replies. Most route handlers capture the
 * fixture and read its fields when a request arrives, so a test can change the feed, roads or
 * riders between requests and the next fetch sees it. The login reply is the exception, being
 * built once during SetUp. SetUp registers the routes before logging in, then opens the dashboard;
 * the helpers after it move between pages, feed in link messages and read back what the app holds.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MenuButton.h"
#include "app/PScrollView.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/SidePanel.h"
#include "backend/Cat3Manager.h"
#include "backend/WebImage.h"
#include "home/ActivitySlotItem.h"
#include "home/Cat2Home.h"
#include "home/Cat9Manager.h"
#include "home/RiderInfoElement.h"
#include "link/GatewayFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/RecordedRequest.h"

namespace nolvi::testing {

using nlohmann::json;

// The last segment matches the two arguments of JumpToPage: page "2", "0" is "2-0".
inline constexpr const char* kHome = "MobileAPP/Pages/2-0";
inline constexpr const char* kRiders = "MobileAPP/Pages/2-1";
inline constexpr const char* kRider = "MobileAPP/Pages/2-2";

// One number drives id, text and time, so FeedItem(3) is "ca-3", "rode 3 km", time 3, and a test
// can tell items apart by their text.
inline json FeedItem(int k, const std::string& name = "ALEX", const std::string& code = "fr") {
    return {{"uuid", "ca-" + std::to_string(k)},
            {"user", {{"short_name", name}, {"country", {{"code1", code}, {"name", code}}}}},
            {"type", 0},
            {"text", "rode " + std::to_string(k) + " km"},
            {"time", k}};
}

// Everything follows from i, which must not be negative because it indexes names. Rider(7) is "Ana
// 107", direction "1", country "it", distance 1000 + 259 % 500 = 1259. The number in the name
// keeps riders distinct once the seven first names repeat. The default server equals the uuid of
// the one road in roads.
inline json Rider(int i, const std::string& server = "srv-a") {
    static const char* const names[] = {"Ana", "Ben", "Cleo", "Dan", "Eli", "Fay", "Gus"};
    return {{"section", std::to_string(100 + i)},
            {"direction", i % 2 ? "1" : "0"},
            {"uuid", "r-" + std::to_string(i)},
            {"name", std::string(names[i % 7]) + " " + std::to_string(100 + i)},
            {"country", i % 3 ? "it" : "fr"},
            {"avg_wpk", 2.25 + i * 0.01},
            {"distance", 1000 + (i * 37) % 500},
            {"weight", 70},
            {"server_uuid", server},
            {"road_name", "road_a"},
            {"road_label", "Road A"}};
}

// The dashboard of a logged-in rider over a scripted web API: the stored opening count, the
// community feed, the started roads, the riders online and another rider's profile and rides.
class HomeTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        auto& http = h.platform().http();
        http.Route("GET", "app-config", [this](const HttpRequest& r) {
            const std::string key = RecordedRequest{r, 0}.Query("key");
            // An unknown key gets 404 inside the envelope while the reply itself carries 200.
            // Testing with count first matters: prefs[key] would insert a zero, and the key would
            // then look stored.
            if (!prefs.count(key)) return TestHttp::Reply{200, Envelope(404, "null")};
            return Reply({{"key", key}, {"type", "int"}, {"value", prefs[key]}});
        });
        http.Route("POST", "app-config", [this](const HttpRequest& r) {
            RecordedRequest asked{r, 0};
            // The leading "0" lets an empty value parse as 0 instead of making stoi throw; "12"
            // becomes "012", still decimal 12.
            prefs[asked.Query("key")] = std::stoi("0" + asked.Query("value"));
            return Reply({{"key", asked.Query("key")}});
        });
        http.Route("GET", "community-event/get-list",
                   [this](const HttpRequest&) { return Reply(feed); });
        http.Route("GET", "roads/started", [this](const HttpRequest&) { return Reply(roads); });
        // Taken from the same array as the list below, so count and list agree.
        http.Route("GET", "user/active-number",
                   [this](const HttpRequest&) { return Reply(riders.size()); });
        // Answers page 1 with the full list, whatever page was asked for.
        http.Route("GET", "user/active-core", [this](const HttpRequest&) {
            return Reply({{"page", 1}, {"list", riders}});
        });
        http.Route("GET", "user/other",
                   [this](const HttpRequest&) { return Reply(profile).After(profileDelay); });
        // Shares profileDelay with the profile reply, so one field holds back both.
        http.Route("GET", "activities", [this](const HttpRequest&) {
            return Reply({{"page", 1}, {"list", rides}}).After(profileDelay);
        });
        http.Route("GET", "workouts/library", [](const HttpRequest&) {
            return Reply({{"library", json::array()}, {"uploads", json::array()}});
        });
        // Tested once, here: partner must be set before this SetUp runs, and later changes have no
        // effect.
        if (partner)
            http.Route("POST", "auth/login",
                       TestHttp::Reply{200, Envelope(200, json{{"uuid", kUuid},
                                                               {"token", kToken},
                                                               {"shortId", kShortId},
                                                               {"partner_urls", *partner}}
                                                              .dump())});
        // Leaves SetUp if login failed fatally, so the dashboard is not opened on an app that
        // never got that far.
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
        OpenDashboard();
    }

    // Static, so the workouts handler can call it without capturing the fixture.
    static TestHttp::Reply Reply(const json& data) {
        return TestHttp::Reply{200, Envelope(200, data.dump())};
    }

    Cat2Home& home() { return *PageManager::instance->cat2Home.Get(); }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }
    void OpenDashboard() {
        PageManager::instance->JumpToPage("2", "0");
        h.Advance(1.0);
    }
    // The feed's lines as shown, top first (the hidden template left out).
    std::vector<std::string> FeedLines() {
        // An empty result means either no visible rows or no feed node at all.
        std::vector<std::string> out;
        Node* items = h.Find(std::string(kHome) + "/Feed/Items/Content");
        if (!items) return out;
        for (const auto& child : items->Children()) {
            if (!child->ActiveSelf() || child->IsDestroyed()) continue;
            // A slot without a text object still adds an empty string, so the number of lines
            // matches the number of slots.
            if (auto* slot = child->GetComponent<ActivitySlotItem>())
                out.push_back(slot->UserTxt ? slot->UserTxt->text : "");
        }
        return out;
    }
    std::string BannerUrl() { return home().mainImage->prevUrl; }

    // Time advances between the two messages so that the status is handled before the
    // acknowledgement arrives.
    void ConnectScreenApp(const std::string& scene = "menu") {
        Receive(Status("sA", scene));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
    }
    void OpenRiders() {
        home().OpenRidersScreen();
        // Past the page switch's input block.
        h.Advance(1.0);
    }
    // The riders' names on the page shown, top first.
    std::vector<std::string> RiderNames() {
        // Read from the scroll view's data, not from row objects in the scene.
        std::vector<std::string> out;
        for (const auto& row : home().onlineRiderScrollView->Data())
            out.push_back(row.Text("name"));
        return out;
    }
    // A missing button also gives false, so false alone does not prove that the button exists.
    bool Interactable(const Ref<Button>& b) { return b.Get() && b.Get()->interactable; }
    std::string PopupText() {
        auto* pm = PageManager::instance;
        if (!pm->currentPopupName) return "<none>";
        return pm->alertTitleLabel->text + "|" + pm->alertMessageLabel->text;
    }
    void PressPopup(const std::string& button) {
        h.Press("MobileAPP/CustomPopup/Buttons/" + button);
        h.Advance(0.05);
    }

    // Starts empty, so each key is unknown until a test seeds it or the app posts it.
    std::map<std::string, int> prefs;
    std::optional<json> partner;
    json feed = json::array({FeedItem(3), FeedItem(2), FeedItem(1)});
    json roads =
        json::array({{{"id", 1}, {"uuid", "srv-a"}, {"name", "road_a"}, {"label", "Road A"}}});
    json riders = json::array();
    json profile = {{"distance", 123456}, {"climbed", 2345}, {"activities", 17}};
    json rides = json::array();
    // Read as each request is handled, so set it before the profile is opened.
    double profileDelay = 0;
};

}  // namespace nolvi::testing
