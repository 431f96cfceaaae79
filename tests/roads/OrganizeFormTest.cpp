// The organise form over the scripted web API: the selector and its sorts, applying a road, the
// sections, the bots, the start, the workout picker, and what "race" receives.
#include <gtest/gtest.h>

#include "app/NolviUtils.h"
#include "backend/WebImage.h"
#include "backend/records/RoadRecords.h"
#include "backend/records/WorkoutRecords.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "platform/ui/Theme.h"
#include "ride/WorkoutManager.h"
#include "roads/OrganizeFormFixture.h"
#include "roads_events/OrganizeEventRoadsScroll.h"

namespace nolvi::testing {
namespace {

using Player = WorkoutManager::WorkoutPlayer;
using Keys = std::vector<std::string>;

std::shared_ptr<APIDef::WorkoutInfo> Workout(int id, const std::string& name) {
    auto w = std::make_shared<APIDef::WorkoutInfo>();
    w->id = id;
    w->name = name;
    w->duration = 3725;
    w->ifs = 0.84f;
    w->tss = 71.6f;
    return w;
}

// The selector's first opening lists the standard roads by ascending length, each sort press
// turns its direction (its first press ascending), reopening turns the current sort again, and
// every sort starts from the reply's order: equal roads keep it.
TEST_F(OrganizeFormTest, TheSelectorSortsEachTabFromTheReplysOrder) {
    Organise(false);
    EXPECT_EQ(CurrentPage(), "6-5");
    EXPECT_EQ(list()._type, 3);
    EXPECT_EQ(Listed(), (Keys{"COAST FLAT", "TWIN LENGTH", "HILL LOOP", "COL DU TEST"}));
    // A row shows its road's banner.
    EXPECT_EQ(list()
                  .GetNode()
                  .GetComponent<KeptRowsList>()
                  ->RowFor(0)
                  ->Find("Image")
                  ->GetComponent<WebImage>()
                  ->prevUrl,
              "https://img.nolvi.test/road102.png");
    h.Press(Selector("NolviSort/Length"));
    EXPECT_EQ(Listed(), (Keys{"COL DU TEST", "HILL LOOP", "COAST FLAT", "TWIN LENGTH"}));
    h.Press(Selector("NolviSort/Length"));
    // Hill Loop and Col du Test climb alike: the reply lists Col du Test first.
    h.Press(Selector("NolviSort/Elevation"));
    EXPECT_EQ(Listed(), (Keys{"COAST FLAT", "TWIN LENGTH", "COL DU TEST", "HILL LOOP"}));
    // The stored rows keep the reply's order.
    std::vector<int> stored;
    for (const auto& row : *events().events) stored.push_back(row->roadForEvent->id);
    EXPECT_EQ(stored, (std::vector<int>{101, 102, 103, 104, 201, 202, 203}));

    ChooseRow("COAST FLAT");
    h.Press(Form("RoadCard/ChangeRoadButton"));
    h.Advance(1.2);
    EXPECT_EQ(CurrentPage(), "6-5");
    EXPECT_EQ(Listed(), (Keys{"COL DU TEST", "HILL LOOP", "TWIN LENGTH", "COAST FLAT"}));
    EXPECT_EQ(h.platform().http().CountTo("roads/available-for-events"), 1);

    h.Press(Selector("OrvaneTab"));
    EXPECT_EQ(list()._type, 4);
    EXPECT_TRUE(h.IsShown(Selector("OrvaneSort")));
    EXPECT_FALSE(h.IsShown(Selector("NolviSort")));
    EXPECT_EQ(Listed(), (Keys{"MY COAST", "MY ALPS", "MY HILLS"}));
    h.Press(Selector("OrvaneSort/Created"));
    EXPECT_EQ(Listed(), (Keys{"MY HILLS", "MY ALPS", "MY COAST"}));
    h.Press(Selector("OrvaneSort/Length"));
    EXPECT_EQ(Listed(), (Keys{"MY COAST", "MY HILLS", "MY ALPS"}));
    h.Press(Selector("OrvaneSort/Elevation"));
    EXPECT_EQ(Listed(), (Keys{"MY COAST", "MY ALPS", "MY HILLS"}));
    h.Press(Selector("OrvaneSort/Elevation"));
    EXPECT_EQ(Listed(), (Keys{"MY ALPS", "MY HILLS", "MY COAST"}));
    h.Press(Selector("RoadsTab"));
    EXPECT_TRUE(h.IsShown(Selector("NolviSort")));
    EXPECT_EQ(Listed(), (Keys{"COAST FLAT", "TWIN LENGTH", "COL DU TEST", "HILL LOOP"}));
}

// The selector's back leads to the organise choice when a form starts, to the form from CHANGE
// ROAD; the choice's cards start a form of their kind.
TEST_F(OrganizeFormTest, TheSelectorGoesBackWhereItCameFrom) {
    Organise(false);
    PageManager::instance->GoBack();
    h.Advance(1.2);
    EXPECT_EQ(CurrentPage(), "6-1");
    h.Press("MobileAPP/Pages/6-1/GroupRideCard");
    h.Advance(1.2);
    EXPECT_EQ(CurrentPage(), "6-5");
    EXPECT_EQ(events().currentEventTypeSelected, 3);
    ChooseRow("HILL LOOP");
    EXPECT_EQ(CurrentPage(), "6-2");
    EXPECT_EQ(Typed("DetailsSection/Content/Name"), "Zoe's Group Ride");
    h.Press(Form("RoadCard/ChangeRoadButton"));
    h.Advance(1.2);
    PageManager::instance->GoBack();
    h.Advance(1.2);
    EXPECT_EQ(CurrentPage(), "6-2");
    PageManager::instance->JumpToPage(events().organizeChoicePage.Get());
    h.Advance(1.2);
    h.Press("MobileAPP/Pages/6-1/RaceCard");
    h.Advance(1.2);
    EXPECT_EQ(events().currentEventTypeSelected, 1);
}

// A new form: its defaults, and a failed road list logged with the selector left empty.
TEST_F(OrganizeFormTest, ANewFormStartsFromItsDefaults) {
    roadsFail = true;
    Organise(false);
    EXPECT_TRUE(h.Logged("failed to get road info "));
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(events().events);
    PageManager::instance->JumpToPage("6", "2");
    h.Advance(1.2);
    // No road yet: its card asks for one.
    EXPECT_FALSE(h.IsShown(Form("RoadCard/Flag")));
    EXPECT_EQ(h.TextOf(Form("RoadCard/Label")), "CHOOSE A ROAD");
    EXPECT_EQ(Typed("DetailsSection/Content/Name"), "Zoe's Race");
    EXPECT_EQ(Typed("DetailsSection/Content/Description"), "");
    EXPECT_EQ(Typed("DetailsSection/Content/Laps"), "1");
    EXPECT_EQ(Typed("BotsSection/Content/Bots"), "20");
    EXPECT_EQ(Typed("BotsSection/Content/MinPower"), "70");
    EXPECT_EQ(Typed("BotsSection/Content/MaxPower"), "310");
    EXPECT_FALSE(events().organizeEventPrivateToggle->IsOn());
    EXPECT_TRUE(h.IsShown(Form("DetailsSection/Content/Promote/OffDetails")));
    EXPECT_FALSE(h.IsShown(Form("DetailsSection/Content/Promote/OnDetails")));
    EXPECT_TRUE(events().organizeEventDistributionToggle->IsOn());
    EXPECT_TRUE(events().organizeEventDirectionToggle->IsOn());
    // 12:00 in Berlin, two hours ahead for a rider off the team.
    EXPECT_EQ(h.TextOf(Form("DetailsSection/Content/Start/DateButton/Label")), "2026-03-20");
    EXPECT_EQ(h.TextOf(Form("DetailsSection/Content/Start/TimeButton/Label")).substr(0, 5),
              "14:00");
    EXPECT_FALSE(h.IsShown(Form("SectionTabs/WorkoutButton")));
    EXPECT_TRUE(h.IsShown(Form("DetailsSection")));
    EXPECT_TRUE(h.Logged("race param access level:0"));

    // The team starts its events five minutes ahead; the toggles show their texts. The form,
    // started from the organise choice, writes the minimum-riders note itself.
    LoginManager::instance->loggedInUserInfo->team = 1;
    LoginManager::instance->loggedInUserInfo->min_subscribers = 4;
    roadsFail = false;
    PageManager::instance->JumpToPage(events().organizeChoicePage.Get());
    h.Advance(1.2);
    h.Press("MobileAPP/Pages/6-1/GroupRideCard");
    h.Advance(1.2);
    EXPECT_EQ(h.TextOf(Form("DetailsSection/Content/OrganizeNote")),
              "Events without at least4 rider enrolled cannot be launched and will be "
              "automatically canceled.");
    PageManager::instance->JumpToPage("6", "2");
    h.Advance(1.2);
    EXPECT_EQ(h.TextOf(Form("DetailsSection/Content/Start/TimeButton/Label")).substr(0, 5),
              "12:05");
    EXPECT_TRUE(h.IsShown(Form("SectionTabs/WorkoutButton")));
    events().organizeEventPrivateToggle->SetIsOn(true);
    EXPECT_TRUE(h.IsShown(Form("DetailsSection/Content/Promote/OnDetails")));
    EXPECT_FALSE(h.IsShown(Form("DetailsSection/Content/Promote/OffDetails")));
    Section(1);
    events().organizeEventDistributionToggle->SetIsOn(false);
    EXPECT_TRUE(h.IsShown(Form("BotsSection/Content/Distribution/OffDetails")));
    EXPECT_FALSE(h.IsShown(Form("BotsSection/Content/Distribution/OnDetails")));
    EXPECT_FALSE(h.IsShown(Form("DetailsSection")));
}

// The details are longer than their section: they scroll to the minimum-riders note, and the
// section sits under the section buttons, in line with them.
TEST_F(OrganizeFormTest, TheDetailsScrollWithinTheirSection) {
    Organise(false);
    ChooseRow("COL DU TEST");
    Node& content = *h.Find(Form("DetailsSection/Content"));
    const float before = content.WorldRect().y;
    h.Drag(Form("DetailsSection/Content/Description/Input"), {0, -400});
    h.Advance(0.5);
    EXPECT_LT(content.WorldRect().y, before - 100);
    // The date and the time share the start's row.
    const Rect row = h.Find(Form("DetailsSection/Content/Start"))->WorldRect();
    const Rect date = h.Find(Form("DetailsSection/Content/Start/DateButton"))->WorldRect();
    const Rect time = h.Find(Form("DetailsSection/Content/Start/TimeButton"))->WorldRect();
    EXPECT_FLOAT_EQ(date.x, row.x);
    EXPECT_FLOAT_EQ(time.x + time.w, row.x + row.w);
    EXPECT_FLOAT_EQ(time.x - (date.x + date.w), theme::kGap);
    // Captions line up on the left, the start's figures sit in their buttons' middle.
    EXPECT_EQ(h.Find(Form("DetailsSection/Content/Name/Caption"))->GetComponent<Text>()->alignment,
              TextAlign::Left);
    EXPECT_EQ(h.Find(Form("RoadCard/Label"))->GetComponent<Text>()->alignment, TextAlign::Left);
    const Rect tabs = h.Find(Form("SectionTabs/DetailsButton"))->WorldRect();
    const Rect advanced = h.Find(Form("SectionTabs/AdvancedButton"))->WorldRect();
    for (const char* section : {"DetailsSection", "AdvancedSection"}) {
        SCOPED_TRACE(section);
        const Rect r = h.Find(Form(section))->WorldRect();
        EXPECT_GT(r.y, tabs.y + tabs.h);
        EXPECT_LE(r.x, tabs.x);
        EXPECT_GE(r.x + r.w, advanced.x + advanced.w);
    }
}

// The pages' parts stand centred and in line: the tabs as wide from both edges, the selector's
// list a gap under its sorts, the form's error line between the sections and CREATE.
TEST_F(OrganizeFormTest, ThePagesLineUpTheirParts) {
    Organise(false);
    const auto rect = [&](const std::string& path) { return h.Find(path)->WorldRect(); };
    const float middle = Engine::kCanvasWidth / 2;
    const Rect roads = rect(Selector("RoadsTab"));
    const Rect orvane = rect(Selector("OrvaneTab"));
    EXPECT_FLOAT_EQ(roads.x, Engine::kCanvasWidth - (orvane.x + orvane.w));
    const Rect sorts = rect(Selector("NolviSort"));
    EXPECT_FLOAT_EQ(rect(Selector("RoadList")).y, sorts.y + sorts.h + theme::kGap);
    ChooseRow("COL DU TEST");
    Section(3);
    for (const char* part : {"AdvancedSection", "DetailsSection", "GeneralError", "CreateButton"}) {
        const Rect r = rect(Form(part));
        EXPECT_FLOAT_EQ(r.x + r.w / 2, middle) << part;
    }
    events().organizeErrorGeneral->GetNode().SetActive(true);
    const Rect error = rect(Form("GeneralError"));
    const Rect section = rect(Form("AdvancedSection"));
    EXPECT_FLOAT_EQ(error.y, section.y + section.h);
    EXPECT_FLOAT_EQ(error.y + error.h, rect(Form("CreateButton")).y);
}

// Applying a road: its card, the description, the node file, the Screen App, the laps.
TEST_F(OrganizeFormTest, ARoadChosenFillsItsCardAndTellsTheScreenApp) {
    Organise(false);
    ChooseRow("COL DU TEST");
    EXPECT_EQ(CurrentPage(), "6-2");
    EXPECT_EQ(events().selectedRoadForEvent->id, 101);
    EXPECT_EQ(h.TextOf(Form("RoadCard/Label")), "COL DU TEST");
    EXPECT_EQ(h.TextOf(Form("RoadCard/Length")), "21.0 km");
    EXPECT_EQ(h.TextOf(Form("RoadCard/Elevation")), "500 m");
    EXPECT_EQ(h.TextOf(Form("RoadCard/Grade")), "3% AVG");
    EXPECT_TRUE(h.IsShown(Form("RoadCard/Flag")));
    EXPECT_EQ(Typed("DetailsSection/Content/Description"), "Zoe's Race on Col du Test");
    EXPECT_TRUE(h.IsShown(Form("DetailsSection/Content/Laps")));
    EXPECT_EQ(Navs("event_organize_details"), Keys{"101_1"});
    const RecordedRequest* nodes = h.platform().http().LastTo("road/get-nodes");
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->Query("name"), "road_101");
    EXPECT_EQ(nodes->Query("type"), "race");
    EXPECT_EQ(nodes->Query("direction"), "normal");
    // The one-road carousel shows the chosen road.
    ASSERT_EQ(events().organizeRoadsScroll->parameters.RoadsList.size(), 1u);
    EXPECT_EQ(events().organizeRoadsScroll->parameters.RoadsList[0]->id, 101);

