/*
 * Boots an app, logs a rider in and gives each test a host node to build event lists under. The
 * web API handlers answer from maps that the test fills, looked up at request time, so counts,
 * workouts and the reply delay can change while a test runs. Builders make road, event and workout
 * records and wrap them in the row objects, and small helpers read, tap and scroll the result. The
 * host and the login exist only once SetUp has finished.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/records/EventRecords.h"
#include "backend/records/RoadRecords.h"
#include "backend/records/WorkoutRecords.h"
#include "platform/Record.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "roads_events/EventInfo.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi::testing {

// The event lists on a logged-in app, made under a host node of their own as a page places
// them; the test scripts the web API's rider counts, events and workouts.
class EventListsTest : public ::testing::Test {
protected:
    static constexpr const char* kUuid = "u-4711";
    static constexpr const char* kHost = "ListsHost";

    // The routes go in through the harness rather than SetUp, so that they are in place when the
    // app starts and asks for its servers.
    EventListsTest()
        : h(
              [](TestPlatform& p) {
                  RouteServers(p);
                  p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
                  p.http().Route(
                      "POST", "auth/login",
                      TestHttp::Reply{200, Envelope(200, std::string(R"({"uuid":")") + kUuid +
                                                             R"(","token":"tok-1"})")});
                  p.http().Route("GET", "user/other", TestHttp::Reply{200, Envelope(200, "{}")});
              },
              WithoutAccountStart()) {}

    void SetUp() override {
        // The server list has to arrive before the login is sent. A failed ASSERT in SetUp keeps
        // the test body from running, so tests can rely on the login and the host being there.
        ASSERT_TRUE(h.RunUntil([] { return APIManager::instance->Servers() != nullptr; }, 1.0));
        LoginManager::instance->userLogin.Get()->Login("rider@example.com", "secret");
        h.Advance(0.1);
        ASSERT_TRUE(LoginManager::instance->loggedInUserInfo);
        LoginManager::instance->SetLoggedIn();
        // Under the app's canvas and below its popups, as a page's list would be.
        Node* canvas = h.Find("MobileAPP");
        ASSERT_NE(canvas, nullptr);
        host_ = h.app().CreateNode(kHost, canvas);
        // Creating the host can leave it after the popup among the canvas's children; making the
        // popup last again keeps it on top.
        if (Node* popup = h.Find("MobileAPP/CustomPopup")) popup->SetAsLastSibling();
        host_->SetTopLeftRect({40, 200, 1000, 900});
        http().Route("GET", "user/active-core", [this](const HttpRequest& r) {
            const std::string uuid = RecordedRequest{r, 0}.Query("server_uuid");
            const auto it = riders.find(uuid);
            if (it == riders.end()) return TestHttp::Reply{200, Envelope(404, "null")};
            nlohmann::json list = nlohmann::json::array();
            // The entries are made up from the count: 3 gives r0, r1 and r2, and 0 gives an empty
            // list.
            for (int i = 0; i < it->second; ++i)
                list.push_back({{"uuid", "r" + std::to_string(i)}});
            return Ok({{"page", 1}, {"list", list}}).After(replyDelay);
        });
        http().Route("GET", "race/*", [this](const HttpRequest& r) {
            const std::string path = RecordedRequest{r, 0}.Path();
            // The key is the whole path, prefix included, as in "race/70". A path without an entry
            // gets a 404 envelope inside an HTTP 200, a negative count gets a success with null
            // data, and zero or more gives that many subscribers.
            const auto it = subscribers.find(path);
            if (it == subscribers.end()) return TestHttp::Reply{200, Envelope(404, "null")};
            if (it->second < 0) return Ok(nullptr);  // a reply without data
            nlohmann::json list = nlohmann::json::array();
            for (int i = 0; i < it->second; ++i)
                list.push_back({{"uuid", "s" + std::to_string(i)}, {"short_name", "S"}});
            return Ok({{"subscribers", list}}).After(replyDelay);
        });
        http().Route("GET", "workouts/*", [this](const HttpRequest& r) {
            const std::string path = RecordedRequest{r, 0}.Path();
            const auto it = workouts.find(path);
            if (it == workouts.end()) return TestHttp::Reply{200, Envelope(404, "null")};
            return Ok(it->second).After(replyDelay);
        });
    }

    static TestHttp::Reply Ok(const nlohmann::json& data) {
        return TestHttp::Reply{200, Envelope(200, data.dump())};
    }
    TestHttp& http() { return h.platform().http(); }
    Node& Host() { return *host_; }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }
    std::int64_t Now() { return h.platform().clock().UtcMillis() / 1000; }

    // A road server as "roads/started" gives it.
    static std::shared_ptr<APIDef::RoadInfo> Road(const std::string& uuid,
                                                  const std::string& label) {
        auto road = std::make_shared<APIDef::RoadInfo>();
        road->uuid = uuid;
        road->label = label;
        road->name = "road_1";
        road->length = 12345;
        road->elevation = 678;
        road->avg_slope = 0.034f;
        road->country = std::make_shared<APIDef::CountriesData>();
        road->country->name = "France";
        road->country->code1 = "fr";
        road->banner_url = "https://img.nolvi.test/" + uuid + ".png";
        return road;
    }
    // An event as the event lists give it, starting startIn seconds from now.
    std::shared_ptr<APIDef::RoadInfo> Event(int id, const std::string& label, int startIn) {
        auto road = Road("", label);
        road->event_id = id;
        road->type = 1;
        // Adding the id to 1000000 keeps the codes distinct and equally long for ids from 0 to
        // 8999999: id 42 gives EVT1000042.
        road->code = "EVT" + std::to_string(1000000 + id);
        road->start_in = startIn;
        // The same moment as start_in, in absolute seconds. Both are set once here, so advancing
        // the clock afterwards makes start_in out of date but not start_at.
        road->start_at = Now() + startIn;
        road->organizer = "Ana Organiser";
        road->organizer_country = std::make_shared<APIDef::CountriesData>();
        road->organizer_country->code1 = "es";
        return road;
    }
    static std::shared_ptr<EventInfo> RoadRow(std::shared_ptr<APIDef::RoadInfo> road,
                                              int kind = 0) {
        auto info = std::make_shared<EventInfo>();
        info->activityType = kind;
        // Has to come before the move below, which leaves road null.
        info->name = road->label;
        info->roadInfo = std::move(road);
        return info;
    }
    static std::shared_ptr<EventInfo> EventRow(std::shared_ptr<APIDef::RoadInfo> event,
                                               int kind = 1, bool withStatus = true) {
        // Passes a copy of the pointer, since event is read again below. The row and the caller
        // share one record, but the name, start_in and status are taken now and do not follow
        // later changes to it.
        auto info = RoadRow(event, kind);
        if (withStatus) {
            info->raceStatusData = std::make_shared<APIDef::RaceStatusData>();
            info->raceStatusData->start_in = event->start_in;
        }
        // Set event_status before calling: 2 marks the row completed, and other values leave the
        // status that EventInfo starts with.
        if (event->event_status == 2) info->status = EventInfo::Status::completed;
        return info;
    }
    static std::shared_ptr<APIDef::WorkoutInfo> Workout(int id, const std::string& name,
                                                        int duration, int source = 0) {
        auto w = std::make_shared<APIDef::WorkoutInfo>();
        w->id = id;
        w->name = name;
        w->duration = duration;
        w->source = source;
        for (float power : {0.5f, 0.9f, 1.2f, 0.6f}) {
            auto i = std::make_shared<APIDef::WorkoutInfo::Interval>();
            // Integer division: 3600 gives four intervals of 900, and 3602 gives the same four,
            // two short of the total. Use multiples of 4 where the sum matters.
            i->duration = duration / 4;
            i->power = power;
            w->intervals.push_back(i);
        }
        return w;
    }
    static std::shared_ptr<EventInfo> WorkoutRow(std::shared_ptr<APIDef::WorkoutInfo> workout) {
        auto info = std::make_shared<EventInfo>();
        info->activityType = 2;
        info->roadInfo = std::make_shared<APIDef::RoadInfo>();
        // The id must be read before workout is moved from below.
        info->roadInfo->workout_id = std::to_string(workout->id);
        info->raceStatusData = std::make_shared<APIDef::RaceStatusData>();
        info->workout = std::move(workout);
        return info;
    }
    static nlohmann::json WorkoutJson(int id, const std::string& name, int duration, float ifs,
                                      float tss) {
        // The inner name and value pairs become objects and the list around them an array, so
        // "intervals" holds two steps of half the duration each. An odd duration loses one: 1801
        // gives 900 and 900.
        return {{"id", id},
                {"name", name},
                {"duration", duration},
                {"ifs", ifs},
                {"tss", tss},
                {"intervals",
                 {{{"duration", duration / 2}, {"power", 0.6}},
                  {{"duration", duration / 2}, {"power", 1.1}}}}};
    }

    // A part of a row: its text, "<none>" when the row or part is missing.
    static std::string TextAt(Node* row, const std::string& part) {
        Node* n = row ? row->Find(part) : nullptr;
        Text* t = n ? n->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    static bool ShownAt(Node* row, const std::string& part) {
        // False for a missing row or part as well as for a hidden one, so a misspelled part name
        // also passes a check that something is hidden.
        Node* n = row ? row->Find(part) : nullptr;
        return n && n->ActiveInHierarchy();
    }
    void Tap(Node* row) {
        // A failed ASSERT ends this helper but not the test that called it. The row node itself
        // must carry the Button.
        ASSERT_NE(row, nullptr);
        row->GetComponent<Button>()->Press();
        h.Advance(0.05);
    }
    // Scrolls a list's view to a vertical position (1 top, 0 bottom) and lets it lay out.
    void ScrollTo(Node& list, float position) {
        list.GetComponent<ScrollRect>()->SetVerticalNormalizedPosition(position);
        h.StepFrames(2);
    }

    AppHarness h;
    // Declared after the harness, so it is destroyed first, while the app still exists.
    NodePtr host_;
    std::map<std::string, int> riders;               // server uuid -> riders on it
    std::map<std::string, int> subscribers;          // "race/<id>" -> subscribers
    std::map<std::string, nlohmann::json> workouts;  // "workouts/<id>" -> the workout
    // Read at each request and applied to the replies that carry data; the 404 and null replies go
    // out without it.
    double replyDelay = 0;
};

}  // namespace nolvi::testing
