#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "roads/RaceParamsFixture.h"
#include "support/TestPickers.h"

namespace nolvi::testing {
namespace {

constexpr const char* kRefusedAtZero = "'param is out of user access level - needed:5 - we are: 0";

// Every parameter with a widget gets one, in parameter order, labelled from its description;
// a choice list wins over the type and starts on its first entry; the form gets every value.
TEST_F(RaceParamsTest, EachParameterGetsTheWidgetOfItsKindAndTheFormEveryValue) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Widget(4), nullptr);   // type 2
    EXPECT_EQ(Widget(10), nullptr);  // a type above 5
    struct Row {
        int position;
        std::string label, value;
        bool isChoice, isInt, isToggle, isText, isDate;
        int type;
    };
    const std::vector<Row> rows = {
        {0, "LAPS (min: 1 max: 50)", "1", false, true, false, false, false, 1},
        {1, "RACE TYPE", "scratch", true, false, false, false, false, 3},
        {2, "DRAFTING", "true", false, false, true, false, false, 3},
        {3, "ELIMINATION INTERVAL (min: 5 max: 60) in seconds", "30", false, true, false, false,
         false, 4},
        {5, "NOTE FOR RIDERS", "Be kind", false, false, false, true, false, 0},
        {6, "START", "2026-03-28 19:03:00", false, false, false, false, true, 5},
        {7, "MAX RIDERS", "100", false, true, false, false, false, 1},
        {9, "SERVER TAG", "eu", false, false, false, true, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        ASSERT_NE(Widget(row.position), nullptr);
        EXPECT_EQ(Label(row.position), row.label);
        EXPECT_EQ(Value(row.position), row.value);
        EXPECT_EQ(As<RaceParamType>(row.position).defaultValue, row.value);
        EXPECT_EQ(As<RaceParamType>(row.position).type, row.type);
        Node& node = *Widget(row.position);
        EXPECT_EQ(node.GetComponent<RaceParamDropDown>() != nullptr, row.isChoice);
        EXPECT_EQ(node.GetComponent<RaceParamInt>() != nullptr, row.isInt);
        EXPECT_EQ(node.GetComponent<RaceParamToggle>() != nullptr, row.isToggle);
        EXPECT_EQ(node.GetComponent<RaceParamString>() != nullptr, row.isText);
        EXPECT_EQ(node.GetComponent<RaceParamDate>() != nullptr, row.isDate);
    }
    EXPECT_EQ(InputText(5), "Be kind");
    EXPECT_EQ(InputText(3), "30");
    EXPECT_TRUE(Widget(2)->Find("Toggle")->GetComponent<Toggle>()->IsOn());
    const auto& choices = Widget(1)->Find("Dropdown")->GetComponent<Dropdown>()->options;
    EXPECT_EQ(choices, (std::vector<std::string>{"scratch", "time trial", "elimination"}));
    EXPECT_EQ(params().presetDropdown->options,
              (std::vector<std::string>{"Open race", "Time trial", "Elimination on a loop",
                                        "Odd values"}));

    // Dependent widgets sit right after the widget they test first.
    EXPECT_EQ(Order(), (std::vector<std::string>{"laps", "race_type", "elimination_interval",
                                                 "drafting", "power_cap", "note", "start_at",
                                                 "max_riders", "server_tag"}));
    // The hand-over keeps parameter order, hidden widgets and "laps" included.
    EXPECT_EQ(params().PresetText(), "0");
    EXPECT_EQ(*params().ParamsJson(),
              R"({"laps":"1","race_type":"scratch","drafting":"true","elimination_interval":"30",)"
              R"("note":"Be kind","start_at":"2026-03-28 19:03:00","max_riders":"100",)"
              R"("power_cap":"400","server_tag":"eu"})");
    // One request per run.
    params().Init();
    h.Advance(0.2);
    EXPECT_EQ(h.platform().http().CountTo("race/params"), 1);
}

// "laps" stays hidden (the form has its own field), the rest by dependencies and access level.
TEST_F(RaceParamsTest, WidgetsShowByDependencyAndAccessLevel) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::map<int, bool> shown = {{0, false}, {1, true}, {2, true}, {3, false}, {5, true},
                                       {6, true},  {7, true}, {8, true}, {9, false}};
    for (const auto& [position, visible] : shown) EXPECT_EQ(Shown(position), visible) << position;
    EXPECT_TRUE(h.Logged(std::string("server_tag") + kRefusedAtZero));