    // Another road: a description written keeps; no loop, no laps; private again.
    events().organizeEventPrivateToggle->SetIsOn(true);
    h.Press(Form("RoadCard/ChangeRoadButton"));
    h.Advance(1.2);
    ChooseRow("COAST FLAT");
    EXPECT_EQ(Typed("DetailsSection/Content/Description"), "Zoe's Race on Col du Test");
    EXPECT_FALSE(h.IsShown(Form("DetailsSection/Content/Laps")));
    EXPECT_FALSE(events().organizeEventPrivateToggle->IsOn());
    EXPECT_EQ(Navs("event_organize_details"), (Keys{"101_1", "102_1"}));
}

// The advanced section by kind and road: races always, group rides only on a user-made road,
// where the scene is chosen without race parameters.
TEST_F(OrganizeFormTest, TheAdvancedSectionFollowsTheKindAndTheRoad) {
    struct Case {
        bool group;
        bool orvane;
        bool advanced, scene, params;
    };
    const Case cases[] = {{false, false, true, false, true},
                          {false, true, true, true, true},
                          {true, false, false, false, false},
                          {true, true, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + std::to_string(c.orvane));
        Organise(c.group);
        if (c.orvane) h.Press(Selector("OrvaneTab"));
        ChooseRow(c.orvane ? "MY ALPS" : "HILL LOOP");
        EXPECT_EQ(h.IsShown(Form("SectionTabs/AdvancedButton")), c.advanced);
        EXPECT_EQ(h.IsShown(Form("SectionTabs/WorkoutButton")), c.group);
        if (!c.advanced) continue;
        Section(3);
        EXPECT_EQ(h.IsShown(Form("AdvancedSection/SceneContainer")), c.scene);
        EXPECT_EQ(h.IsShown(Form("AdvancedSection/RaceParams")), c.params);
        // The race parameters start under the scene's choice.
        if (c.scene && c.params) {
            EXPECT_GE(h.Find(Form("AdvancedSection/RaceParams"))->WorldRect().y,
                      h.Find(Form("AdvancedSection/SceneContainer"))->WorldRect().y +
                          h.Find(Form("AdvancedSection/SceneContainer"))->WorldRect().h);
        }
        EXPECT_FALSE(h.IsShown(Form("AdvancedSection/Direction")));
    }
}

// The bot inputs, as the rider ends each edit.
TEST_F(OrganizeFormTest, BotPowersAreKeptInRangeAndInOrder) {
    Organise(false);
    ChooseRow("HILL LOOP");
    Section(1);
    const std::string outOfRange = "Value must be > 70 and < 999";
    struct Step {
        const char* field;
        const char* typed;
        const char* min;
        const char* max;
        const char* minError;  // nullptr: hidden
        const char* maxError;
    };
    const Step steps[] = {
        {"MinPower", "50", "70", "310", outOfRange.c_str(), nullptr},
        {"MaxPower", "60", "70", "70", nullptr, outOfRange.c_str()},
        {"MaxPower", "310", "70", "310", nullptr, nullptr},
        {"MinPower", "400", "310", "310", "Value must be <= than max power", nullptr},
        {"MaxPower", "1200", "310", "999", nullptr, outOfRange.c_str()},
        {"MinPower", "500", "500", "999", nullptr, nullptr},
        {"MaxPower", "450", "500", "500", nullptr, "Value must be >= than min power"},
        {"MinPower", "999", "500", "500", "Value must be <= than max power", nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.field) + " " + s.typed);
        Type(std::string("BotsSection/Content/") + s.field, s.typed);
        EXPECT_EQ(Typed("BotsSection/Content/MinPower"), s.min);
        EXPECT_EQ(Typed("BotsSection/Content/MaxPower"), s.max);
        EXPECT_EQ(h.IsShown(Form("BotsSection/Content/MinPowerError")), s.minError != nullptr);
        EXPECT_EQ(h.IsShown(Form("BotsSection/Content/MaxPowerError")), s.maxError != nullptr);
        if (s.minError) {
            EXPECT_EQ(h.TextOf(Form("BotsSection/Content/MinPowerError")), s.minError);
        }
        if (s.maxError) {
            EXPECT_EQ(h.TextOf(Form("BotsSection/Content/MaxPowerError")), s.maxError);
        }
    }

