/*
 * Gives tests of the 8-x pages a logged-in app whose web replies come from plain data members.
 * Most of the routes added in SetUp read those members when a request arrives, so a test changes a
 * member first and then drives the page. The helpers below open pages, press rows and buttons, and
 * move the test clock on so that replies and slides can finish before the next check. The lookups
 * mostly turn a missing node into a marker text, an empty list or a test failure that names what
 * was sought.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/Cat3Manager.h"
#include "link/GatewayFixture.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat8Manager.h"
#include "roads_events/KeptRowsList.h"

namespace nolvi::testing {

using nlohmann::json;

// The page prefixes end in a slash so that a node's path can be appended directly; kOrvanePopup
// has none, and its helpers add their own.
inline constexpr const char* kLibrary = "MobileAPP/Pages/8-0/";
inline constexpr const char* kEdit = "MobileAPP/Pages/8-1/";
inline constexpr const char* kOrvaneDetail = "MobileAPP/Pages/8-2/";
inline constexpr const char* kOrvanePopup = "MobileAPP/CustomPopup";
inline constexpr const char* kPat = "u-pat";

inline json Country(int id, const std::string& code, const std::string& name) {
    return {{"id", id}, {"code1", code}, {"name", name}, {"hidden", 0}};
}

// The id also makes the name and the banner address, so 901 gives "orvane-901" and
// "orvane-901.png". Every road is in country 4, which the default countries list must keep if a
// test looks that country up there.
inline json OrvaneRoad(int id, const std::string& label, const std::string& owner, int length,
                       int elevation, std::int64_t created) {
    return {{"user_uuid", owner},
            {"id", id},
            {"name", "orvane-" + std::to_string(id)},
            {"gen_scene", "gen01"},
            {"label", label},
            {"description", label + " along the coast."},
            {"banner_url", "https://img.nolvi.test/orvane-" + std::to_string(id) + ".png"},
            {"validated", 1},
            {"processed", 1},
            {"length", length},
            {"elevation", elevation},
            {"avg_slope", 0.025},
            {"country_id", 4},
            {"country", Country(4, "fr", "France")},
            {"nodes_version", "3"},
            {"created_at", created}};
}

// The Orvane pages on a logged-in app over a scripted web API holding a small library: the
// rider's own roads 901 and 902 and road 903, imported from another rider.
class OrvaneRoadsTest : public GatewayFixture {
protected:
    // The routes are set before LogInAndOpen so that they can answer requests made while the app
    // opens. The countries come last, because LoadCountries goes through cat3Manager, which is
    // looked up just before.
    void SetUp() override {
        GatewayFixture::SetUp();
        auto& http = h.platform().http();
        http.Route("GET", "roads/orvane", [this](const HttpRequest&) { return libraryReply(); });
        http.Route("GET", "user/static-data",
                   TestHttp::Reply{200, Envelope(200, R"({"urls":{"orvane_roads_email":)"
                                                      R"("roads@nolvi.test","workouts_email":)"
                                                      R"("workouts@nolvi.test"}})")});
        http.Route("POST", "roads/orvane/*", [this](const HttpRequest&) { return editReply; });
        http.Route("GET", "road/orvane/code/*", [this](const HttpRequest&) { return shareReply; });
        http.Route("POST", "road/orvane/attach",
                   [this](const HttpRequest&) { return attachReply; });
        http.Route("DELETE", "roads/orvane/*", [this](const HttpRequest&) { return deleteReply; });
        // A Screen App's arrival refreshes the roads page.
        http.Route("GET", "roads/started", TestHttp::Reply{200, Envelope(200, "[]")});
        http.Route("GET", "countries", [this](const HttpRequest&) {
            return TestHttp::Reply{200, Envelope(200, countries.dump())};
        });
        // A fatal assertion inside LogInAndOpen ends only that call, so this check is what stops
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
        // The edit form offers the profile page's countries: that page takes part from here on.
        PageManager::instance->cat3Manager =
            h.Find("MobileAPP")->GetComponentInChildren<Cat3Manager>(true);
        ASSERT_NE(PageManager::instance->cat3Manager.Get(), nullptr);
        LoadCountries();
    }

    // A failure is an HTTP 200 whose envelope carries 500, so it tests the handling of the
    // envelope's code and not of a transport error. It comes without libraryDelay, even when both
    // are set.
    TestHttp::Reply libraryReply() const {
        if (libraryFails) return TestHttp::Reply{200, Envelope(500, "null")};
        return TestHttp::Reply{200, Envelope(200, library.dump())}.After(libraryDelay);
    }
    // The profile page's list of countries, fetched again from `countries`.
    void LoadCountries() {
        // A test that changes `countries` after SetUp must call this again, since the route reads
        // the member only when a request is made.
        PageManager::instance->cat3Manager.Get()->FillCountryDropDown();
        h.Advance(0.1);
    }

    // The status goes in first and gets its own time step, so the app has handled it before the
    // acknowledgement arrives.
    void ConnectScreenApp() {
        Receive(Status("sA", "menu"));
        h.Advance(0.05);
        Receive(Ack("control_connect"));
        h.Advance(0.05);
    }
    Cat8Manager& orvane() { return *PageManager::instance->Cat8Manager.Get(); }
    Cat6Manager& eventsPages() { return *PageManager::instance->Cat6Manager.Get(); }
    std::string CurrentPage() {
        MAPage* p = PageManager::instance->PageStackManagement->CurrentPage();
        return p ? p->Key() : "<none>";
    }
    // The Orvane roads from the side menu, as a rider enters them.
    void OpenLibrary() {
        PageManager::instance->JumpToPage("8", "0");
        h.Advance(1.0);  // the slide, then the page takes touches
    }
    // The labels of the library's rows, top to bottom.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        auto* list = orvane().eventsScroll.Get();
        auto* rows = list ? list->GetNode().GetComponent<KeptRowsList>() : nullptr;
        if (!rows) return out;
        for (int i = 0; i < rows->Count(); ++i) {
            Node* row = rows->RowFor(i);
            Node* name = row ? row->Find("name") : nullptr;
            Text* t = name ? name->GetComponent<Text>() : nullptr;
            out.push_back(t ? t->text : "<none>");
        }
        return out;
    }
    // Opens a library row's road, by the row's label.
    void OpenRow(const std::string& label) {
        // The list must already be there, so call OpenLibrary first. If two rows share a label,
        // the upper one is pressed.
        auto* rows = orvane().eventsScroll.Get()->GetNode().GetComponent<KeptRowsList>();
        const auto names = Rows();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == label) {
                h.Press(rows->RowFor(static_cast<int>(i)));
                h.Advance(1.0);
                return;
            }
        // This failure is not fatal: the test goes on with the page unchanged.
        ADD_FAILURE() << "no row " << label;
    }
    void Tap(const std::string& path) {
        h.Press(path);
        h.Advance(0.1);
    }
    void Type(const std::string& path, const std::string& text) {
        Node* n = h.Find(path);
        // The assertion leaves only this helper, so the calling test continues without the text
        // typed.
        ASSERT_NE(n, nullptr) << path;
        n->GetComponent<InputField>()->SetText(text);
    }
    std::string Input(const std::string& path) {
        Node* n = h.Find(path);
        return n ? n->GetComponent<InputField>()->GetText() : "<none>";
    }
    std::string PopupMessage() { return h.TextOf(std::string(kOrvanePopup) + "/Message"); }
    bool PopupShown() { return h.IsShown(kOrvanePopup); }
    // The label is used as the name of the button's node under Buttons.
    void PressPopup(const std::string& label) {
        h.Press(std::string(kOrvanePopup) + "/Buttons/" + label);
        h.Advance(0.1);
    }
    bool Waiting() { return h.IsShown("MobileAPP/WaitScreen"); }
    int Count(const std::string& path) { return h.platform().http().CountTo(path); }
    const RecordedRequest* Last(const std::string& path) {
        return h.platform().http().LastTo(path);
    }

    // The values give each ordering a different result: by creation time, newest first, it is 902,
    // 903, 901, and by elevation, highest first, 903, 901, 902. Roads 902 and 903 tie on length at
    // 5600. Changing a number here can change the order that tests expect.
    json library = json::array({OrvaneRoad(901, "Lighthouse Climb", kUuid, 12400, 310, 1000),
                                OrvaneRoad(902, "Salt Flats Sprint", kUuid, 5600, 20, 3000),
                                OrvaneRoad(903, "Pat's Ridge", kPat, 5600, 480, 2000)});
    json countries = json::array(
        {Country(2, "de", "Germany"), Country(4, "fr", "France"), Country(7, "it", "Italy")});
    bool libraryFails = false;
    double libraryDelay = 0;
    // The handlers return a copy of these replies for each request, so a replacement holds for
    // later requests until it is changed again.
    TestHttp::Reply editReply{200, Envelope(200, "{}")};
    TestHttp::Reply shareReply{200, Envelope(200, R"({"code":"DEMO-901"})")};
    TestHttp::Reply attachReply{200, Envelope(200, "{}")};
    TestHttp::Reply deleteReply{200, Envelope(200, "null")};
};

}  // namespace nolvi::testing