    ChooseIn(1, 2);  // elimination
    EXPECT_EQ(Value(1), "elimination");
    EXPECT_TRUE(Shown(3));
    ChooseIn(1, 1);
    EXPECT_EQ(Value(1), "time trial");
    EXPECT_FALSE(Shown(3));
}

TEST_F(RaceParamsTest, ARiderWithoutAnAccessLevelSeesNoParameter) {
    accessLevel.reset();  // the login leaves the default, -1
    ASSERT_NO_FATAL_FAILURE(Open());
    for (int position : {0, 1, 2, 3, 5, 6, 7, 8, 9}) EXPECT_FALSE(Shown(position)) << position;
    for (const char* name : {"race_type", "drafting", "note", "start_at", "max_riders"})
        EXPECT_TRUE(h.Logged(std::string(name) +
                             "'param is out of user access level - needed:0 - we are: -1"))
            << name;
    // Nothing refused is left out of what the form sends.
    EXPECT_EQ(Params().size(), 9u);
}

TEST_F(RaceParamsTest, WithNobodyLoggedInOnlyParametersBelowZeroShow) {
    catalogue["parameters"][5]["scope"] = -1;
    PageManager::instance->JumpToPage("6", "2");
    h.Advance(0.5);
    // The form's sections answer a logged-in rider only: show the advanced one as it is.
    events().GroupRideSections[3].lock()->SetActive(true);
    events().GroupRideSections[0].lock()->SetActive(false);
    params().Init();
    h.Advance(0.2);
    EXPECT_TRUE(Shown(5));
    EXPECT_FALSE(Shown(7));
    EXPECT_TRUE(h.Logged("max_riders'param is out of user access level - needed:0 - we are: -1"));
}

// Whole numbers are kept within their limits when the rider ends an edit; no upper limit
// without a maximum above 0.
TEST_F(RaceParamsTest, WholeNumbersAreKeptWithinTheirLimits) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ChooseIn(1, 2);  // shows the elimination interval
    struct Row {
        int position;
        std::string typed, kept;
    };
    const std::vector<Row> rows = {
        {3, "3", "5"},   {3, "90", "60"}, {3, "42", "42"},         {3, "5", "5"},
        {3, "60", "60"}, {7, "-4", "0"},  {7, "123456", "123456"}, {7, "0", "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        Type(row.position, row.typed);
        EXPECT_EQ(InputText(row.position), row.kept);
        EXPECT_EQ(Value(row.position), row.kept);
    }
    // Text that is no whole number keeps the value, and no pass runs.
    Type(7, "77");
    const int passes = h.CountLogged(kRefusedAtZero);
    for (const char* typed : {"", "-"}) {
        Type(7, typed);
        EXPECT_EQ(Value(7), "77") << typed;
    }
    EXPECT_EQ(h.CountLogged(kRefusedAtZero), passes);
    Type(7, "78");
    EXPECT_EQ(h.CountLogged(kRefusedAtZero), passes + 1);
}

// A widget with two tests is decided by the last; the ids are parameter positions, which
// differ from list indices after the parameter without a widget.
TEST_F(RaceParamsTest, TheLastDependencyDecidesAndIdsNameParameterPositions) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(Shown(8));
    Flip(2);  // drafting off: the first test fails, the second still passes
    EXPECT_EQ(Value(2), "false");
    EXPECT_TRUE(Shown(8));
    Type(7, "40");
    EXPECT_FALSE(Shown(8));
    Flip(2);
    EXPECT_FALSE(Shown(8));
    Type(7, "51");
    EXPECT_TRUE(Shown(8));
    // Still right after drafting, however often it was tested.
    const auto order = Order();
    const auto at = std::find(order.begin(), order.end(), "drafting");
    ASSERT_NE(at, order.end());
    EXPECT_EQ(*(at + 1), "power_cap");
}