    // Values that do not parse are left as they are, with a log line.
    Type("BotsSection/Content/MaxPower", "");
    EXPECT_TRUE(h.Logged("Error parsing the max power input field!"));
    EXPECT_EQ(Typed("BotsSection/Content/MaxPower"), "");
    Type("BotsSection/Content/MinPower", "600");
    EXPECT_TRUE(h.Logged("Error parsing the min power input field!"));
    EXPECT_EQ(Typed("BotsSection/Content/MinPower"), "600");
    Type("BotsSection/Content/MaxPower", "800");
    Type("BotsSection/Content/Bots", "");
    EXPECT_TRUE(h.Logged("Error parsing the bots input field!"));

    // No bots: no powers to set, yet the texts go with the form.
    Type("BotsSection/Content/Bots", "0");
    EXPECT_FALSE(h.IsShown(Form("BotsSection/Content/MinPower")));
    EXPECT_FALSE(h.IsShown(Form("BotsSection/Content/MaxPower")));
    EXPECT_FALSE(h.IsShown(Form("BotsSection/Content/Distribution")));
    Type("BotsSection/Content/Bots", "250");
    EXPECT_EQ(Typed("BotsSection/Content/Bots"), "250");
    EXPECT_TRUE(h.IsShown(Form("BotsSection/Content/MinPower")));
    Type("BotsSection/Content/Bots", "0");
    Create();
    ASSERT_NE(Posted(), nullptr);
    EXPECT_EQ(Posted()->Form("bots_num"), "0");
    EXPECT_EQ(Posted()->Form("bots_min_pwr"), "600");
    EXPECT_EQ(Posted()->Form("bots_max_pwr"), "800");
    // A new form has its bots' powers back.
    Organise(false);
    EXPECT_TRUE(events().organizeMinPowerPanel.lock()->ActiveSelf());
    EXPECT_TRUE(events().organizeMaxPowerPanel.lock()->ActiveSelf());
    EXPECT_TRUE(events().organizeDistributionPanel.lock()->ActiveSelf());
    EXPECT_EQ(Typed("BotsSection/Content/MinPower"), "70");
}

