/*
 * Gives the workouts tests a logged-in rider and a web API whose replies are mostly built from the
 * fixture's own members at the moment a request arrives. SetUp places the routes before it logs in
 * and opens the app; after that a test changes a list, a delay or a failure flag and the next
 * request sees it, with no new route. The helpers then press and read the pages by node path, read
 * the list's rows in screen order and collect the navigation sent to the Screen App. Time passes
 * only when a test advances the harness, so the delays and the waits have to be chosen together.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/records/WorkoutRecords.h"
#include "home/Cat9Manager.h"
#include "home/WorkoutsScroll.h"
#include "link/GatewayFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "ride/WorkoutManager.h"

namespace nolvi::testing {

using nlohmann::json;

inline constexpr const char* kWorkoutsHome = "MobileAPP/Pages/9-0/";
inline constexpr const char* kWorkoutDetail = "MobileAPP/Pages/9-1/";
inline constexpr const char* kWorkoutsPopup = "MobileAPP/CustomPopup";

// A workout as the server lists it; powers at or under 10 are fractions of the FTP.
inline json LibraryWorkout(int id, const std::string& name, int source = 0,
                           std::vector<double> powers = {0.5, 1.0}) {
    // Each power becomes one interval of 300 s. The record's duration stays 600 whatever the
    // count, which fits the two default powers; an empty vector gives an empty interval array, as
    // the tests of dropped workouts need.
    json intervals = json::array();
    for (double p : powers) intervals.push_back({{"duration", 300}, {"power", p}});
    return {{"id", id},
            {"name", name},
            {"source", source},
            {"duration", 600},
            {"ifs", 0.85},
            {"tss", 42.4},
            {"description", "Steady work."},
            {"start_at", 0},
            {"icon_url", "https://img.nolvi.test/w" + std::to_string(id) + ".png"},
            {"intervals", intervals}};
}

// The flipped flag travels as text, "0" or "1", and not as a bool. Type 0 is the kind of road the
// detail page's road button offers; it passes over type 1.
inline json WorkoutRoad(int id, const std::string& uuid, const std::string& label, int type = 0,
                        int section = 5, const std::string& flipped = "0") {
    return {{"id", id},     {"uuid", uuid},       {"label", label},
            {"type", type}, {"flipped", flipped}, {"start_section_normal", section}};
}

// The workouts pages of a logged-in rider with FTP `ftp` over a scripted web API: the library
// lists, the calendar, the static texts, the started roads, each workout's road and the DELETE.
class WorkoutsTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        auto& http = h.platform().http();
        // The FTP is read when the login is answered. Changing ftp after SetUp does not reach the
        // rider already logged in, so such tests write to loggedInUserInfo instead.
        http.Route("POST", "auth/login", [this](const HttpRequest&) {
            const json user = {
                {"uuid", kUuid}, {"token", kToken}, {"shortId", kShortId}, {"ftp", ftp}};
            return Ok(user);
        });
        http.Route("GET", "workouts/library", [this](const HttpRequest&) {
            // The failure is an HTTP 200 with status 500 in the envelope, so it tests the reading
            // of the envelope and not of the HTTP status.
            if (libraryFails) return TestHttp::Reply{200, Envelope(500, "null")};
            // One reply carries the library, the uploads and the calendar. The delay is fixed when
            // the request arrives, so a test may set libraryDelay back to 0 while a slow reply is
            // still on its way.
            return Ok({{"library", library}, {"uploads", uploads}, {"calendar", calendar}})
                .After(libraryDelay);
        });
        http.Route("GET", "workouts/calendar", [this](const HttpRequest&) {
            return Ok({{"calendar", calendar}}).After(calendarDelay);
        });
        http.Route("GET", "user/static-data", [this](const HttpRequest&) {
            if (staticFails) return TestHttp::Reply{200, Envelope(500, "null")};
            return Ok({{"urls",
                        {{"workouts_email", "workouts@nolvi.test"},
                         {"orvane_roads_email", "roads@nolvi.test"}}}});
        });
        http.Route("GET", "roads/started", [this](const HttpRequest&) {
            if (roadsFail) return TestHttp::Reply{200, Envelope(500, "null")};
            return Ok(started);
        });
        http.Route("GET", "roads/workout/*", [this](const HttpRequest& r) {
            const std::string path = RecordedRequest{r, 0}.Path();
            // The id is the text after the last slash: "roads/workout/12" gives "12". This is why
            // workoutRoads and roadDelays have strings as keys.
            const std::string id = path.substr(path.rfind('/') + 1);
            auto it = workoutRoads.find(id);
            // Looks before it reads, since operator[] on the map would add an entry for every id
            // asked.
            const double delay = roadDelays.count(id) ? roadDelays[id] : 0.0;
            // A workout without a scripted road gets a 404 in the envelope, at once: its entry in
            // roadDelays does not count.
            if (it == workoutRoads.end()) return TestHttp::Reply{200, Envelope(404, "null")};
            return Ok(it->second).After(delay);
        });
        // The roads page counts the riders of each running road when a Screen App connects.
        http.Route("GET", "user/active-core", Ok({{"page", 1}, {"list", json::array()}}));
        // Reads deleteReply at each request, so a test can change the answer from one delete to
        // the next.
        http.Route("DELETE", "workouts/*", [this](const HttpRequest&) { return deleteReply; });
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
    }

    static TestHttp::Reply Ok(const json& data) {
        return TestHttp::Reply{200, Envelope(200, data.dump())};
    }

    // The status comes first and the acknowledgement of control_connect second, each with a moment
    // to be handled. The scene is what the Screen App reports it is doing: with "menu" a ride can
    // start, with "riding" a start is refused.
    void ConnectScreenApp(const std::string& scene = "menu") {
        Receive(Status("sA", scene));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
    }

    // The account pages are cut off from the page manager here; the TrainingPeaks flag lives
    // on them, so the link is put back for the tests of the planned workouts.
    void LinkTrainingPeaks(bool linked = true) {
        // ASSERT_TRUE only leaves this helper, not the test that calls it. Callers therefore wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        Node* node = h.Find("MobileAPP/Categories/Cat3Manager");
        ASSERT_TRUE(node);
        auto* account = node->GetComponent<Cat3Manager>();
        PageManager::instance->cat3Manager = account;
        account->tpConnected = linked;
    }

    Cat9Manager& workouts() { return *PageManager::instance->Cat9Manager.Get(); }
    OptimizedScrollViews::Workouts::WorkoutsScroll& list() {
        return *workouts().workoutsScroll.Get();
    }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }
    std::string Home(const std::string& path) { return kWorkoutsHome + path; }
    std::string Detail(const std::string& path) { return kWorkoutDetail + path; }
    bool PopupShown() { return PageManager::instance->currentPopupName.has_value(); }
    std::string PopupMessage() { return h.TextOf(std::string(kWorkoutsPopup) + "/Message"); }
    void PressPopup(const std::string& label) {
        h.Press(std::string(kWorkoutsPopup) + "/Buttons/" + label);
        h.Advance(0.1);
    }
    bool Waiting() { return h.IsShown("MobileAPP/WaitScreen"); }
    // The "nav_info" payloads sent to the Screen App, as "command param".
    std::vector<std::string> Navs() {
        // The result is never empty, so callers may take back() without a check. A missing param
        // still leaves the space after the command: the library tab reads as "workout ", with the
        // space at its end.
        std::vector<std::string> out;
        for (const auto& f : Sent("nav_info"))
            if (f.contains("payload") && f["payload"].is_object())
                out.push_back(f["payload"].value("command", "") + " " +
                              f["payload"].value("param", ""));
        // A missing navigation reads as nothing rather than ending the test.
        if (out.empty()) out.push_back("<none>");
        return out;
    }
    // Names of the rows the list shows, top to bottom.
    std::vector<std::string> RowNames() {
        std::vector<std::string> out;
        Node* content = h.Find(Home("WorkoutsList/WorkoutsScroll/Content"));
        if (!content) return out;
        // The pairs sort by y first and by name where two rows stand at the same height. Child
        // order is not used, because inactive and reused rows sit among the children.
        std::vector<std::pair<float, std::string>> rows;
        for (const auto& row : content->Children())
            if (row->ActiveSelf())
                if (Node* name = row->Find("NameTxt"))
                    rows.emplace_back(row->anchoredPosition.y, name->GetComponent<Text>()->text);
        std::sort(rows.begin(), rows.end());
        for (auto& r : rows) out.push_back(r.second);
        return out;
    }
    // Gives the first active row with exactly this name, after any cut, or nullptr. The pointer is
    // good only until the list is filled again, as the row may then show another workout.
    Node* RowNamed(const std::string& name) {
        Node* content = h.Find(Home("WorkoutsList/WorkoutsScroll/Content"));
        if (!content) return nullptr;
        for (const auto& row : content->Children())
            if (row->ActiveSelf())
                if (Node* n = row->Find("NameTxt"); n && n->GetComponent<Text>()->text == name)
                    return row.get();
        return nullptr;
    }
    // Opens the workouts page and lets the replies in.
    void OpenWorkouts() {
        // Advances 1.2 s in all, so a reply with a longer delay is still on its way when this
        // returns; the carousel test relies on that.
        workouts().OpenCatHome();
        // Past the page change's touch block too.
        h.Advance(1.2);
    }
    std::vector<float> Powers(const APIDef::WorkoutInfo& w) {
        // Keeps the order of the intervals. Each one must be set: a null interval is not skipped
        // here.
        std::vector<float> out;
        for (const auto& i : w.intervals) out.push_back(i->power);
        return out;
    }

    int ftp = 250;
    json library = json::array({LibraryWorkout(11, "Sweet spot"), LibraryWorkout(12, "Ramps")});
    json uploads = json::array();
    json calendar = json::array();
    json started = json::array();
    std::map<std::string, json> workoutRoads;
    std::map<std::string, double> roadDelays;
    double libraryDelay = 0;
    double calendarDelay = 0;
    bool libraryFails = false;
    bool roadsFail = false;
    bool staticFails = false;
    TestHttp::Reply deleteReply{200, Envelope(200, "null")};
};

}  // namespace nolvi::testing
