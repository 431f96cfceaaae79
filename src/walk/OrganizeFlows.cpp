/*
 * Plays out organising a race and then opening a group ride's workout picker, by tapping and
 * filling the events pages, and also names the organise page on show. The tour is a state machine
 * polled from Frame: Wait stages test the page and its data, Hold stages test Held, and Next
 * restarts the deadline and the hold together. The race's name and road are kept along the way,
 * the name to recognise the new event on the dashboard and both for the facts. The group ride
 * starts from that dashboard, so it depends on the race having been created.
 */
#include "walk/OrganizeFlows.h"

#include <utility>

#include "app/LocalDateTime.h"
#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "backend/records/RoadRecords.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/Pickers.h"
#include "platform/Platform.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/KeptRowsList.h"
#include "roads_events/RaceParams.h"
#include "walk/Demo.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// Runs from the same moment as the hold, so the hold must stay below 15 s for a Hold stage to get
// through.
constexpr double kStageSeconds = 15;
constexpr const char* kEventName = "Demo Crit";

// Looked up anew at each use and null while there is no page manager, so callers test the result.
Cat6Manager* EventPages() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->Cat6Manager.Get() : nullptr;
}

// The key alone is not enough: during a page switch the answer is false whatever the key says.
bool AtRest(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key;
}

// Paths are relative to the form page's node. No visibility check is made here, unlike a test with
// Shown.
Node* FormNode(const std::string& path) {
    Cat6Manager* events = EventPages();
    MAPage* form = events ? events->organizeFormPage.Get() : nullptr;
    return form ? form->GetNode().Find(path) : nullptr;
}

// Types into a form input and ends the edit, as the keyboard does.
void TypeInto(const std::string& path, const std::string& text) {
    Node* node = FormNode(path + "/Input");
    InputField* input = node ? node->GetComponent<InputField>() : nullptr;
    // A missing field is passed over and the stage carries on without it.
    if (!input) return;
    input->ActivateInputField();
    input->SetText(text);
    input->Submit();
}

// The selector row of the first road that fits, tapped; false when none is on the list.
bool TapRoad(bool looped, std::string* label) {
    Cat6Manager* events = EventPages();
    auto* list = events ? events->roadSelectorList.Get() : nullptr;
    if (!list) return false;
    const auto& rows = list->parameters.eventsList;
    // The index in eventsList is also the index given to RowFor, so the two must keep the same
    // order.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& road = rows[i]->roadForEvent;
        // Shape 0 counts as not looped. For shapes 0, 0, 1 a looped request takes the third row
        // and any other request the first; rows without a road are passed over in both cases.
        if (!road || (looped && road->shape == 0)) continue;
        auto* kept = list->GetNode().GetComponent<KeptRowsList>();
        Node* row = kept ? kept->RowFor(static_cast<int>(i)) : nullptr;
        if (label) *label = rows[i]->name;
        // A row below the list's edge is chosen as its tap would choose it.
        if (row && TapOn(row)) return true;
        // Reached when there is no row or its tap is not taken. The form page is opened and the
        // road handed over directly, so the caller gets true on both paths.
        if (PageManager* pm = PageManager::instance) pm->JumpToPage("6", "2");
        events->ChangedRoadForEvent(road);
        return true;
    }
    return false;
}

// True only while the browser's filter is 1, so the event's presence under another filter does not
// count. Names are compared in upper case: "Demo Crit" matches "DEMO CRIT".
bool RegisteredTabLists(const std::string& name) {
    PageManager* pm = PageManager::instance;
    Cat2Home* home = pm ? pm->cat2Home.Get() : nullptr;
    ActivityBrowser* browser = home ? home->browser.Get() : nullptr;
    if (!browser || browser->eventFilter != 1) return false;
    auto* list = browser->eventsScroll.Get();
    if (!list) return false;
    for (const auto& row : list->parameters.eventsList)
        if (row && NolviUtils::ToUpper(row->name) == NolviUtils::ToUpper(name)) return true;
    return false;
}

}  // namespace

std::string OrganiseView() {
    Cat6Manager* events = EventPages();
    if (!events) return "";
    const std::string key = PageKey();
    if (key == "6-5") return "organise selector";
    if (key == "6-6") return "organise picker";
    if (key != "6-2") return "";
    // The order must follow GroupRideSections, since the index of the first shown section picks
    // the name. The loop stops at the shorter of the two, so a fifth section would have no name.
    const char* names[] = {"organise form", "organise bots", "organise workout",
                           "organise advanced"};
    for (std::size_t i = 0; i < events->GroupRideSections.size() && i < 4; ++i)
        if (Shown(events->GroupRideSections[i])) return names[i];
    // On the form page with no section shown, the form itself is named.
    return "organise form";
}

