/*
 * Builds a logged-in dashboard whose web API answers from the fixture's own fields. SetUp installs
 * the routes, logs in and opens page 2-0; the handlers read the fields when a request arrives, so
 * a test can change data or delays later and the next reply carries them. Input then goes through
 * the press, scroll and search form helpers, which also move the clock or step frames so the app
 * can react. The reading helpers look either at the records behind the list or at the rows drawn
 * from them.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "backend/records/RoadRecords.h"
#include "backend/records/WorkoutRecords.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "home/ListScroll.h"
#include "link/GatewayFixture.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/EventInfo.h"

namespace nolvi::testing {

using nlohmann::json;

inline constexpr const char* kBrowser = "MobileAPP/Pages/2-0/Browser";
inline constexpr const char* kSearchForm = "MobileAPP/Pages/2-0/BrowserSearch";

// The length doubles as the identity: 5000 gives id 5000, name "road_5000" and uuid "srv-5000".
// Two roads of one length would share a uuid, and the rider count route would answer both from the
// first match. `users` is text because a count may be something other than a number.
inline json BrowserRoad(const std::string& label, int length, int elevation,
                        const std::string& users, int type = 0) {
    return {{"id", length},
            {"name", "road_" + std::to_string(length)},
            {"uuid", "srv-" + std::to_string(length)},
            {"label", label},
            {"length", length},
            {"elevation", elevation},
            {"avg_slope", 0.02},
            {"users", users},
            {"type", type},
            {"country", {{"name", "Italy"}, {"code1", "it"}}}};
}

// Id 1 gives record id 501, event_id 1, "Event 1", a start in 3601 and "CODE100001". The name is
// the same for every id, so tell events apart by label, ids or code.
inline json BrowserEvent(int id, int type = 1, int status = 0) {
    return {{"id", 500 + id},
            {"event_id", id},
            {"name", "road_e"},
            {"label", "Event " + std::to_string(id)},
            {"type", type},
            {"event_status", status},
            {"length", 20000},
            {"elevation", 300},
            {"start_in", 3600 + id},
            {"start_at", 1767000000 + id},
            {"code", "CODE" + std::to_string(100000 + id)},
            {"country", {{"name", "Italy"}, {"code1", "it"}}}};
}

// An empty name becomes "Workout 11" for id 11, so a record without a name has to be written by
// hand. The single interval lasts as long as the workout, which keeps the two durations in
// agreement.
inline json BrowserWorkout(int id, int duration, int source = 0, const std::string& name = "") {
    return {{"id", id},
            {"name", name.empty() ? "Workout " + std::to_string(id) : name},
            {"duration", duration},
            {"source", source},
            {"intervals", json::array({{{"duration", duration}, {"power", 0.7}}})}};
}

// The dashboard of a logged-in rider over a scripted web API: the running roads, the three
// event lists page by page (and their searches), the workout library and the calendar, and the
// rider and subscriber counts the list's rows ask for.
class BrowserTest : public GatewayFixture {
protected:
    // The routes go in before the login, so requests sent by the login or the opening dashboard
    // already find their handlers.
    void SetUp() override {
        GatewayFixture::SetUp();
        auto& http = h.platform().http();
        http.Route("GET", "roads/started",
                   [this](const HttpRequest&) { return Reply(roads).After(roadsDelay); });
        // `list` is captured by value: the loop variable is gone by the time a request comes,
        // while the literal it points to lives on.
        for (const char* list :
             {"roads/events-upcoming", "roads/events-subscribed", "roads/events-completed"})
            http.Route("GET", list, [this, list](const HttpRequest& r) {
                RecordedRequest asked{r, 0};
                // The leading "0" lets an empty parameter parse as 0, where std::stoi would throw.
                // "20" becomes "020", which is still decimal 20.
                const int offset = std::stoi("0" + asked.Query("offset"));
                const int limit = std::stoi("0" + asked.Query("limit"));
                return Reply(Page(list, offset, limit)).After(eventsDelay);
            });
        // Each drawn row asks for its count: a road server for its riders, as many as the road
        // list says (a count that is no number: none), an event for its subscribers.
        http.Route("GET", "user/active-core", [this](const HttpRequest& r) {
            const std::string uuid = RecordedRequest{r, 0}.Query("server_uuid");
            for (const json& road : roads) {
                // The object check has to come first: `roads` may hold a null, and calling value()
                // on that throws.
                if (!road.is_object() || road.value("uuid", "") != uuid) continue;
                json list = json::array();
                for (int i = 0; i < ActivityBrowser::RidersOf(road.value("users", "")); ++i)
                    list.push_back({{"uuid", "r" + std::to_string(i)}});
                return Reply({{"page", 1}, {"list", list}});
            }
            // A uuid that matches no road gets HTTP 200 with status 404 in the envelope, so the
            // refusal comes from the API and not from the transport.
            return TestHttp::Reply{200, Envelope(404, "null")};
        });
        // The wildcard gives every event the same number of subscribers, read from the field at
        // each request.
        http.Route("GET", "race/*", [this](const HttpRequest&) {
            json list = json::array();
            for (int i = 0; i < subscribers; ++i)
                list.push_back({{"uuid", "s" + std::to_string(i)}, {"short_name", "S"}});
            return Reply({{"subscribers", list}, {"results", json::array()}});
        });
        RouteWorkouts();
        // A fatal assertion inside LogIn only leaves LogIn. The macro ends SetUp too, before the
        // page manager is used.
        ASSERT_NO_FATAL_FAILURE(LogIn());
        PageManager::instance->JumpToPage("2", "0");
        h.Advance(1.0);
    }

    void RouteWorkouts() {
        auto& http = h.platform().http();
        http.Route("GET", "workouts/library", [this](const HttpRequest&) {
            return Reply({{"library", library}, {"uploads", uploads}, {"calendar", json::array()}});
        });
        http.Route("GET", "workouts/calendar",
                   [this](const HttpRequest&) { return Reply(calendar).After(calendarDelay); });
    }

    // Envelope takes JSON as text, hence the dump. Chain After() on the result to delay it.
    static TestHttp::Reply Reply(const json& data) {
        return TestHttp::Reply{200, Envelope(200, data.dump())};
    }

    // A page of events: 20 a page up to `events` of them, then `tail` (road servers, say).
    json Page(const std::string& list, int offset, int limit) {
        // A test that sets `pages` takes over completely, and `events` is then not looked at.
        if (pages) return pages(list, offset, limit);
        json page = json::array();
        // With 45 events and a limit of 20, offsets 0, 20 and 40 give 20, 20 and 5 records, and
        // offset 60 gives an empty page. Ids 3, 6, 9 and so on are of type 3, the others of type
        // 1.
        for (int i = offset; i < std::min(offset + limit, events); ++i)
            page.push_back(BrowserEvent(i + 1, i % 3 == 2 ? 3 : 1));
        return page;
    }

    ActivityBrowser& browser() { return *PageManager::instance->cat2Home->browser.Get(); }
    OptimizedScrollViews::ActivityBrowser::ActivityScroll& list() {
        return *browser().eventsScroll.Get();
    }
    // These are the records behind the list, drawn or not; the drawn rows are in list().items. The
    // reference follows later loads, so copy it to compare before and after.
    const std::vector<std::shared_ptr<EventInfo>>& Rows() { return list().parameters.eventsList; }
    std::vector<std::string> RowNames() {
        std::vector<std::string> out;
        for (const auto& r : Rows()) out.push_back(r->name);
        return out;
    }
    // The rider text of the drawn row of the record named `name`; "<no row>" when none is drawn.
    std::string PeopleOf(const std::string& name) {
        for (const auto& row : list().items)
            if (row->eventInfo && row->eventInfo->name == name && Alive(row->root))
                if (const Text* people = row->peopleTxt.Get()) return people->text;
        return "<no row>";
    }
    // A record without a workout gives an empty string, so positions still match Rows().
    std::vector<std::string> WorkoutNames() {
        std::vector<std::string> out;
        for (const auto& r : Rows()) out.push_back(r->workout ? r->workout->name.value_or("") : "");
        return out;
    }

    void Press(const std::string& path) {
        h.Press(std::string(kBrowser) + "/" + path);
        h.Advance(0.2);
    }
    void PressForm(const std::string& path) {
        h.Press(std::string(kSearchForm) + "/Box/" + path);
        h.Advance(0.2);
    }
    bool Shown(const std::string& name) { return h.IsShown(std::string(kBrowser) + "/" + name); }
    bool Selected(const Ref<MenuButton>& key) { return key.Get() && key.Get()->IsSelected(); }

    std::vector<RecordedRequest> Asked(const std::string& path) {
        return h.platform().http().RequestsTo(path);
    }
    std::vector<std::string> Offsets(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& r : Asked(path)) out.push_back(r.Query("offset"));
        return out;
    }

    // Scrolls the activity list: 1 the top, 0 the bottom.
    void ScrollTo(float position) {
        ListScroll(list().GetNode()).SetVerticalNormalizedPosition(position);
        h.StepFrames(3);
    }
    // One scroll to the bottom and back up as the page comes, so it asks for one page.
    void ScrollToBottom() {
        ScrollTo(1);
        ScrollRect& scroll = ListScroll(list().GetNode());
        scroll.SetVerticalNormalizedPosition(0);
        h.StepFrames(1);
        scroll.SetVerticalNormalizedPosition(1);
        h.Advance(0.2);
    }

    // Needs the events tab open, since the key sits in that tab's filter bar. Callers wrap this in
    // ASSERT_NO_FATAL_FAILURE, or a failed assertion here would not stop them.
    void OpenSearchForm() {
        Press("EventFilters/Search");
        ASSERT_TRUE(h.IsShown(kSearchForm));
    }
    void Choose(const char* name, int value) {
        Node* node = h.Find(std::string(kSearchForm) + "/Box/" + name);
        ASSERT_NE(node, nullptr) << name;
        node->GetComponent<Dropdown>()->SetValue(value);
    }
    void Type(const char* name, const std::string& text) {
        Node* node = h.Find(std::string(kSearchForm) + "/Box/" + name);
        ASSERT_NE(node, nullptr) << name;
        node->GetComponent<InputField>()->SetText(text);
    }

    // Length and elevation run in opposite directions, 5000/900, 20000/300 and 40000/100, so
    // sorting by one cannot pass for sorting by the other. The rest are edge cases: a road of type
    // 1, a count that is no number and a null record.
    json roads = json::array({BrowserRoad("Middle road", 20000, 300, "4"),
                              BrowserRoad("Short road", 5000, 900, "12"),
                              BrowserRoad("An event server", 90000, 10, "1", 1),
                              BrowserRoad("Long road", 40000, 100, "lots"), nullptr});
    int events = 45;
    std::function<json(const std::string&, int, int)> pages;
    // The durations are neither rising nor falling, so a sort by duration in either direction
    // changes the order.
    json library =
        json::array({BrowserWorkout(11, 3600), BrowserWorkout(12, 1800), BrowserWorkout(13, 5400)});
    json uploads = json::array({BrowserWorkout(21, 2400, 1), nullptr, BrowserWorkout(22, 600, 1)});
    json calendar = json::array();
    double roadsDelay = 0;
    double calendarDelay = 0;
    double eventsDelay = 0;
    int subscribers = 2;  // of every event
};

}  // namespace nolvi::testing