// The start through the pickers: the day from the date picker, the hour and minute from the
// time picker; a cancelled picker changes nothing.
TEST_F(OrganizeFormTest, ThePickersSetTheStart) {
    Organise(false);
    ChooseRow("HILL LOOP");
    h.Press(Form("DetailsSection/Content/Start/DateButton"));
    EXPECT_EQ(pickers().open(), TestPickers::Kind::Date);
    EXPECT_EQ(pickers().lastRequest().date.day, 20);
    EXPECT_EQ(pickers().lastRequest().date.month, 3);
    pickers().AnswerDate(false, {2026, 5, 1});
    h.Advance(0.05);
    EXPECT_EQ(h.TextOf(Form("DetailsSection/Content/Start/DateButton/Label")), "2026-03-20");
    h.Press(Form("DetailsSection/Content/Start/DateButton"));
    pickers().AnswerDate(true, {2026, 4, 2});
    h.Advance(0.05);
    EXPECT_EQ(h.TextOf(Form("DetailsSection/Content/Start/DateButton/Label")), "2026-04-02");
    h.Press(Form("DetailsSection/Content/Start/TimeButton"));
    EXPECT_EQ(pickers().lastRequest().time.hour, 14);
    const std::string before = h.TextOf(Form("DetailsSection/Content/Start/TimeButton/Label"));
    pickers().AnswerTime(false, {9, 9});
    h.Advance(0.05);
    EXPECT_EQ(h.TextOf(Form("DetailsSection/Content/Start/TimeButton/Label")), before);
    h.Press(Form("DetailsSection/Content/Start/TimeButton"));
    pickers().AnswerTime(true, {18, 5});
    h.Advance(0.05);
    EXPECT_EQ(h.TextOf(Form("DetailsSection/Content/Start/TimeButton/Label")), "18:05:00");
    // A day the calendar lacks is refused.
    h.Press(Form("DetailsSection/Content/Start/DateButton"));
    pickers().AnswerDate(true, {2026, 2, 30});
    h.Advance(0.05);
    EXPECT_EQ(h.TextOf(Form("DetailsSection/Content/Start/DateButton/Label")), "2026-04-02");
    Create();
    ASSERT_NE(Posted(), nullptr);
    // Entered in winter time for a start in summer time: the offset of the start goes.
    EXPECT_EQ(Posted()->Form("start_at"), "2026-04-02 18:05:00");
    EXPECT_EQ(Posted()->Form("timezone"), "2");
}