OrganiseTour::OrganiseTour(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

void OrganiseTour::Start() {
    Cat6Manager* events = EventPages();
    PageManager* pm = PageManager::instance;
    if (!events || !pm) {
        Finish("no events pages");
        return;
    }
    // Type 1 is used for the race and type 3 later for the group ride. It is set before the jump
    // so that it is in place when the events page opens.
    events->currentEventTypeSelected = 1;
    pm->JumpToPage("6", "0");
    Next(Stage::WaitEvents);
}

// Wait stages ignore holdUntil_, so setting it for each stage does no harm and no Hold stage can
// start with an old time.
void OrganiseTour::Next(Stage stage) {
    stage_ = stage;
    deadline_ = After(kStageSeconds);
    holdUntil_ = After(hold_);
}

bool OrganiseTour::Held() const {
    return std::chrono::steady_clock::now() >= holdUntil_;
}

// The stage changes before the callback runs, so a second call returns at once and the outcome is
// reported once.
void OrganiseTour::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

void OrganiseTour::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    if (std::chrono::steady_clock::now() > deadline_) {
        Finish(stage_ == Stage::WaitEvents     ? "the events page gave no ORGANISE RACE"
               : stage_ == Stage::WaitSelector ? "the road selector did not fill"
               : stage_ == Stage::WaitForm     ? "the form did not open on the road"
               : stage_ == Stage::WaitCreated  ? "the new event did not show on the dashboard"
               : stage_ == Stage::WaitPicker   ? "the workout picker did not open"
                                               : "organising stalled");
        return;
    }
    Cat6Manager* events = EventPages();
    PageManager* pm = PageManager::instance;
    // The deadline was tested above, so pages that stay away end in a timeout and not in an
    // endless wait.
    if (!events || !pm) return;
    switch (stage_) {
        case Stage::WaitEvents: {
            auto button = events->organizeRaceButton.lock();
            // The tap is tried only once the page is at rest and the button shown; if it is not
            // taken, the next frame tries again.
            if (!AtRest("6-0") || !Shown(events->organizeRaceButton) || !TapOn(button.get()))
                return;
            step_("organise: ORGANISE RACE");
            Next(Stage::WaitSelector);
            return;
        }
        case Stage::WaitSelector: {
            // The page can be at rest before its roads have come in, so the list must also have
            // entries before it is sorted.
            if (!AtRest("6-5") || !events->events || events->events->empty()) return;
            if (events->nolviSortButtons.size() < 2) return Finish("the selector has no sorts");
            // The highest climbs first: the elevation sort, pressed twice.
            Node* elevation = &events->nolviSortButtons[1].Get()->GetNode();
            TapOn(elevation);
            TapOn(elevation);
            step_("organise: the roads by elevation, highest first");
            Next(Stage::HoldSelector);
            return;
        }
        case Stage::HoldSelector:
            if (!Held()) return;
            // TapRoad takes the first looped road in list order, so the sort above decides which
            // one it is. Its name goes to road_ for the later reports.
            if (!TapRoad(true, &road_)) return Finish("no looped road to organise on");
            step_("organise: " + road_);
            Next(Stage::WaitForm);
            return;
        case Stage::WaitForm: {
            // Arriving on the page is not enough: the chosen road must have reached the form as
            // well.
            if (!AtRest("6-2") || !events->selectedRoadForEvent) return;
            name_ = kEventName;
            TypeInto("DetailsSection/Content/Name", name_);
            // A start three days ahead at 18:30, answered in the date and time pickers.
            auto pickers = Engine::Get().GetPlatform().pickers;
            // Without pickers the start is left as the form has it.
            if (pickers) {
                const Clock& clock = Engine::Get().GetClock();
                // 3 * 86400 is 259200 seconds, three days of 24 hours. Only the year, month and
                // day are used from the result; the time of day comes from the second answer.
                const LocalDateTime day = LocalDateTime::At(clock.UtcSeconds() + 3 * 86400, clock);
                Pickers::Answer date;
                date.date = {day.year, day.month, day.day};
                // Both answers are queued before the buttons are tapped, date first and then time.
                // The taps below must keep that order, or a picker would meet the other one's
                // answer.
                pickers->QueueAnswer(date);
                Pickers::Answer time;
                time.time = {18, 30};
                pickers->QueueAnswer(time);
                TapOn(FormNode("DetailsSection/Content/Start/DateButton"));
                TapOn(FormNode("DetailsSection/Content/Start/TimeButton"));
            }
            Next(Stage::HoldForm);
            return;
        }
        case Stage::HoldForm:
            if (!Held()) return;
            // The pickers have answered by now.
            step_("organise: " + name_ + " on " + NolviUtils::ToUpper(road_) + ", starting " +
                  (events->organizeDateLabel ? events->organizeDateLabel->text : "") + " " +
                  (events->organizeTimeLabel ? events->organizeTimeLabel->text : ""));
            // The tab is opened before its fields are filled, as a rider would have to do.
            TapOn(FormNode("SectionTabs/BotsButton"));
            TypeInto("BotsSection/Content/Bots", "12");
            TypeInto("BotsSection/Content/MaxPower", "280");
            // Fixed text that is not read back from the form, so it has to change along with the
            // values typed above.
            step_("organise: 12 bots of 70 to 280 W");
            Next(Stage::HoldBots);
            return;
        case Stage::HoldBots: {
            if (!Held()) return;
            TapOn(FormNode("SectionTabs/AdvancedButton"));
            RaceParams* params = events->raceParams.Get();
            Dropdown* presets = params ? params->presetDropdown.Get() : nullptr;
            // The first option containing ELIMINATION in any letter case is chosen, by its index.
            // If none fits, the race goes on without a preset.
            if (presets)
                for (std::size_t i = 0; i < presets->options.size(); ++i)
                    if (NolviUtils::ToUpper(presets->options[i]).find("ELIMINATION") !=
                        std::string::npos) {
                        presets->SetValue(static_cast<int>(i));
                        step_("organise: the preset " + presets->options[i]);
                        break;
                    }
            Next(Stage::HoldAdvanced);
            return;
        }
        case Stage::HoldAdvanced:
            if (!Held()) return;
            TapOn(FormNode("CreateButton"));
            step_("organise: CREATE");
            Next(Stage::WaitCreated);
            return;
        case Stage::WaitCreated:
            // The return to the dashboard alone does not prove the event was created; its name
            // must also be on the registered tab.
            if (!AtRest("2-0") || !RegisteredTabLists(name_)) return;
            step_("organise: " + NolviUtils::ToUpper(name_) + " on the registered tab");
            // Covers the race only; the group ride that follows adds nothing to it.
            facts_ =
                "organised " + NolviUtils::ToUpper(name_) + " on " + NolviUtils::ToUpper(road_);
            Next(Stage::HoldCreated);
            return;
        case Stage::HoldCreated:
            if (!Held()) return;
            events->currentEventTypeSelected = 3;
            events->OpenOrganizeEventBtn(true);
            step_("organise: ORGANISE RIDE");
            Next(Stage::WaitRideSelector);
            return;
        case Stage::WaitRideSelector:
            // This time any road will do, looped or not, and its name is not needed.
            if (!AtRest("6-5") || !events->events) return;
            if (!TapRoad(false, nullptr)) return Finish("no road for a group ride");
            Next(Stage::WaitRideForm);
            return;
        case Stage::WaitRideForm:
            if (!AtRest("6-2")) return;
            // The workout section is opened first because the button tapped next lies inside it.
            TapOn(FormNode("SectionTabs/WorkoutButton"));
            TapOn(FormNode("WorkoutSection/Content/ChooseWorkoutButton"));
            step_("organise: the group ride's workout");
            Next(Stage::WaitPicker);
            return;
        case Stage::WaitPicker:
            // The picker counts as open only when the wait screen has gone too.
            if (!AtRest("6-6") || pm->waitScreen.lock()->ActiveSelf()) return;
            Next(Stage::HoldPicker);
            return;
        case Stage::HoldPicker:
            if (!Held()) return;
            // The group ride is left here without CREATE, so the tour organises just the race. The
            // empty error reports success.
            pm->GoBack();
            Finish("");
            return;
        case Stage::Idle:
        case Stage::Done:
            return;
    }
}

// The demo's step after the event detail: a race organised and found on the dashboard.
void Demo::OrganiseStep() {
    Note(
        "organise a race on a looped road with bots, a start and a preset, then a group ride's "
        "workout picker");
    // Stored before Start, since the callback reads the facts through organise_. The demo's hold
    // is shortened: 1.5 s becomes 0.9 s a page.
    organise_ = std::make_unique<OrganiseTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back(organise_->Facts());
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold * 0.6);
    organise_->Start();
}

}  // namespace nolvi::walk
