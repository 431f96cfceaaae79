/*
 * Plays a small event server for tests of page 6-4 and gives them the means to open an event and
 * read the page. SetUp routes race and workout requests to handlers that answer from the fixture's
 * own fields at the moment of the request, so a test changes a field to change what the page gets
 * next. A sign-up or a leave alters those fields too, and a later refresh sees its effect. Info
 * builds a listed event, Open hands it to Cat6Manager and runs the clock, and the short helpers
 * then read or press nodes below kDetail.
 */
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/LoginManager.h"
#include "backend/RoadNode.h"
#include "backend/records/EventRecords.h"
#include "link/GatewayFixture.h"
#include "platform/Record.h"
#include "platform/ui/Button.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"

namespace nolvi::testing {

using nlohmann::json;

// Ends in a slash because the helpers append a node's name directly; kEventPopup has none, so its
// users add one.
inline constexpr const char* kDetail = "MobileAPP/Pages/6-4/";
inline constexpr const char* kEventPopup = "MobileAPP/CustomPopup";
inline constexpr const char* kCode = "AbCdE12345";
// Forms the path race/77 and is also the id expected on the event's reminder notification.
inline constexpr int kEventId = 77;
// 2026-01-15 14:00 in Berlin, an hour after the test clock's start.
inline constexpr std::int64_t kStartAt = 1768482000;

// Type 1 gives a race and type 3 a group ride. Length and elevation are for one lap; the page
// multiplies them by the laps.
inline json EventRoad(int type = 1) {
    return {{"event_id", kEventId},
            {"code", kCode},
            {"type", type},
            {"label", "Harbour Sprint"},
            {"event_road_label", "Harbour loop"},
            {"country", {{"name", "France"}, {"code1", "fr"}}},
            {"organizer", "Ann Organiser"},
            {"organizer_uuid", "u-ann"},
            {"organizer_country", {{"name", "Germany"}, {"code1", "de"}}},
            {"banner_url", "https://img.nolvi.test/event.png"},
            {"simple_description", "Flat and fast along the quay."},
            {"length", 12345},
            {"elevation", 120},
            {"avg_slope", 0.034},
            {"laps", 2},
            {"name", "road_7"},
            {"flipped", "0"},
            {"uuid", "srv-road-7"},
            {"start_at", kStartAt},
            {"start_in", 3600},
            {"start_section_normal", 12},
            {"workout_id", ""},
            {"confirmation", ""},
            {"do_not_share", 0}};
}

inline json Rider(const std::string& uuid, const std::string& name) {
    return {{"uuid", uuid}, {"short_name", name}};
}

// The detail page on a logged-in app, over a scripted web API that keeps one event's status,
// data and sign-ups, and a gateway the test plays. Dates show in Berlin time.
class EventDetailTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        ASSERT_TRUE(h.platform().clock().SetTimeZone("Europe/Berlin"));
        auto& http = h.platform().http();
        // The handlers capture this and run once per request, so a field set after SetUp still
        // counts for the next request.
        http.Route("GET", "race/*", [this](const HttpRequest& r) { return Race(r); });
        http.Route("DELETE", "race/*", [this](const HttpRequest&) { return deleteReply; });
        http.Route("GET", "workouts/*", [this](const HttpRequest&) {
            return TestHttp::Reply{200, Envelope(200, workout.dump())};
        });
        // A fatal failure inside LogInAndOpen only returns from that function; the wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
    }

    TestHttp::Reply Race(const HttpRequest& r) {
        // Cuts off the query so that the suffix checks see race/77 and not
        // race/77?results_limit=200. Without a query, find gives npos and the whole address is
        // kept.
        const std::string path = r.url.substr(0, r.url.find('?'));
        auto ok = [](const json& data) { return TestHttp::Reply{200, Envelope(200, data.dump())}; };
        // A refusal still comes as HTTP 200; only the status 400 inside the envelope tells the app
        // that it failed.
        auto refused = [] { return TestHttp::Reply{200, Envelope(400, "null")}; };
        if (path.ends_with("/status")) {
            if (statusFails) return refused();
            return ok(status).After(statusDelay);
        }
        // The leading slash belongs to the suffix, so a path ending in /unsubscribe does not match
        // here.
        if (path.ends_with("/subscribe")) {
            if (signUpFails) return refused();
            status["signed_up"] = true;
            data["subscribers"].push_back(Rider(kUuid, "Me"));
            return ok(status).After(actionDelay);
        }
        if (path.ends_with("/unsubscribe")) {
            if (leaveFails) return refused();
            status["signed_up"] = false;
            json kept = json::array();
            for (const auto& s : data["subscribers"])
                if (s["uuid"] != kUuid) kept.push_back(s);
            data["subscribers"] = kept;
            return ok(status).After(actionDelay);
        }
        // What reaches this point is taken as a request for the event's data. The last part of the
        // path is the key into dataById, and an id not found there gets the common data.
        if (dataFails) return refused();
        // Other events' data by id, where a test gave some.
        const auto other = dataById.find(path.substr(path.rfind('/') + 1));
        if (other != dataById.end()) return ok(other->second);
        return ok(data).After(dataDelay);
    }

    // Reports the menu scene first, then acknowledges control_connect, with 0.05 s after each for
    // the app to act on it.
    void ConnectScreenApp() {
        Receive(Status("sA", "menu"));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
    }
    void Report(const std::string& scene) {
        Receive(Status("sA", scene));
        h.Advance(0.05);
    }

    Cat6Manager& events() { return *PageManager::instance->Cat6Manager.Get(); }
    LoginManager::UserInfo& me() { return *LoginManager::instance->loggedInUserInfo; }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }

    // A listed event as the lists make it: its record, its name, its tab's status.
    static std::shared_ptr<EventInfo> Info(const json& road,
                                           EventInfo::Status listed = EventInfo::Status::upcoming) {
        // The record goes through TryParseRecord as JSON text, so a field it refuses fails the
        // test with the reason. EXPECT is used because ASSERT cannot stand in a function that
        // returns a value.
        auto info = std::make_shared<EventInfo>();
        info->roadInfo = std::make_shared<APIDef::RoadInfo>();
        std::string why;
        EXPECT_TRUE(TryParseRecord(road.dump(), *info->roadInfo, &why)) << why;
        info->name = info->roadInfo->label;
        info->status = listed;
        // With 0 here the details line would end without the event's kind.
        info->activityType = 1;
        return info;
    }
    void Open(const std::shared_ptr<EventInfo>& info,
              std::shared_ptr<APIDef::WorkoutInfo> given = nullptr) {
        events().OpenDetailEvent(info, true, std::move(given));
        // Long enough for undelayed replies and for the results list, which fills 0.5 s after the
        // page, yet short of the first countdown tick. Tests add this 0.6 s to their own waits.
        h.Advance(0.6);
    }

    // The event's road nodes in the roads page's cache, as the node loader leaves them.
    static void PutEventNodes(const EventInfo& info, int count = 400) {
        std::vector<RoadNode> nodes(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            nodes[std::size_t(i)].index = i;
            // Mirrors the index: of 400 nodes, 0 pairs with 399 and 399 with 0.
            nodes[std::size_t(i)].opposite = count - 1 - i;
            nodes[std::size_t(i)].centerZ = 100 + 30 * std::sin(i / 40.0) + i / 10.0;
        }
        Cat5Manager& roads = *PageManager::instance->cat5Manager.Get();
        // The list is put in under the cache's own lock, with getNodesUrl as the key, which is
        // also the address the page's elevation profile uses.
        std::lock_guard guard(roads.nodesDic->lock);
        roads.nodesDic->lists[Cat6Manager::getNodesUrl(*info.roadInfo)] =
            std::make_shared<const std::vector<RoadNode>>(std::move(nodes));
    }

    std::string Text(const std::string& part) { return h.TextOf(kDetail + part); }
    bool Shown(const std::string& part) { return h.IsShown(kDetail + part); }
    void Tap(const std::string& part) {
        h.Press(kDetail + part);
        h.Advance(0.1);
    }
    std::string PopupMessage() { return h.TextOf(std::string(kEventPopup) + "/Message"); }
    void PressPopup(const std::string& label) {
        // The button is found by its label, case included: the busy message has "Ok", the share
        // message "OK".
        h.Press(std::string(kEventPopup) + "/Buttons/" + label);
        h.Advance(0.1);
    }
    bool Waiting() { return h.IsShown("MobileAPP/WaitScreen"); }
    // Without a star the path must match whole, so race/77 does not count race/77/status.
    int Count(const std::string& path) { return h.platform().http().CountTo(path); }
    bool JoinEnabled() { return events().joinButton->interactable; }

    json status = {{"server_uuid", ""},
                   {"start_in", 3600},
                   {"start_at", kStartAt},
                   {"laps", 2},
                   {"signed_up", false}};
    json data = {{"subscribers", json::array({Rider("u-bob", "Bob")})},
                 {"results", json::array()},
                 {"results_type", 0}};
    // The intervals add up to the duration: 600 + 1200 + 1920 = 3720 s.
    json workout = {{"id", 5},
                    {"name", "Over-unders"},
                    {"duration", 3720},
                    {"tss", 61.6},
                    {"ifs", 0.81},
                    {"intervals", json::array({{{"duration", 600}, {"power", 0.6}},
                                               {{"duration", 1200}, {"power", 0.95}},
                                               {{"duration", 1920}, {"power", 0.7}}})}};
    TestHttp::Reply deleteReply{200, Envelope(200, "null")};
    bool statusFails = false;
    bool signUpFails = false;
    // Delays are in seconds of the test clock.
    double dataDelay = 0;
    double statusDelay = 0;
    double actionDelay = 0;  // sign-up and leave
    bool dataFails = false;
    bool leaveFails = false;
    std::map<std::string, json> dataById;
};

}  // namespace nolvi::testing