// "timezone" is the whole hours of the offset at the start, toward zero.
TEST_F(OrganizeFormTest, TheTimeZoneIsTheWholeHoursOfTheOffset) {
    struct Case {
        int offset;
        const char* posted;
    };
    const Case cases[] = {{5 * 3600 + 45 * 60, "5"}, {-(3 * 3600 + 30 * 60), "-3"}, {0, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posted);
        h.platform().clock().SetFixedOffset(c.offset);
        Organise(false);
        ChooseRow("HILL LOOP");
        Create();
        ASSERT_NE(Posted(), nullptr);
        EXPECT_EQ(Posted()->Form("timezone"), c.posted);
    }
}

// The posted form, key by key and in order, for three kinds of event.
TEST_F(OrganizeFormTest, TheFormPostsItsKeysInOrder) {
    // A looped race with the elimination preset and three laps.
    Organise(false);
    ChooseRow("COL DU TEST");
    Type("DetailsSection/Content/Name", "Thursday Crit");
    Type("DetailsSection/Content/Laps", "3");
    Section(3);
    Choose(*events().raceParams->presetDropdown.Get(), 2);
    const std::string params = *events().raceParams->ParamsJson();
    Create();
    ASSERT_NE(Posted(), nullptr);
    EXPECT_EQ(PostedKeys(),
              (Keys{"name", "description", "start_at", "road_id", "start_section", "laps",
                    "timezone", "private", "bots_random", "type", "banner_link", "bots_num",
                    "bots_min_pwr", "bots_max_pwr", "params_preset", "params"}));
    const RecordedRequest& race = *Posted();
    EXPECT_EQ(race.Form("name"), "Thursday Crit");
    EXPECT_EQ(race.Form("description"), "Zoe's Race on Col du Test");
    EXPECT_EQ(race.Form("start_at").substr(0, 16), "2026-03-20 14:00");
    EXPECT_EQ(race.Form("road_id"), "101");
    EXPECT_EQ(race.Form("start_section"), "0");
    EXPECT_EQ(race.Form("laps"), "3");
    EXPECT_EQ(race.Form("timezone"), "1");
    EXPECT_EQ(race.Form("private"), "1");
    EXPECT_EQ(race.Form("bots_random"), "1");
    EXPECT_EQ(race.Form("type"), "0");
    EXPECT_EQ(race.Form("banner_link"), "");
    EXPECT_EQ(race.Form("bots_num"), "20");
    EXPECT_EQ(race.Form("params_preset"), "2");
    EXPECT_EQ(race.Form("params"), params);
    EXPECT_NE(params.find("\"laps\":\"3\""), std::string::npos) << params;
    EXPECT_TRUE(h.Logged("creating event with preset :2"));

    // A promoted group ride on a user-made road with a workout and the second scene.
    Organise(true);
    h.Press(Selector("OrvaneTab"));
    ChooseRow("MY COAST");
    events().organizeEventPrivateToggle->SetIsOn(true);
    events().organizeEventDistributionToggle->SetIsOn(false);
    events().WorkoutSelected(Workout(77, "Sweet spot"));
    Section(3);
    Choose(*events().organizeSceneDropdown.Get(), 1);
    Create();
    EXPECT_EQ(
        PostedKeys(),
        (Keys{"name", "description", "start_at", "road_id", "start_section", "laps", "timezone",
              "private", "bots_random", "type", "banner_link", "bots_num", "bots_min_pwr",
              "bots_max_pwr", "workout_id", "direction", "gen_scene", "params_preset", "params"}));
    EXPECT_EQ(Posted()->Form("road_id"), "202");
    EXPECT_EQ(Posted()->Form("private"), "0");
    EXPECT_EQ(Posted()->Form("bots_random"), "0");
    EXPECT_EQ(Posted()->Form("type"), "1");
    EXPECT_EQ(Posted()->Form("workout_id"), "77");
    EXPECT_EQ(Posted()->Form("direction"), "0");
    EXPECT_EQ(Posted()->Form("gen_scene"), "gen03");
    EXPECT_EQ(Posted()->Form("params_preset"), "0");

    // A road without a loop rides once, whatever the hidden laps input holds.
    Organise(false);
    ChooseRow("COAST FLAT");
    Input("DetailsSection/Content/Laps").SetText("7");
    Create();
    EXPECT_EQ(Posted()->Form("laps"), "1");
    // The race parameters' laps follow the road too, not the last race's three.
    EXPECT_NE(Posted()->Form("params").find("\"laps\":\"1\""), std::string::npos)
        << Posted()->Form("params");
    EXPECT_EQ(Posted()->Form("road_id"), "102");
    EXPECT_FALSE(Posted()->HasForm("workout_id"));
    EXPECT_FALSE(Posted()->HasForm("gen_scene"));
}

