// Organising a race against the simulator over real HTTP: a start entered before Berlin's change
// to summer time for a day after it, with the elimination preset, found on the dashboard's
// registered tab at the time entered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "app/LocalDateTime.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "backend/records/RoadRecords.h"
#include "e2e/E2eHarness.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "link/ScreenManager.h"
#include "platform/Node.h"
#include "platform/Pickers.h"
#include "platform/qt/QtPickers.h"
#include "platform/qt/QtPlatform.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/KeptRowsList.h"
#include "roads_events/RaceParams.h"

namespace nolvi::e2e {
namespace {

// Walks the whole path of organising a race: the organise button on 6-0, a road on 6-5, the form
// on 6-2, then the row that appears in the dashboard's browser. The start is worked out first,
// from the clock's own offsets, so that today and the race day lie on different sides of a clock
// change. Date and time go in through queued picker answers, and the same start is converted again
// at the end to check what the simulator stored.
constexpr const char* kForm = "MobileAPP/Pages/6-2/";

// The device's zone for the whole test: set before the app and its clock are made.
struct BerlinZone {
    BerlinZone() {
        // The 1 overwrites a TZ already in the environment; tzset makes the C library read the new
        // value.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
};

class OrganizeE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        // The tests start only once the Screen App is connected and the home page has come to
        // rest, so a page change caused by the pairing can't interrupt their first jump.
        ASSERT_TRUE(h.RunUntil(
            [] { return ScreenManager::instance && ScreenManager::instance->connectedScreenApp; }));
        h.RunFor(1.0);
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-0"); })) << PageKey();
    }
    Cat6Manager& events() { return *PageManager::instance->Cat6Manager.Get(); }
    Node* Part(const std::string& path) { return h.GetApp().Root().Find(kForm + path); }
    void TapPart(const std::string& path) {
        ASSERT_TRUE(Tap(Part(path))) << path << " on " << PageKey();
        h.RunFor(0.2);
    }
    // Sets the text directly instead of typing it by key, then submits it as the end of an edit.
    void TypeInto(const std::string& path, const std::string& text) {
        InputField* input = Part(path + "/Input")->GetComponent<InputField>();
        input->ActivateInputField();
        input->SetText(text);
        input->Submit();
        h.RunFor(0.1);
    }

