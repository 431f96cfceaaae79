#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "backend/records/RoadRecords.h"
#include "platform/Node.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/RaceParamWidgets.h"
#include "roads_events/RaceParams.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi::testing {

using nlohmann::json;

inline json Param(const std::string& name, const std::string& desc, int type,
                  const std::string& dflt, int scope = 0) {
    return {{"id", 99},     {"name", name}, {"desc", desc},
            {"type", type}, {"dflt", dflt}, {"scope", scope}};
}

inline json Entry(int id, bool locked, const char* value = nullptr) {
    json e = {{"id", id}, {"locked", locked}};
    if (value) e["value"] = value;
    return e;
}

// A catalogue as the server sends it: "laps" first, a choice list, a switch, numbers with and
// without limits, a type without a widget in the middle (so positions and widget indices part
// after it), text, a date, a widget with two dependencies and one the rider may not see.
inline json Catalogue() {
    json params = json::array();
    json laps = Param("laps", "Laps", 1, "1");
    laps["limits"] = {"1", "50"};
    params.push_back(laps);  // 0
    json kind = Param("race_type", "Race type", 3, "elimination");
    kind["choice"] = {"scratch", "time trial", "elimination"};
    params.push_back(kind);                                      // 1
    params.push_back(Param("drafting", "Drafting", 3, "true"));  // 2
    json interval = Param("elimination_interval", "Elimination interval", 4, "30");
    interval["limits"] = {5, 60};
    interval["depends"] = {{{"id", 1}, {"cond", "="}, {"value", "elimination"}}};
    params.push_back(interval);                                        // 3
    params.push_back(Param("internal_ref", "Internal", 2, "x"));       // 4: no widget
    params.push_back(Param("note", "Note for riders", 0, "Be kind"));  // 5
    params.push_back(Param("start_at", "Start", 5, ""));               // 6
    params.push_back(Param("max_riders", "Max riders", 1, "100"));     // 7
    json cap = Param("power_cap", "Power cap", 1, "400");
    cap["depends"] = {{{"id", 2}, {"cond", "="}, {"value", "true"}},
                      {{"id", 7}, {"cond", ">"}, {"value", "50"}}};
    params.push_back(cap);                                            // 8
    params.push_back(Param("server_tag", "Server tag", 0, "eu", 5));  // 9: access level 5
    params.push_back(Param("future_kind", "Future", 6, ""));          // 10: no widget

    json presets = json::array();
    presets.push_back(
        {{"id", 7}, {"name", "none"}, {"desc", "Open race"}, {"parameters", json::array()}});
    presets.push_back({{"id", 7},
                       {"name", "tt"},
                       {"desc", "Time trial"},
                       {"parameters",
                        {Entry(1, true, "time trial"), Entry(2, true, "false"), Entry(5, false),
                         Entry(7, false, "50"), Entry(6, false, "2001-01-01 00:00:00")}}});
    presets.push_back({{"id", 7},
                       {"name", "elimination"},
                       {"desc", "Elimination on a loop"},
                       {"parameters",
                        {Entry(1, false, "elimination"), Entry(0, false), Entry(3, false, "20"),
                         Entry(7, false, "80")}}});
    presets.push_back({{"id", 7},
                       {"name", "odd"},
                       {"desc", "Odd values"},
                       {"parameters",
                        {Entry(2, false, "1"), Entry(1, false, "sprint"), Entry(99, false, "x"),
                         Entry(4, false, "y")}}});
    return {{"types", {{{"name", "text"}, {"desc", "free text"}}}},
            {"scopes", {{{"name", "public"}, {"desc", "everyone"}}}},
            {"parameters", params},
            {"presets", presets}};
}

// The whole app logged in against a scripted web API that serves the race-parameter catalogue;
// the panel sits on the organise page, shown.
class RaceParamsTest : public ::testing::Test {
protected:
    RaceParamsTest()
        : h(
              [this](TestPlatform& p) {
                  RouteServers(p);
                  p.clock().SetUtcMillis(kNow * 1000);
                  p.clock().SetTimeZone("Europe/Berlin");
                  p.http().Route("POST", "auth/login", [this](const HttpRequest&) {
                      json user = {{"uuid", "u-1"}, {"token", "tok-1"}, {"shortId", 5}};
                      if (accessLevel) user["race_params_access_level"] = *accessLevel;
                      return TestHttp::Reply{200, Envelope(200, user.dump())};
                  });
                  p.http().Route("GET", "race/params", [this](const HttpRequest&) {
                      if (!catalogueReply.empty()) return TestHttp::Reply{200, catalogueReply};
                      return TestHttp::Reply{200, Envelope(200, catalogue.dump())};
                  });
              },
              WithoutAccountStart()) {}