// Each condition on a text and a number, a condition the app does not know, and an operand
// that is no number.
TEST_F(RaceParamsTest, EachConditionDecidesAsItSays) {
    json params = json::array();
    params.push_back(Param("laps", "Laps", 1, "1"));
    params.push_back(Param("word", "Word", 0, ""));
    params.push_back(Param("num", "Num", 0, ""));
    params.push_back(Param("flag", "Flag", 3, "false"));
    const std::vector<std::pair<std::string, json>> dependents = {
        {"flagged", {{{"id", 3}, {"cond", "="}, {"value", "true"}}}},
        {"eq", {{{"id", 1}, {"cond", "="}, {"value", "hello"}}}},
        {"ne", {{{"id", 1}, {"cond", "!="}, {"value", "hello"}}}},
        {"sub", {{{"id", 1}, {"cond", "~"}, {"value", "ell"}}}},
        {"lt", {{{"id", 2}, {"cond", "<"}, {"value", "10"}}}},
        {"gt", {{{"id", 2}, {"cond", ">"}, {"value", "10"}}}},
        {"gtword", {{{"id", 2}, {"cond", ">"}, {"value", "ten"}}}},
        {"unknown", {{{"id", 1}, {"cond", "like"}, {"value", ""}}}},
        {"repeat", {{{"id", 2}, {"cond", ">"}, {"value", "10"}}, {{"id", 1}, {"cond", "?"}}}},
        {"nowidget", {{{"id", 42}, {"cond", "="}, {"value", ""}}}},
    };
    for (const auto& [name, depends] : dependents) {
        json p = Param(name, name, 0, "");
        p["depends"] = depends;
        params.push_back(p);
    }
    catalogue["parameters"] = params;
    catalogue["presets"] = json::array();
    ASSERT_NO_FATAL_FAILURE(Open());
    // A test against no widget decides nothing: the widget keeps what it had (shown).
    struct Row {
        std::string word, num;
        bool flip;
        std::set<std::string> shown;
    };
    const std::vector<Row> rows = {
        {"hello", "5", false, {"eq", "sub", "lt", "nowidget"}},
        {"yellow", "12", true, {"flagged", "ne", "sub", "gt", "repeat", "nowidget"}},
        {"bye", "10", false, {"flagged", "ne", "nowidget"}},
        {"bye", "x9", true, {"ne", "nowidget"}},
        {"bye", "9.5", false, {"ne", "lt", "nowidget"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word + " " + row.num);
        Type(1, row.word);
        Type(2, row.num);
        if (row.flip) Flip(3);
        std::set<std::string> shown;
        for (int position = 4; position < 4 + static_cast<int>(dependents.size()); ++position)
            if (Shown(position)) shown.insert(As<RaceParamType>(position).parameter->name);
        EXPECT_EQ(shown, row.shown);
    }
}

// A preset hides what it locks and what it leaves out, and sets its values (defaults where it
// gives none); the date keeps its own; the form gets the preset's position.
TEST_F(RaceParamsTest, APresetSetsItsValuesAndHidesWhatItLocksOrLeavesOut) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Type(5, "Bring lights");
    const std::string date = Value(6);
    ChoosePreset(1);
    EXPECT_EQ(params().PresetText(), "1");
    EXPECT_EQ(Value(1), "time trial");
    EXPECT_EQ(Value(2), "false");
    EXPECT_FALSE(Widget(2)->Find("Toggle")->GetComponent<Toggle>()->IsOn());
    EXPECT_EQ(Value(5), "Be kind");  // reset, then the entry without a value: the default
    EXPECT_EQ(Value(7), "50");
    EXPECT_EQ(InputText(7), "50");
    EXPECT_EQ(Value(6), date);
    const std::map<int, bool> shown = {{0, false}, {1, false}, {2, false}, {3, false}, {5, true},
                                       {6, true},  {7, true},  {8, false}, {9, false}};
    for (const auto& [position, visible] : shown) EXPECT_EQ(Shown(position), visible) << position;
    const auto sent = Params();
    EXPECT_EQ(sent["race_type"], "time trial");
    EXPECT_EQ(sent["drafting"], "false");
    EXPECT_EQ(sent["max_riders"], "50");
    // The locks still hold after the next edit.
    Type(7, "60");
    EXPECT_EQ(params().PresetText(), "1");

    // Back to no preset: everything the other rules allow shows again, with its default.
    ChoosePreset(0);
    EXPECT_EQ(params().PresetText(), "0");
    EXPECT_EQ(Value(1), "scratch");
    EXPECT_EQ(Value(7), "100");
    EXPECT_TRUE(Shown(1));
    EXPECT_TRUE(Shown(8));
}