// The scenes come once; their names fill the choice; without them the first scene is posted.
TEST_F(OrganizeFormTest, ScenesLoadOnceAndFallBackToTheFirst) {
    Organise(false);
    Organise(true);
    EXPECT_EQ(h.platform().http().CountTo("road/orvane-roads-scenes"), 1);
    EXPECT_EQ(events().organizeSceneDropdown->options, (Keys{"Forest", "Desert"}));
    EXPECT_TRUE(h.Logged("Forest"));
    EXPECT_TRUE(h.Logged("Desert"));
    EXPECT_TRUE(events().haveORScene);
    h.Press(Selector("OrvaneTab"));
    ChooseRow("MY ALPS");
    Create();
    EXPECT_EQ(Posted()->Form("gen_scene"), "gen02");
}

TEST_F(OrganizeFormTest, WithoutScenesTheDefaultSceneIsPosted) {
    scenesFail = true;
    Organise(false);
    Organise(false);
    EXPECT_EQ(h.platform().http().CountTo("road/orvane-roads-scenes"), 2);
    EXPECT_FALSE(events().haveORScene);
    h.Press(Selector("OrvaneTab"));
    ChooseRow("MY ALPS");
    Create();
    EXPECT_EQ(Posted()->Form("gen_scene"), "gen01");
    EXPECT_EQ(Posted()->Form("direction"), "0");
}

// A made event: the registered tab of the dashboard, a reminder under the new event's id, the
// chosen workout let go.
TEST_F(OrganizeFormTest, AMadeEventOpensTheRegisteredTabAndKeysItsReminderByItsId) {
    Organise(true);
    ChooseRow("HILL LOOP");
    Type("DetailsSection/Content/Name", "Sunday Spin");
    events().WorkoutSelected(Workout(77, "Sweet spot"));
    // The wait overlay covers the page while the form is on its way.
    raceDelay = 2;
    h.Press(Form("CreateButton"));
    h.Advance(1.0);
    EXPECT_TRUE(Waiting());
    EXPECT_NE(Player::MenuSelectedWorkout, nullptr);
    h.Advance(2.0);
    EXPECT_EQ(CurrentPage(), "2-0");
    EXPECT_EQ(events().view, 1);
    EXPECT_EQ(PageManager::instance->cat2Home->browser->eventFilter, 1);
    EXPECT_EQ(Player::MenuSelectedWorkout, nullptr);
    EXPECT_FALSE(Waiting());
    const auto notes = h.platform().notifications().pending();
    ASSERT_FALSE(notes.empty());
    for (const auto& n : notes) EXPECT_NE(n.id, 103);
    EXPECT_EQ(notes[0].id, 9001);
}

