/*
 * Scripts the web API for tests of the events pages and reads back what the pages list, show and
 * send. SetUp places the HTTP routes before it logs in, then plays the Screen App's side of the
 * connection, so a test body starts connected but with the events page unopened. The login, list,
 * lookup and workout routes read the fixture's fields at each request, so a test sets a field
 * first and then triggers the fetch.
 */
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/SidePanel.h"
#include "link/GatewayFixture.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/EventsScroll.h"
#include "support/VirtualClock.h"

namespace nolvi::testing {

using nlohmann::json;

inline constexpr const char* kEventsPage = "MobileAPP/Pages/6-0";
inline constexpr const char* kSearchBox = "MobileAPP/Pages/6-0/SearchPopup/Box";
inline constexpr const char* kPopupMessage = "MobileAPP/CustomPopup/Message";

// An event as the web API lists it: type 1 race, 3 group ride.
inline json Event(int id, int type, const std::string& label, int startIn = 3600) {
    // The two ids differ, so mixing them up shows: Event(40, ...) has event_id 40 and id 540, and
    // its status is asked for at race/40/status. The code is ten characters long for ids below
    // 9000000, the length a search accepts: 40 gives EVT1000040.
    return {{"event_id", id},
            {"id", 500 + id},
            {"type", type},
            {"code", "EVT" + std::to_string(1000000 + id)},
            {"label", label},
            {"name", "road_" + std::to_string(id)},
            {"uuid", "srv-" + std::to_string(id)},
            {"length", 21000},
            {"elevation", 340},
            {"laps", 2},
            {"start_in", startIn},
            // Starts startIn seconds after the test's virtual now, as its status says.
            {"start_at", VirtualClock::kDefaultUtcMillis / 1000 + startIn},
            {"country", {{"name", "Italy"}, {"code1", "it"}}},
            {"organizer", "Club Nolvi"},
            {"banner_url", "https://img.nolvi.test/event.png"}};
}

// The events pages on a logged-in app with a connected Screen App; the test scripts the web
// API's event lists, the event lookups and the workouts, and reads the navigation the app sends.
class EventsPageTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        auto& http = h.platform().http();
        http.Route("POST", "auth/login", [this](const HttpRequest&) {
            // Both fields are read when SetUp logs in, before the test body runs; a body that
            // wants other values sets them on loggedInUserInfo.
            return Reply({{"uuid", kUuid},
                          {"token", kToken},
                          {"shortId", kShortId},
                          {"short_name", "Zoe"},
                          {"organizer", organizer},
                          {"min_subscribers", minSubscribers}});
        });
        // The dashboard, where the login lands, lists the running roads: none here.
        http.Route("GET", "roads/started", Reply(json::array()));
        http.Route("GET", "roads/events/", [this](const HttpRequest&) {
            // The HTTP status stays 200; the failure is the 500 inside the envelope, which the app
            // has to read from the body.
            if (listsFail) return TestHttp::Reply{200, Envelope(500, "null")};
            // Each request takes the delay set at that moment, so two in flight can cross: 1.0 and
            // then 0.2 bring the newer reply in first.
            return Reply(lists).After(listsDelay);
        });
        http.Route("GET", "roads/event/*", [this](const HttpRequest& r) {
            const std::string code = r.url.substr(r.url.rfind('/') + 1);
            if (!found.contains(code)) return TestHttp::Reply{200, Envelope(404, "null")};
            return Reply(found[code]).After(lookupDelay);
        });
        http.Route("GET", "race/*", [](const HttpRequest& r) {
            // One pattern serves both race/40 and race/40/status, so the URL decides the reply.
            if (r.url.find("/status") != std::string::npos)
                return Reply({{"server_uuid", ""}, {"start_in", 3600}, {"signed_up", false}});
            return Reply({{"subscribers", json::array()}, {"results", json::array()}});
        });
        // The reply's id is 77 whatever was asked for, so a test of the requested id has to look
        // at the request.
        http.Route("GET", "workouts/*", [this](const HttpRequest&) {
            if (workoutFails) return TestHttp::Reply{200, Envelope(500, "null")};
            return Reply({{"id", 77}, {"name", "Sweet spot"}, {"duration", 3600}});
        });
        // The routes must stand by now, as logging in already uses them.
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
        Receive(Status("sA", "menu"));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
    }

    static TestHttp::Reply Reply(const json& data) {
        return TestHttp::Reply{200, Envelope(200, data.dump())};
    }

    Cat6Manager& events() { return *PageManager::instance->Cat6Manager.Get(); }
    OptimizedScrollViews::Events::EventsScroll& list() { return *events().eventsScroll.Get(); }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }
    void OpenEventsPage() {
        PageManager::instance->JumpToPage("6", "0");
        // 0.6 seconds cover the opening and an undelayed fetch; with a longer listsDelay the test
        // has to advance further.
        h.Advance(0.6);
    }
    std::string Page(const std::string& child) { return std::string(kEventsPage) + "/" + child; }
    // The labels of the events the list shows, in order.
    std::vector<std::string> Listed() {
        std::vector<std::string> out;
        // This name holds the API's label, not its name: event 10 reads Alpine Race, not road_10.
        for (const auto& e : list().parameters.eventsList) out.push_back(e->name);
        return out;
    }
    std::vector<std::string> Featured() {
        std::vector<std::string> out;
        for (const auto& t : events().featuredMenuItemList)
            if (FeaturedMenuItem* item = t.Get()) out.push_back(item->eventInfo->name);
        return out;
    }
    // The params of the navigations of one command sent to the Screen App, in order.
    std::vector<std::string> Navs(const std::string& command) {
        // Commands are matched whole: events carries a kind such as 3, event a code and kind such
        // as FOUND00040_3.
        std::vector<std::string> out;
        for (const auto& f : Sent("nav_info"))
            if (f["payload"]["command"] == command)
                out.push_back(f["payload"]["param"].get<std::string>());
        return out;
    }
    bool Waiting() {
        auto screen = PageManager::instance->waitScreen.lock();
        return screen && screen->ActiveSelf();
    }
    std::string PopupMessage() { return h.TextOf(kPopupMessage); }
    bool PopupUp() { return PageManager::instance->currentPopupName.has_value(); }
    void Type(const std::string& text) { events().searchInput.Get()->SetText(text); }
    // The codes asked for by "roads/event/<code>", in order.
    std::vector<std::string> Lookups() {
        std::vector<std::string> out;
        for (const auto& r : h.platform().http().RequestsTo("roads/event/*"))
            out.push_back(r.Path().substr(std::string("roads/event/").size()));
        return out;
    }

    json lists = {
        {"featured",
         {Event(1, 1, "Featured Race"), Event(2, 3, "Featured Ride"), Event(3, 1, "Second Race")}},
        {"upcoming",
         {Event(10, 1, "Alpine Race"), Event(11, 3, "Coffee Ride"), Event(12, 1, "Coast Race")}},
        {"subscribed", {Event(20, 1, "My Race"), Event(21, 3, "My Ride")}},
        {"completed", {Event(30, 1, "Old Race", 0)}}};
    // Keyed by event code. A missing key answers with a 404 envelope, a key holding null with a
    // 200 envelope whose data is null.
    json found = json::object();
    bool listsFail = false;
    double listsDelay = 0;
    double lookupDelay = 0;
    bool workoutFails = false;
    int organizer = 0;
    int minSubscribers = 0;
};

}  // namespace nolvi::testing