// A switch given "1" is off while "1" is sent; a choice that is not offered changes nothing;
// entries naming no widget are passed over.
TEST_F(RaceParamsTest, OddPresetValuesAreTakenAsTheWidgetsCan) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ChooseIn(1, 2);
    ChoosePreset(3);
    EXPECT_EQ(params().PresetText(), "3");
    EXPECT_EQ(Value(2), "1");
    EXPECT_FALSE(Widget(2)->Find("Toggle")->GetComponent<Toggle>()->IsOn());
    EXPECT_EQ(Params()["drafting"], "1");
    // The reset before the preset put the choice back on its first entry; "sprint" leaves it.
    EXPECT_EQ(Value(1), "scratch");
    EXPECT_EQ(Widget(1)->Find("Dropdown")->GetComponent<Dropdown>()->Value(), 0);
    EXPECT_TRUE(Shown(1));
    EXPECT_TRUE(Shown(2));
    EXPECT_FALSE(Shown(5));
}

// A preset with an entry for position 0 needs a looped road: refused with a popup on a
// point-to-point road, the list back on its first entry and that preset applied once.
TEST_F(RaceParamsTest, APresetNeedingALoopIsRefusedOnAPointToPointRoad) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ChooseRoad(0);
    Type(7, "70");
    ChoosePreset(2);
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(PopupMessage(), "A looped road is required for this preset.");
    EXPECT_EQ(params().presetDropdown->Value(), 0);
    EXPECT_EQ(h.TextOf(params().presetDropdown->GetNode().Path()), "Open race");
    EXPECT_EQ(params().PresetText(), "0");
    // The first preset is in force: nothing is left out, every value is its default.
    for (int position : {1, 2, 5, 6, 7, 8}) EXPECT_TRUE(Shown(position)) << position;
    EXPECT_EQ(Value(1), "scratch");
    EXPECT_EQ(Value(7), "100");
    h.Press("MobileAPP/CustomPopup/Buttons/OK");
    h.Advance(0.5);
    EXPECT_FALSE(PopupShown());
}

TEST_F(RaceParamsTest, APresetNeedingALoopIsTakenOnALoopAndBeforeARoadIsChosen) {
    ASSERT_NO_FATAL_FAILURE(Open());
    for (std::optional<int> shape : {std::optional<int>(1), std::optional<int>()}) {
        SCOPED_TRACE(shape ? "loop" : "no road");
        ChoosePreset(0);
        ChooseRoad(shape);
        ChoosePreset(2);
        EXPECT_FALSE(PopupShown());
        EXPECT_EQ(params().PresetText(), "2");
        EXPECT_EQ(Value(1), "elimination");
        EXPECT_EQ(Value(3), "20");
        EXPECT_EQ(Value(7), "80");
        EXPECT_TRUE(Shown(3));
        EXPECT_FALSE(Shown(5));
    }
    // The road becomes a point-to-point one: the next pass drops the preset and resets.
    ChooseRoad(0);
    params().SetLaps();
    h.Advance(0.05);
    EXPECT_EQ(params().PresetText(), "0");
    EXPECT_EQ(params().presetDropdown->Value(), 0);
    EXPECT_EQ(Value(7), "100");
    EXPECT_TRUE(Shown(5));
    EXPECT_FALSE(PopupShown());
}

// A preset dropped by the pass is replaced by the first one after the pass has ended: the
// reset of the drop comes first, then the first preset's values.
TEST_F(RaceParamsTest, APresetDroppedByThePassGivesWayToTheFirstAfterThePass) {
    catalogue["presets"][0]["parameters"] = {Entry(7, false, "90"), Entry(1, false)};
    ASSERT_NO_FATAL_FAILURE(Open());
    ChooseRoad(1);
    ChoosePreset(2);
    ASSERT_EQ(params().PresetText(), "2");
    ChooseRoad(0);
    params().SetLaps();
    h.Advance(0.05);
    EXPECT_EQ(params().PresetText(), "0");
    EXPECT_EQ(Value(7), "90");
    EXPECT_EQ(Value(1), "scratch");
    EXPECT_TRUE(Shown(7));
    EXPECT_FALSE(Shown(3));
    EXPECT_FALSE(Shown(5));
    // Refused in the preset's own application: the same end, one popup.
    ChoosePreset(2);
    EXPECT_EQ(PopupMessage(), "A looped road is required for this preset.");
    EXPECT_EQ(params().PresetText(), "0");
    EXPECT_EQ(Value(7), "90");
    EXPECT_FALSE(Shown(5));
}