    // Members are built in the order they are declared, so the zone must stay above the harness:
    // the app's clock is made with h.
    BerlinZone zone;
    E2eHarness h;
};

TEST_F(OrganizeE2eTest, ARaceSetAcrossTheChangeToSummerTimeStartsAtTheTimeEntered) {
    const Clock& clock = h.GetApp().GetClock();
    const std::int64_t now = clock.UtcSeconds();
    // The first day after the next change of the offset, three days on.
    std::int64_t day = now;
    // Steps a day at a time until the offset differs from today's. From winter time, 3600 seconds,
    // it stops at the first step with 7200; started in summer it finds the change back instead.
    // The limit of 400 days ends the loop in a zone that has no changes, and the assertion below
    // then reports it.
    while (clock.LocalOffsetSeconds(day) == clock.LocalOffsetSeconds(now) &&
           day < now + 400 * 86400)
        day += 86400;
    ASSERT_NE(clock.LocalOffsetSeconds(day), clock.LocalOffsetSeconds(now))
        << "no change of the offset in Berlin within the year";
    const LocalDateTime date = LocalDateTime::At(day + 3 * 86400, clock);
    // Only the date comes from the clock; the time is fixed at 18:05:00, well away from the night
    // hours in which the clocks change.
    const LocalDateTime start{date.year, date.month, date.day, 18, 5, 0};

    events().currentEventTypeSelected = 1;
    PageManager::instance->JumpToPage("6", "0");
    ASSERT_TRUE(h.RunUntil([&] {
        return AtRest("6-0") && events().organizeRaceButton.lock() &&
               events().organizeRaceButton.lock()->ActiveInHierarchy();
    }));
    ASSERT_TRUE(Tap(events().organizeRaceButton.lock().get()));
    ASSERT_TRUE(h.RunUntil([&] { return AtRest("6-5") && events().events; }));
    h.Snapshot("organise-selector");

    // A looped standard road, chosen from its row.
    auto& list = *events().roadSelectorList.Get();
    std::string road;
    // The index serves both the list and RowFor, so the two must be in the same order. Rows
    // without a road or with shape 0 are passed over, and the first tap ends the loop because road
    // is no longer empty.
    for (std::size_t i = 0; i < list.parameters.eventsList.size() && road.empty(); ++i) {
        const auto& r = list.parameters.eventsList[i]->roadForEvent;
        if (!r || r->shape == 0) continue;
        road = list.parameters.eventsList[i]->name;
        Node* row = list.GetNode().GetComponent<KeptRowsList>()->RowFor(static_cast<int>(i));
        ASSERT_TRUE(Tap(row)) << road;
    }
    ASSERT_FALSE(road.empty());
    ASSERT_TRUE(h.RunUntil([&] { return AtRest("6-2") && events().selectedRoadForEvent; }));
    TypeInto("DetailsSection/Content/Name", "Spring Forward Crit");

    auto& pickers = h.Platform().GetPickers();
    Pickers::Answer answer;
    answer.date = {start.year, start.month, start.day};
    // The answer has to be queued before the tap that opens the picker. The same object is used
    // for the time afterwards, with its date still set.
    pickers.QueueAnswer(answer);
    TapPart("DetailsSection/Content/Start/DateButton");
    answer.time = {18, 5};
    pickers.QueueAnswer(answer);
    TapPart("DetailsSection/Content/Start/TimeButton");
    h.Snapshot("organise-form");

    TapPart("SectionTabs/AdvancedButton");
    Dropdown& presets = *events().raceParams->presetDropdown.Get();
    // The options are filled in after the tab opens, so the search by name waits for more than one
    // of them.
    ASSERT_TRUE(h.RunUntil([&] { return presets.options.size() > 1; }));
    int elimination = -1;
    for (std::size_t i = 0; i < presets.options.size(); ++i)
        if (NolviUtils::ToUpper(presets.options[i]).find("ELIMINATION") != std::string::npos)
            elimination = static_cast<int>(i);
    ASSERT_GE(elimination, 0);
    presets.SetValue(elimination);
    h.RunFor(0.2);
    h.Snapshot("organise-advanced");

    TapPart("CreateButton");
    ActivityBrowser* browser = PageManager::instance->cat2Home->browser.Get();
    std::shared_ptr<EventInfo> made;
    // The row is looked for only when home is at rest with filter 1 chosen, and a match on the
    // label is kept in made for the checks below.
    ASSERT_TRUE(h.RunUntil([&] {
        if (!AtRest("2-0") || browser->eventFilter != 1) return false;
        for (const auto& row : browser->eventsScroll->parameters.eventsList)
            if (row && row->roadInfo && row->roadInfo->label == "Spring Forward Crit") made = row;
        return made != nullptr;
    })) << PageKey()
        << " " << [&] {
               std::string names;
               for (const auto& row : browser->eventsScroll->parameters.eventsList)
                   names += row->name + "|" + (row->roadInfo ? row->roadInfo->label : "") + " ";
               return names;
           }();
    // ToUnix has to use the offset of the race day. In summer 18:05 in Berlin is 16:05 UTC; with
    // the winter offset it would be 17:05 UTC, and the race would start an hour late.
    EXPECT_EQ(made->roadInfo->start_at, start.ToUnix(clock));
    // The preset is stored as its index in the dropdown, the number found by name above.
    EXPECT_EQ(made->roadInfo->params_preset, elimination);
    h.Snapshot("organise-registered");
}

}  // namespace
}  // namespace nolvi::e2e