// A refused form: the general error, each field's mark, the inputs and the workout kept.
TEST_F(OrganizeFormTest, ARefusedFormMarksItsFieldsAndKeepsTheWorkout) {
    raceErrors = {{"name", {"The name is taken."}},
                  {"laps", {"Laps must be 1 to 50", "and more"}},
                  {"start_at", {"In the past"}},
                  {"bots_max_pwr", {"Too high"}},
                  {"description", json::array()}};
    Organise(true);
    ChooseRow("HILL LOOP");
    events().WorkoutSelected(Workout(77, "Sweet spot"));
    Section(1);
    Create();
    EXPECT_EQ(CurrentPage(), "6-2");
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(h.IsShown(Form("DetailsSection")));
    EXPECT_EQ(h.TextOf(Form("GeneralError")),
              "There was an error, please check the form and retry!");
    EXPECT_TRUE(h.IsShown(Form("GeneralError")));
    EXPECT_TRUE(h.IsShown(Form("DetailsSection/Content/NameError")));
    EXPECT_TRUE(h.IsShown(Form("DetailsSection/Content/LapsError")));
    EXPECT_EQ(h.TextOf(Form("DetailsSection/Content/LapsError")), "Laps must be 1 to 50");
    EXPECT_TRUE(h.IsShown(Form("DetailsSection/Content/DateError")));
    EXPECT_TRUE(h.IsShown(Form("DetailsSection/Content/TimeError")));
    EXPECT_FALSE(h.IsShown(Form("DetailsSection/Content/DescriptionError")));
    EXPECT_FALSE(events().organizeErrorMinPower->GetNode().ActiveSelf());
    EXPECT_TRUE(events().organizeErrorMaxPower->GetNode().ActiveSelf());
    EXPECT_TRUE(h.Logged("The name is taken."));
    EXPECT_TRUE(h.platform().notifications().pending().empty());
    ASSERT_NE(Player::MenuSelectedWorkout, nullptr);
    EXPECT_EQ(Player::MenuSelectedWorkout->id, 77);

    // Sent again, the workout goes again; the marks of the last try are cleared first.
    raceErrors = {{"bots_min_pwr", {"Too low"}}, {"description", {"Too long"}}};
    Create();
    EXPECT_TRUE(h.IsShown(Form("DetailsSection/Content/DescriptionError")));
    EXPECT_EQ(Posted()->Form("workout_id"), "77");
    EXPECT_FALSE(h.IsShown(Form("DetailsSection/Content/NameError")));
    EXPECT_FALSE(h.IsShown(Form("DetailsSection/Content/DateError")));
    EXPECT_TRUE(events().organizeErrorMinPower->GetNode().ActiveSelf());
    EXPECT_FALSE(events().organizeErrorMaxPower->GetNode().ActiveSelf());
    EXPECT_EQ(h.platform().http().CountTo("race"), 2);
}

// Without a road there is nothing to post.
TEST_F(OrganizeFormTest, AFormWithoutARoadPostsNothing) {
    Organise(false);
    PageManager::instance->JumpToPage("6", "2");
    h.Advance(1.2);
    Section(1);
    Create();
    EXPECT_TRUE(h.IsShown(Form("DetailsSection")));
    EXPECT_EQ(h.platform().http().CountTo("race"), 0);
    EXPECT_TRUE(h.IsShown(Form("GeneralError")));
    EXPECT_EQ(h.TextOf(Form("GeneralError")), "Please choose a road for your event.");
    EXPECT_TRUE(h.Logged("no road chosen for the event"));
    EXPECT_FALSE(Waiting());
}

// A workout chosen for a group ride: its details, its name cut by characters in the record too.
TEST_F(OrganizeFormTest, AChosenWorkoutShowsItsDetails) {
    Organise(true);
    ChooseRow("HILL LOOP");
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "\xC3\x9C";  // Ü
    auto workout = Workout(78, longName);
    events().WorkoutSelected(workout);
    EXPECT_EQ(CurrentPage(), "6-2");
    EXPECT_TRUE(h.IsShown(Form("WorkoutSection/Content/WorkoutDetails")));
    std::string cut;
    for (int i = 0; i < 37; ++i) cut += "\xC3\x9C";
    EXPECT_EQ(*workout->name, cut);
    EXPECT_EQ(h.TextOf(Form("WorkoutSection/Content/WorkoutDetails/Name")), cut);
    EXPECT_EQ(Player::MenuSelectedWorkout, workout);
    EXPECT_EQ(workout->type, APIDef::WorkoutInfo::WorkoutType::GroupRideWorkout);
    EXPECT_EQ(h.TextOf(Form("WorkoutSection/Content/WorkoutDetails/Duration/Value")),
              NolviUtils::TimeUntilSeconds(3725));
    EXPECT_EQ(h.TextOf(Form("WorkoutSection/Content/WorkoutDetails/FTP/Value")), "Current: 250");
    EXPECT_EQ(h.TextOf(Form("WorkoutSection/Content/WorkoutDetails/IF/Value")), "1");
    EXPECT_EQ(h.TextOf(Form("WorkoutSection/Content/WorkoutDetails/TSS/Value")), "72");
    // A short name stays whole.
    auto shortOne = Workout(79, "Tempo");
    events().WorkoutSelected(shortOne);
    EXPECT_EQ(*shortOne->name, "Tempo");
    // A new form forgets it, whichever way it starts.
    PageManager::instance->JumpToPage(events().organizeChoicePage.Get());
    h.Advance(1.2);
    h.Press("MobileAPP/Pages/6-1/GroupRideCard");
    h.Advance(1.2);
    EXPECT_EQ(Player::MenuSelectedWorkout, nullptr);
    EXPECT_EQ(h.TextOf(Form("WorkoutSection/Content/WorkoutDetails/FTP/Value")), "Current: ");
}