// A locked value that cannot be held drops the preset at the pass: the list shows its first
// entry without applying it, and the next pass shows what the other rules allow.
TEST_F(RaceParamsTest, ALockedValueThatDoesNotHoldDropsThePresetWithoutApplyingTheFirst) {
    catalogue["presets"].push_back(
        {{"id", 0},
         {"name", "locked"},
         {"desc", "Locked sprint"},
         {"parameters", {Entry(7, false, "77"), Entry(1, true, "sprint"), Entry(5, false)}}});
    ASSERT_NO_FATAL_FAILURE(Open());
    ChoosePreset(4);
    EXPECT_EQ(params().PresetText(), "0");
    EXPECT_EQ(params().presetDropdown->Value(), 0);
    EXPECT_EQ(Value(7), "77");  // not reset: the first preset was not applied
    EXPECT_FALSE(Shown(1));
    EXPECT_FALSE(Shown(2));
    Type(5, "x");
    for (int position : {1, 2, 5, 7, 8}) EXPECT_TRUE(Shown(position)) << position;
}

// The form's laps go into "laps" on a loop, "1" elsewhere; a reset spares them and the date.
TEST_F(RaceParamsTest, LapsFollowTheFormAndResetsSpareThemAndTheDate) {
    ASSERT_NO_FATAL_FAILURE(Open());
    NodePtr field = events().mainPage->GetNode().AddChild("LapsProbe");
    InputField& laps = field->AddComponent<InputField>();
    laps.SetText("7");
    events().organizeEventLaps = &laps;
    ChooseRoad(1);
    params().SetLaps();
    EXPECT_EQ(Value(0), "7");
    EXPECT_EQ(Params()["laps"], "7");
    ChooseRoad(0);
    params().SetLaps();
    EXPECT_EQ(Value(0), "1");
    ChooseRoad(1);
    params().SetLaps();

    ChoosePreset(1);
    Type(5, "Lights on");
    const std::string date = Value(6);
    params().Reset();
    h.Advance(0.05);
    EXPECT_EQ(params().PresetText(), "0");
    EXPECT_EQ(params().presetDropdown->Value(), 0);
    EXPECT_EQ(Value(0), "7");
    EXPECT_EQ(Value(1), "scratch");
    EXPECT_EQ(Value(5), "Be kind");
    EXPECT_EQ(InputText(5), "Be kind");
    EXPECT_EQ(Value(6), date);
    EXPECT_TRUE(Shown(1));
}

// The date widget starts five minutes ahead in local time; the pickers set the day and the
// time of day, a cancel changes nothing, and each pick runs the pass.
TEST_F(RaceParamsTest, TheDateWidgetTakesTheDayAndTheTimeFromThePickers) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Node& widget = *Widget(6);
    EXPECT_EQ(h.TextOf(widget.Find("DateButton")->Path()), "2026-03-28");
    EXPECT_EQ(h.TextOf(widget.Find("TimeButton")->Path()), "19:03:20");
    auto& pickers = h.platform().pickers();
    const int passes = h.CountLogged(kRefusedAtZero);

    widget.Find("DateButton")->GetComponent<Button>()->Press();
    ASSERT_EQ(pickers.open(), TestPickers::Kind::Date);
    EXPECT_EQ(pickers.lastRequest().date.year, 2026);
    EXPECT_EQ(pickers.lastRequest().date.month, 3);
    EXPECT_EQ(pickers.lastRequest().date.day, 28);
    pickers.AnswerDate(true, {2026, 3, 29});
    h.Advance(0.05);
    EXPECT_EQ(h.TextOf(widget.Find("DateButton")->Path()), "2026-03-29");
    EXPECT_EQ(Value(6), "2026-03-29 19:03:00");
    EXPECT_EQ(h.CountLogged(kRefusedAtZero), passes + 1);

    widget.Find("TimeButton")->GetComponent<Button>()->Press();
    ASSERT_EQ(pickers.open(), TestPickers::Kind::Time);
    EXPECT_EQ(pickers.lastRequest().time.hour, 19);
    EXPECT_EQ(pickers.lastRequest().time.minute, 3);
    pickers.AnswerTime(true, {18, 0});
    h.Advance(0.05);
    EXPECT_EQ(h.TextOf(widget.Find("TimeButton")->Path()), "18:00:00");
    EXPECT_EQ(Value(6), "2026-03-29 18:00:00");

    widget.Find("DateButton")->GetComponent<Button>()->Press();
    pickers.AnswerDate(false, {2030, 1, 1});
    widget.Find("TimeButton")->GetComponent<Button>()->Press();
    pickers.AnswerTime(false, {1, 1});
    h.Advance(0.05);
    EXPECT_EQ(Value(6), "2026-03-29 18:00:00");
    EXPECT_EQ(h.TextOf(widget.Find("DateButton")->Path()), "2026-03-29");
    EXPECT_EQ(As<RaceParamType>(6).defaultValue, "2026-03-28 19:03:00");
    // Presets and resets leave it.
    ChoosePreset(1);
    params().Reset();
    EXPECT_EQ(Value(6), "2026-03-29 18:00:00");
}

