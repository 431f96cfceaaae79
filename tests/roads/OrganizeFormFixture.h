/*
 * Runs the app as a logged-in organiser against scripted web replies and gives tests helpers that
 * drive the organise form by node paths. SetUp installs the routes before logging in. Several
 * route handlers read the fixture's fields when a request arrives, so a test shapes a reply by
 * changing those fields beforehand. The helpers that press or type then advance the app's time, so
 * page changes and undelayed replies are done before the test looks. Outcomes are read from the
 * nodes, the recorded requests and the frames sent to the Screen App.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/LoginManager.h"
#include "link/GatewayFixture.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "roads/RaceParamsFixture.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/KeptRowsList.h"
#include "roads_events/RaceParams.h"
#include "support/TestPickers.h"

namespace nolvi::testing {

using nlohmann::json;

// The last part of each path is the page's key: JumpToPage("6", "2") opens the form, and
// CurrentPage() then returns "6-2".
inline constexpr const char* kForm = "MobileAPP/Pages/6-2";
inline constexpr const char* kSelector = "MobileAPP/Pages/6-5";
inline constexpr const char* kPicker = "MobileAPP/Pages/6-6";

// A road offered for an event, as "roads/available-for-events" lists it.
inline json ForEvent(int id, const std::string& label, int length, int elevation, int shape,
                     int orvane = 0, const std::string& created = "2026-01-01 10:00:00") {
    // The selector lists the label in capitals, while the name, such as "road_101", is what the
    // node file is requested by. Length is in metres (21000 shows as "21.0 km"), the slope is a
    // fraction (0.034 shows as "3% AVG"), and a shape of 1 makes the form offer laps.
    return {{"id", id},
            {"label", label},
            {"name", "road_" + std::to_string(id)},
            {"flipped", "0"},
            {"banner_url", "https://img.nolvi.test/road" + std::to_string(id) + ".png"},
            {"shape", shape},
            {"is_orvane_road", orvane},
            {"validated", 1},
            {"processed", 1},
            {"nodes_version", "3"},
            {"length", length},
            {"elevation", elevation},
            {"avg_slope", 0.034},
            {"country", {{"name", "Italy"}, {"code1", "it"}}},
            {"created_at", created}};
}

// The organise form on a logged-in organiser's app with a connected Screen App; the test
// scripts the roads, scenes, workouts, the race-parameter catalogue and the reply to "race".
class OrganizeFormTest : public GatewayFixture {
protected:
    // 2026-03-20 11:00:00 UTC: 12:00 in Berlin, before the change to summer time.
    static constexpr std::int64_t kNow = 1774004400;

    void SetUp() override {
        GatewayFixture::SetUp();
        auto& p = h.platform();
        p.clock().SetUtcMillis(kNow * 1000);
        p.clock().SetTimeZone("Europe/Berlin");
        auto& http = p.http();
        // The login happens inside SetUp, so setting team in a test's body comes too late for this
        // reply; tests change loggedInUserInfo instead.
        http.Route("POST", "auth/login", [this](const HttpRequest&) {
            return Ok({{"uuid", kUuid},
                       {"token", kToken},
                       {"shortId", kShortId},
                       {"short_name", "Zoe"},
                       {"organizer", 1},
                       {"team", team},
                       {"ftp", 250},
                       {"race_params_access_level", 0}});
        });
        http.Route("GET", "roads/started", Ok(json::array()));
        // The dashboard's registered tab, where a made event lands.
        http.Route("GET", "roads/events-subscribed",
                   [this](const HttpRequest&) { return Ok(subscribed); });
        http.Route("GET", "roads/events/",
                   Ok({{"featured", json::array()},
                       {"upcoming", json::array()},
                       {"subscribed", json::array()},
                       {"completed", json::array()}}));
        // A failure travels as HTTP status 200 with code 500 inside the envelope, so it exercises
        // the app's reading of the envelope and not a transport error.
        http.Route("GET", "roads/available-for-events", [this](const HttpRequest&) {
            if (roadsFail) return TestHttp::Reply{200, Envelope(500, "null")};
            return Ok(roads);
        });
        http.Route("GET", "road/orvane-roads-scenes", [this](const HttpRequest&) {
            if (scenesFail) return TestHttp::Reply{200, Envelope(500, "null")};
            return Ok(scenes);
        });
        http.Route("GET", "race/params", Ok(Catalogue()));
        // The Orvane library a road not offered leads back to.
        http.Route("GET", "roads/orvane", Ok(json::array()));
        // The node file request stays unanswered; tests look only at its query.
        http.Route("GET", "road/get-nodes", TestHttp::Reply::Never());
        // While raceErrors is null the event is made with id 9001, which its reminder then
        // carries. Otherwise the errors go back in a 400 envelope at once, as raceDelay holds back
        // only the successful reply.
        http.Route("POST", "race", [this](const HttpRequest&) {
            if (!raceErrors.is_null())
                return TestHttp::Reply{200, Envelope(400, "null", raceErrors.dump())};
            return Ok({{"id", "9001"}, {"code", "NEWEVT0001"}}).After(raceDelay);
        });
        http.Route("GET", "workouts/library", [this](const HttpRequest&) {
            if (libraryFails) return TestHttp::Reply{200, Envelope(500, "null")};
            return Ok(library).After(libraryDelay);
        });
        http.Route("GET", "user/static-data", [this](const HttpRequest&) {
            if (staticFails) return TestHttp::Reply{200, Envelope(500, "null")};
            return Ok({{"urls",
                        {{"workouts_email", "workouts@nolvi.test"},
                         {"orvane_roads_email", "roads@nolvi.test"}}}});
        });
        // A fatal failure while logging in ends SetUp here, before any Screen App frame is handed
        // over.
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
        // The status comes before the acknowledgement, each followed by a short advance so that it
        // is handled before the next step.
        Receive(Status("sA", "menu"));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
    }

    // Envelope takes its data as JSON text, hence the dump here and the literal "null" in the
    // failing replies.
    static TestHttp::Reply Ok(const json& data) {
        return TestHttp::Reply{200, Envelope(200, data.dump())};
    }

    Cat6Manager& events() { return *PageManager::instance->Cat6Manager.Get(); }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }
    std::string Form(const std::string& child) { return std::string(kForm) + "/" + child; }
    std::string Selector(const std::string& child) { return std::string(kSelector) + "/" + child; }
    std::string Picker(const std::string& child) { return std::string(kPicker) + "/" + child; }
    // The path names the field's container: "BotsSection/Content/Bots" leads to its "/Input"
    // child. The node must exist, as the result of Find is dereferenced.
    InputField& Input(const std::string& path) {
        return *h.Find(Form(path) + "/Input")->GetComponent<InputField>();
    }
    // Types into an input of the form and ends the edit, as the keyboard does.
    void Type(const std::string& path, const std::string& text) {
        InputField& input = Input(path);
        input.ActivateInputField();
        input.SetText(text);
        // Ending the edit is what makes the form check the value: 50 typed as the minimum power
        // reads back as 70. SetText alone leaves such a check out.
        input.Submit();
        h.Advance(0.05);
    }
    std::string Typed(const std::string& path) { return Input(path).GetText(); }
    // The events page's organise button of the kind, then the selector's roads.
    void Organise(bool group) {
        // 3 stands for a group ride and 1 for a race. Each 1.2 second advance lets a page change
        // finish before the next press needs its nodes.
        events().currentEventTypeSelected = group ? 3 : 1;
        PageManager::instance->JumpToPage("6", "0");
        h.Advance(1.2);
        h.Press(std::string("MobileAPP/Pages/6-0/") +
                (group ? "OrganizeGroupRideButton" : "OrganizeRaceButton"));
        h.Advance(1.2);
    }
    OptimizedScrollViews::ActivityBrowser::ActivityScroll& list() {
        return *events().roadSelectorList.Get();
    }
    // The selector's rows by their names, in order.
    std::vector<std::string> Listed() {
        std::vector<std::string> out;
        for (const auto& e : list().parameters.eventsList) out.push_back(e->name);
        return out;
    }
    // Taps the selector's row showing the road.
    void ChooseRow(const std::string& name) {
        // A road's position in this list is also its row number, so the index found by name serves
        // RowFor. The method returns right after the tap, since choosing a road leaves the
        // selector; with equal names the first row wins.
        const auto& rows = list().parameters.eventsList;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->name == name) {
                h.Press(list().GetNode().GetComponent<KeptRowsList>()->RowFor(static_cast<int>(i)));
                h.Advance(1.2);
                return;
            }
        // The failure is recorded without stopping the test, which goes on with no road chosen.
        ADD_FAILURE() << "no row " << name;
    }
    // Picks an entry of a choice list by tapping it in the opened list.
    void Choose(Dropdown& dropdown, int index) {
        // The entry's node can be pressed only once the list is open, and its name joins the
        // zero-based index and the text: index 1 of the scenes is "Item 1: Desert".
        dropdown.Show();
        h.Advance(0.05);
        h.Press("Dropdown List/Item " + std::to_string(index) + ": " + dropdown.options[index]);
        h.Advance(0.05);
    }
    void Section(int i) {
        // The index must be 0 to 3. The workout button shows only for group rides, and the
        // advanced one is hidden for a group ride on a standard road.
        const char* names[] = {"DetailsButton", "BotsButton", "WorkoutButton", "AdvancedButton"};
        h.Press(Form(std::string("SectionTabs/") + names[i]));
        h.Advance(0.05);
    }
    void Create() {
        h.Press(Form("CreateButton"));
        h.Advance(1.2);
    }
    TestPickers& pickers() { return h.platform().pickers(); }
    // Gives the latest post to "race", or null when there was none.
    const RecordedRequest* Posted() { return h.platform().http().LastTo("race"); }
    // The keys of the posted form, in order.
    std::vector<std::string> PostedKeys() {
        std::vector<std::string> out;
        if (const RecordedRequest* r = Posted())
            for (const auto& [k, v] : r->request.form) out.push_back(k);
        return out;
    }
    bool Waiting() {
        // The overlay is held weakly, so one that is gone counts as not waiting.
        auto screen = PageManager::instance->waitScreen.lock();
        return screen && screen->ActiveSelf();
    }
    // The params of the navigations of one command sent to the Screen App, in order.
    std::vector<std::string> Navs(const std::string& command) {
        // Frames add up over a test: after choosing road 101 and then 102 the result is "101_1",
        // "102_1".
        std::vector<std::string> out;
        for (const auto& f : Sent("nav_info"))
            if (f["payload"]["command"] == command)
                out.push_back(f["payload"]["param"].get<std::string>());
        return out;
    }

    // Ties reveal whether a sort keeps the reply's order: 102 and 104 share a length, 101 and 103
    // an elevation, 201 and 203 another. By ascending elevation, Col du Test comes before Hill
    // Loop, both at 500. Changing these values changes the orders tests expect.
    json roads = json::array({
        ForEvent(101, "Col du Test", 21000, 500, 1),
        ForEvent(102, "Coast Flat", 8000, 40, 0),
        ForEvent(103, "Hill Loop", 12000, 500, 1),
        ForEvent(104, "Twin Length", 8000, 200, 0),
        ForEvent(201, "My Alps", 30000, 900, 0, 1, "2026-01-05 10:00:00"),
        ForEvent(202, "My Coast", 10000, 100, 1, 1, "2025-12-01 10:00:00"),
        ForEvent(203, "My Hills", 20000, 900, 0, 1, "2026-02-10 10:00:00"),
    });
    // The name fills the choice and the scene is what gets posted. Gen02, being first, is the one
    // posted when nothing is chosen; with scenesFail set the form posts "gen01".
    json scenes = json::array(
        {{{"scene", "gen02"}, {"name", "Forest"}}, {{"scene", "gen03"}, {"name", "Desert"}}});
    json library = {{"library", json::array()}, {"uploads", json::array()}};
    json raceErrors;  // null: the event is made
    json subscribed = json::array();
    bool roadsFail = false;
    bool scenesFail = false;
    bool libraryFails = false;
    bool staticFails = false;
    // Delays are in seconds of the time that Advance moves.
    double libraryDelay = 0;
    double raceDelay = 0;
    int team = 0;
};

}  // namespace nolvi::testing