    // 2026-03-28 17:58:20 UTC: 18:58 in Berlin, the evening before the change to summer time.
    static constexpr std::int64_t kNow = 1774720700;

    void SetUp() override {
        ASSERT_TRUE(h.RunUntil([] { return APIManager::instance->Servers() != nullptr; }, 1.0));
    }

    void LogIn() {
        LoginManager::instance->userLogin.Get()->Login("rider@example.com", "secret");
        h.Advance(0.1);
        if (LoginManager::instance->loggedInUserInfo) LoginManager::instance->SetLoggedIn();
        ASSERT_TRUE(LoginManager::instance->isLoggedIn);
    }
    // Logs in, opens the organise page and lets the catalogue arrive.
    void Open() {
        ASSERT_NO_FATAL_FAILURE(LogIn());
        PageManager::instance->JumpToPage("6", "2");
        h.Advance(0.5);
        // The panel is in the form's advanced section.
        events().GroupRideCreateSelectSection(3);
        params().Init();
        h.Advance(0.2);
    }

    Cat6Manager& events() { return *PageManager::instance->Cat6Manager.Get(); }
    RaceParams& params() { return *events().raceParams.Get(); }
    Node& panel() { return params().GetNode(); }
    // The widget of the parameter at a position (named after it), or nullptr.
    Node* Widget(int position) {
        return panel().Find("Scroll/Content/Param" + std::to_string(position));
    }
    template <class T>
    T& As(int position) {
        Node* node = Widget(position);
        EXPECT_NE(node, nullptr) << position;
        T* widget = node ? node->GetComponent<T>() : nullptr;
        if (!widget) throw std::runtime_error("no widget " + std::to_string(position));
        return *widget;
    }
    bool Shown(int position) {
        Node* node = Widget(position);
        return node && node->ActiveInHierarchy();
    }
    std::string Label(int position) { return As<RaceParamType>(position).label->text; }
    std::string Value(int position) { return As<RaceParamType>(position).currentValue; }
    // The names of the widgets in panel order.
    std::vector<std::string> Order() {
        std::vector<std::string> out;
        for (const auto& child : panel().Find("Scroll/Content")->Children())
            if (auto* w = child->GetComponent<RaceParamType>()) out.push_back(w->parameter->name);
        return out;
    }

    // Types into a widget's input and ends the edit, as the keyboard does.
    void Type(int position, const std::string& text) { TypeInto(*Widget(position), text); }
    void TypeInto(Node& widget, const std::string& text) {
        InputField& input = *widget.Find("Input")->GetComponent<InputField>();
        input.ActivateInputField();
        input.ReceiveText(text);
        input.Submit();
        h.Advance(0.05);
    }
    std::string InputText(int position) {
        return Widget(position)->Find("Input")->GetComponent<InputField>()->GetText();
    }
    // Picks an entry of a choice list by tapping it in the opened list.
    void Choose(Dropdown& dropdown, int index) {
        dropdown.Show();
        h.Advance(0.05);
        h.Press("Dropdown List/Item " + std::to_string(index) + ": " + dropdown.options[index]);
        h.Advance(0.05);
    }
    void ChoosePreset(int index) { Choose(*params().presetDropdown.Get(), index); }
    void ChooseIn(int position, int index) {
        Choose(*Widget(position)->Find("Dropdown")->GetComponent<Dropdown>(), index);
    }
    void Flip(int position) {
        Widget(position)->Find("Toggle")->GetComponent<Toggle>()->SetIsOn(
            !Widget(position)->Find("Toggle")->GetComponent<Toggle>()->IsOn());
        h.Advance(0.05);
    }
    // The form's chosen road: none, a point-to-point road (shape 0) or a loop.
    void ChooseRoad(std::optional<int> shape) {
        if (!shape) {
            events().selectedRoadForEvent = nullptr;
            return;
        }
        auto road = std::make_shared<APIDef::RoadForEvent>();
        road->shape = *shape;
        events().selectedRoadForEvent = road;
    }
    // The params handed to the form, in their order.
    nlohmann::ordered_json Params() {
        const auto text = params().ParamsJson();
        return text ? nlohmann::ordered_json::parse(*text) : nlohmann::ordered_json();
    }
    std::string PopupMessage() { return h.TextOf("MobileAPP/CustomPopup/Message"); }
    bool PopupShown() { return h.IsShown("MobileAPP/CustomPopup"); }

    std::optional<int> accessLevel = 0;
    json catalogue = Catalogue();
    std::string catalogueReply;  // when set, the whole reply body
    AppHarness h;
};

}  // namespace nolvi::testing
