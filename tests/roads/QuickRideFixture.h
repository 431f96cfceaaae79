#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/LoginManager.h"
#include "backend/records/RoadRecords.h"
#include "link/GatewayFixture.h"
#include "platform/Record.h"
#include "roads_events/Cat8Manager.h"

namespace nolvi::testing {

using nlohmann::json;

inline constexpr const char* kActions = "MobileAPP/Pages/8-2/OrvaneActions/";
inline constexpr const char* kQuickPopup = "MobileAPP/CustomPopup";
inline constexpr const char* kQuickRideBtn = "MobileAPP/Pages/8-2/OrvaneActions/QuickRideBtn";
// 2026-03-29 00:57 UTC: three minutes before Berlin's clocks go forward.
inline constexpr std::int64_t kBeforeDst = 1774745820;

inline json OrvaneRoad() {
    return {{"user_uuid", "u-4711"},
            {"id", 901},
            {"name", "orvane-901"},
            {"gen_scene", "gen01"},
            {"label", "Lighthouse Climb"},
            {"description", "Up to the light."},
            {"banner_url", "https://img.nolvi.test/orvane-901.png"},
            {"validated", 1},
            {"processed", 1},
            {"length", 12400},
            {"elevation", 310},
            {"avg_slope", 0.025},
            {"country", {{"id", 3}, {"name", "France"}, {"code1", "fr"}}},
            {"created_at", 1767000000}};
}

// The detail page of the rider's own Orvane road on a logged-in app, over a scripted web API
// whose "race" creates quick rides (ids from 612 up) and whose status gets a server after a
// given number of checks. Berlin time.
class QuickRideTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        ASSERT_TRUE(h.platform().clock().SetTimeZone("Europe/Berlin"));
        h.platform().clock().SetUtcMillis(kBeforeDst * 1000);
        auto& http = h.platform().http();
        http.Route("POST", "race", [this](const HttpRequest&) {
            if (!createReply.empty()) return TestHttp::Reply{200, createReply};
            const json data = {{"id", std::to_string(nextId++)}, {"code", "QRCODE0001"}};
            return TestHttp::Reply{200, Envelope(200, data.dump())};
        });
        http.Route("GET", "race/*", [this](const HttpRequest&) {
            ++checks;
            if (statusFails) return TestHttp::Reply{200, Envelope(400, "null")};
            const bool ready = serverAfter >= 0 && checks > serverAfter;
            const json status = {{"server_uuid", ready ? server : ""}, {"start_in", 300}};
            return TestHttp::Reply{200, Envelope(200, status.dump())}.After(statusDelay);
        });
        // The dashboard the popups lead to, with nothing on it.
        for (const char* list : {"roads/started", "roads/events-subscribed"})
            http.Route("GET", list, TestHttp::Reply{200, Envelope(200, "[]")});
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
        ShowRoad(OrvaneRoad());
    }

    void ShowRoad(const json& road) {
        auto info = std::make_shared<APIDef::OrvaneRoadInfo>();
        std::string why;
        ASSERT_TRUE(TryParseRecord(road.dump(), *info, &why)) << why;
        PageManager::instance->JumpToPage("8", "2");
        orvane().ShowDetailOR(info);
        h.Advance(0.2);
        // The page may ask for more of the road; only what the actions send is looked at.
        h.platform().http().ClearRequests();
    }
    void ConnectScreenApp() {
        Receive(Status("sA", "menu"));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
    }

    Cat8Manager& orvane() { return *PageManager::instance->Cat8Manager.Get(); }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }
    // Back on the road's page (the quick ride's popup leads to the dashboard).
    void BackToRoad() {
        PageManager::instance->JumpToPage("8", "2");
        h.Advance(0.1);
    }
    void QuickRide() {
        h.Press(kQuickRideBtn);
        h.Advance(0.1);
    }
    bool PopupShown() { return PageManager::instance->currentPopupName.has_value(); }
    std::string PopupMessage() { return h.TextOf(std::string(kQuickPopup) + "/Message"); }
    void PressPopup(const std::string& label) {
        h.Press(std::string(kQuickPopup) + "/Buttons/" + label);
        h.Advance(0.1);
    }
    // The spinner turns on the road's page, also while another page is shown.
    bool Spinning() {
        Node* wheel = h.Find(std::string(kActions) + "QuickRideBtn/Wait");
        return wheel && wheel->ActiveSelf();
    }
    bool Waiting() { return h.IsShown("MobileAPP/WaitScreen"); }
    int Posts() { return h.platform().http().CountTo("race"); }
    int Checks(int id) {
        return h.platform().http().CountTo("race/" + std::to_string(id) + "/status");
    }

    std::string createReply;  // when set, the whole reply body to "race"
    int nextId = 612;
    int checks = 0;
    int serverAfter = -1;  // checks answered without a server; -1: never a server
    std::string server = "rs-orvane-901";
    bool statusFails = false;
    double statusDelay = 0;
};

}  // namespace nolvi::testing