// The workout picker: its tabs, the notes for empty lists, the address for uploads, replies of
// a tab left meanwhile ignored, failures noted.
TEST_F(OrganizeFormTest, ThePickerShowsItsTabsAndNotes) {
    Organise(true);
    ChooseRow("HILL LOOP");
    Section(2);
    h.Press(Form("WorkoutSection/Content/ChooseWorkoutButton"));
    h.Advance(1.2);
    EXPECT_EQ(CurrentPage(), "6-6");
    EXPECT_TRUE(h.IsShown(Picker("NoLibraryNote")));
    EXPECT_FALSE(h.IsShown(Picker("NoUploadsNote")));
    EXPECT_FALSE(Waiting());
    h.Press(Picker("UploadsTab"));
    h.Advance(1.2);
    EXPECT_FALSE(h.IsShown(Picker("NoLibraryNote")));
    EXPECT_TRUE(h.IsShown(Picker("NoUploadsNote")));
    EXPECT_EQ(h.TextOf(Picker("NoUploadsNote/Address")), "workouts@nolvi.test");
    EXPECT_EQ(events().sectionSelected, 1);
    EXPECT_FALSE(Waiting());

    // Lists arrive late: the library's reply lands after the uploads tab was chosen.
    const json steady = json::array({{{"duration", 600}, {"power", 0.7}}});
    library = {{"library", {{{"id", 1}, {"name", "Library one"}, {"intervals", steady}}}},
               {"uploads", {{{"id", 2}, {"name", "Upload one"}, {"intervals", steady}}}}};
    libraryDelay = 0.5;
    h.Press(Picker("LibraryTab"));
    h.Advance(0.1);
    // The wait overlay takes taps meanwhile: the tab changes as the app would change it.
    events().getUploadsWorkouts();
    h.Advance(1.0);
    ASSERT_EQ(events().pickerWorkouts->size(), 1u);
    EXPECT_EQ((*events().pickerWorkouts)[0]->id, 2);
    EXPECT_FALSE(Waiting());
    h.Press(Picker("LibraryTab"));
    h.Advance(1.0);
    ASSERT_EQ(events().pickerWorkouts->size(), 1u);
    EXPECT_EQ((*events().pickerWorkouts)[0]->id, 1);
    EXPECT_FALSE(h.IsShown(Picker("NoLibraryNote")));

    // No uploads and no address to give: the note without it.
    library = {{"library", json::array()}, {"uploads", json::array()}};
    libraryDelay = 0;
    staticFails = true;
    events().uploadsWorkoutsAddress->text = "";
    h.Press(Picker("UploadsTab"));
    h.Advance(1.2);
    EXPECT_TRUE(h.IsShown(Picker("NoUploadsNote")));
    EXPECT_EQ(h.TextOf(Picker("NoUploadsNote/Address")), "");
    EXPECT_FALSE(Waiting());

    libraryFails = true;
    h.Press(Picker("LibraryTab"));
    h.Advance(1.2);
    EXPECT_TRUE(h.IsShown(Picker("NoLibraryNote")));
    EXPECT_TRUE(h.Logged("the workout library did not load"));
    EXPECT_FALSE(Waiting());
    h.Press(Picker("UploadsTab"));
    h.Advance(1.2);
    EXPECT_TRUE(h.IsShown(Picker("NoUploadsNote")));
    EXPECT_FALSE(Waiting());
}

// A form opened for a given road applies it; a road not offered leads back to the library.
TEST_F(OrganizeFormTest, AFormForAGivenRoadAppliesIt) {
    PageManager::instance->Wait(true);
    events().OpenPreOrganizeEvent("202", true);
    h.Advance(1.2);
    EXPECT_EQ(CurrentPage(), "6-2");
    EXPECT_FALSE(Waiting());
    ASSERT_NE(events().selectedRoadForEvent, nullptr);
    EXPECT_EQ(events().selectedRoadForEvent->id, 202);
    EXPECT_EQ(h.TextOf(Form("RoadCard/Label")), "MY COAST");
    EXPECT_EQ(Navs("event_organize_details"), Keys{"202_1"});
    EXPECT_EQ(events().currentEventTypeSelected, 1);
    Create();
    EXPECT_EQ(Posted()->Form("road_id"), "202");

    PageManager::instance->Wait(true);
    events().OpenPreOrganizeEvent("999", false);
    h.Advance(1.2);
    EXPECT_EQ(CurrentPage(), "8-0");
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(h.Logged("ERROR! Fail retreving the targeted road."));
    EXPECT_EQ(events().currentEventTypeSelected, 3);

    roadsFail = true;
    PageManager::instance->Wait(true);
    events().OpenPreOrganizeEvent("202", false);
    h.Advance(1.2);
    EXPECT_FALSE(Waiting());
    EXPECT_TRUE(h.Logged("failed to get road info "));
}

}  // namespace
}  // namespace nolvi::testing