// No parameter type makes the decimal widget; its template, copied into the panel as the
// others are, keeps decimal values within its limits.
TEST_F(RaceParamsTest, TheDecimalWidgetKeepsItsLimits) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Node& content = *panel().Find("Scroll/Content");
    NodePtr copy = h.app().Instantiate(*params().floatTypePrefab.lock(), &content);
    RaceParamFloat& widget = *copy->GetComponent<RaceParamFloat>();
    widget.Set("Wind factor", &params(), "0.75", 0.5f, 1.f);
    EXPECT_EQ(widget.label->text, "WIND FACTOR (min: 0.5 max: 1)");
    EXPECT_EQ(copy->Find("Input")->GetComponent<InputField>()->GetText(), "0.75");
    EXPECT_EQ(widget.currentValue, "0.75");
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"0.25", "0.5"}, {"1.5", "1"}, {"0.8", "0.8"}, {"1", "1"}};
    int passes = h.CountLogged(kRefusedAtZero);
    for (const auto& [typed, kept] : rows) {
        SCOPED_TRACE(typed);
        TypeInto(*copy, typed);
        EXPECT_EQ(copy->Find("Input")->GetComponent<InputField>()->GetText(), kept);
        EXPECT_EQ(widget.currentValue, kept);
        EXPECT_EQ(h.CountLogged(kRefusedAtZero), ++passes);
    }
    TypeInto(*copy, "");
    EXPECT_EQ(widget.currentValue, "1");
    EXPECT_EQ(h.CountLogged(kRefusedAtZero), passes);
    widget.UpdateValue("2.5");
    EXPECT_EQ(widget.currentValue, "2.5");
    EXPECT_EQ(copy->Find("Input")->GetComponent<InputField>()->GetText(), "2.5");

    widget.Set("Drag", &params(), "1", 0.f, 0.f);
    EXPECT_EQ(widget.label->text, "DRAG");
    TypeInto(*copy, "-1.5");
    EXPECT_EQ(widget.currentValue, "0");
    TypeInto(*copy, "1000.25");
    EXPECT_EQ(widget.currentValue, "1000.25");
}

// What the form sends is JSON whatever the rider typed.
TEST_F(RaceParamsTest, TheParamsAreCompactEscapedJson) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const std::string typed = "Say \"hi\" \\ to the caf\xC3\xA9 {";
    Type(5, typed);
    const std::string text = *params().ParamsJson();
    EXPECT_NE(text.find(R"("note":"Say \"hi\" \\ to the café {")"), std::string::npos) << text;
    EXPECT_EQ(text.find(' ', text.find("\"laps\"")), text.find("Say") + 3);
    EXPECT_EQ(Params()["note"], typed);
}

// Without the catalogue the panel stays empty and the form sends no params; it is not asked
// again in this run.
TEST_F(RaceParamsTest, AFailedCatalogueLeavesThePanelEmpty) {
    catalogueReply = Envelope(500, "null");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(h.Logged("fail to get race parameters from api"));
    EXPECT_EQ(panel().Find("Scroll/Content")->ChildCount(), 0u);
    EXPECT_EQ(params().ParamsJson(), std::nullopt);
    EXPECT_EQ(params().PresetText(), "0");
    EXPECT_TRUE(params().presetDropdown->options.empty());
    params().Init();
    h.Advance(0.5);
    EXPECT_EQ(h.platform().http().CountTo("race/params"), 1);
    // A pass before the catalogue does nothing.
    params().UpdateDependencies();
    params().Reset();
    EXPECT_EQ(params().ParamsJson(), std::nullopt);
}

}  // namespace
}  // namespace nolvi::testing
