/*
 * Visits the events page by tapping through the app's own controls, one stage after another. Start
 * jumps to the home page, and repeated calls of Frame wait for each screen to settle, tap the next
 * control and change stage_. The code picked from the upcoming list is kept in code_, typed into
 * the search popup and later compared with the race that opens. One deadline covers the whole
 * visit, and Finish reports success as an empty error. Walk runs the visit without holds and Demo
 * with its configured hold.
 */
#include "walk/EventFlows.h"

#include <memory>
#include <string>

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/APIDef.h"
#include "platform/ui/InputField.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/EventsScroll.h"
#include "walk/Demo.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// The whole visit is given this long before it counts as failed.
constexpr double kStepSeconds = 25;
// A tab or a popup needs only a glance.
constexpr double kGlance = 0.6;

// Stricter than the page key alone: the switch between screens must be over and the wait screen
// gone.
bool SettledOn(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key && !Shown(pm->waitScreen);
}

// The events of the list shown once it has loaded; nullptr while it loads.
const std::vector<std::shared_ptr<EventInfo>>* LoadedList(Cat6Manager& events) {
    auto* list = events.eventsScroll.Get();
    // A visible spinner or missing cachedEvents means the rows may not be the requested ones yet,
    // so the list counts as loading.
    if (!list || !events.cachedEvents || Shown(events.listSpinner)) return nullptr;
    // Points into the scroll view's own parameters, so callers use it within the frame and do not
    // store it.
    return &list->parameters.eventsList;
}

// "20 upcoming races", "1 group ride".
std::string Kinds(std::size_t n, bool races, const std::string& which = "") {
    // The kind is joined with its own space, so an empty one leaves no gap: 2 group rides with
    // "upcoming" give "2 upcoming group rides", and 0 takes the plural.
    return std::to_string(n) + (which.empty() ? "" : " " + which) +
           (races ? " race" : " group ride") + (n == 1 ? "" : "s");
}

}  // namespace

// Stores the callbacks and the hold. Both callbacks may be empty here, as they are tested before
// each call.
EventsVisit::EventsVisit(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

void EventsVisit::Start() {
    PageManager* pm = PageManager::instance;
    // These are the same objects Frame needs. Frame merely waits when one is missing, so testing
    // them here gives a failure at once instead of after the deadline.
    if (!pm || !pm->Cat6Manager.Get() || !pm->sidePanel.Get()) {
        Finish("no events pages");
        return;
    }
    // The side panel's menu button is tapped from home.
    pm->JumpToPage("2", "0");
    // Set once and not renewed by later stages, so the holds count against it too: with a hold of
    // 1.5, two holds and two glances take 4.2 of the 25 seconds.
    deadline_ = After(kStepSeconds);
    stage_ = Stage::WaitHome;
}

// The stage is set before the callback runs, so a second call has no effect and the result is
// reported once.
void EventsVisit::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

// Handles one stage per call. A return without a new stage means the condition or the tap is tried
// again on the next call.
void EventsVisit::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        // The message names what was being waited for; the hold stages share the last one.
        Finish(stage_ == Stage::WaitHome         ? "the home page did not come"
               : stage_ == Stage::WaitPanel      ? "the side panel did not open"
               : stage_ == Stage::WaitEvents     ? "the events page did not load its races"
               : stage_ == Stage::WaitRegistered ? "the registered tab did not fill"
               : stage_ == Stage::WaitPopup      ? "the search popup did not open"
               : stage_ == Stage::WaitDetail     ? "the race was not found by its code " + code_
               : stage_ == Stage::WaitBack       ? "back did not lead to the events page"
                                                 : "the step did not end");
        return;
    }
    PageManager* pm = PageManager::instance;
    Cat6Manager* events = pm ? pm->Cat6Manager.Get() : nullptr;
    SidePanel* panel = pm ? pm->sidePanel.Get() : nullptr;
    if (!pm || !events || !panel) return;
    // Looks the control up by its path at the moment of the tap, and passes on whether the tap
    // went through.
    const auto tap = [&](const std::string& path) { return TapOn(pm->GetNode().Find(path)); };
    // Read again on each frame; it decides the wording of the counts and which search button is
    // tapped.
    const bool races = events->isRacesSelected();
    switch (stage_) {
        case Stage::WaitHome:
            // The panel's BlockingImg must be gone as well before the menu button is tapped.
            if (!SettledOn("2-0") || Shown(panel->BlockingImg)) return;
            if (!TapOn(panel->menuButton.lock().get())) return;
            stage_ = Stage::WaitPanel;
            return;
        case Stage::WaitPanel:
            if (!panel->isOpen || Shown(panel->BlockingImg)) return;
            if (!TapOn(panel->GetNode().Find("Panel/Items/Events"))) return;
            if (step_) step_("events: opened from the side panel");
            stage_ = Stage::WaitEvents;
            return;
        case Stage::WaitEvents: {
            // The events page can settle while the panel is still open, so the panel has to be
            // closed before the list is read.
            if (!SettledOn("6-0") || panel->isOpen || Shown(panel->BlockingImg)) return;
            const auto* list = LoadedList(*events);
            if (!list) return;
            // The count is kept because it is needed again for the final fact, when this list is
            // no longer at hand. It includes entries without a usable code.
            upcoming_ = list->size();
            // The race the search will find: the first upcoming one.
            for (const auto& e : *list)
                if (e && e->roadInfo && Cat6Manager::IsEventCode(e->roadInfo->code)) {
                    code_ = e->roadInfo->code;
                    break;
                }
            // Without a code the search cannot be made, so the visit ends now and does not run
            // into the deadline.
            if (code_.empty()) {
                Finish("no upcoming race with a code to search for");
                return;
            }
            if (step_)
                step_("events page: " + Kinds(upcoming_, races, "upcoming") + ", " +
                      std::to_string(events->featuredMenuItemList.size()) + " featured");
            // With a hold of 0 the next frame may already go on.
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldEvents;
            return;
        }
        case Stage::HoldEvents:
            if (now < holdUntil_) return;
            if (!tap("Pages/6-0/RegisteredButton")) return;
            stage_ = Stage::WaitRegistered;
            return;
        case Stage::WaitRegistered: {
            // The tab must have changed first; otherwise the upcoming list still on show would be
            // counted as the registered one.
            if (events->view != 1) return;
            const auto* list = LoadedList(*events);
            if (!list) return;
            if (step_) step_("events page: registered tab, " + Kinds(list->size(), races));
            holdUntil_ = After(kGlance);
            stage_ = Stage::HoldRegistered;
            return;
        }
        case Stage::HoldRegistered:
            if (now < holdUntil_) return;
            // Races and group rides have separate search buttons, so the choice follows the kind
            // now selected.
            if (!tap(races ? "Pages/6-0/SearchRaceButton" : "Pages/6-0/SearchGroupRideButton"))
                return;
            stage_ = Stage::WaitPopup;
            return;
        case Stage::WaitPopup: {
            InputField* input = events->searchInput.Get();
            // The popup must be visible and its field present before text is set.
            if (!Shown(events->SearchPopup) || !input) return;
            // Typed as a rider would, key by key into the field.
            input->SetText(code_);
            if (step_) step_("search popup: typed " + code_);
            holdUntil_ = After(kGlance);
            stage_ = Stage::HoldPopup;
            return;
        }
        case Stage::HoldPopup:
            if (now < holdUntil_) return;
            if (!tap("Pages/6-0/SearchPopup/Box/SearchButton")) return;
            stage_ = Stage::WaitDetail;
            return;
        case Stage::WaitDetail: {
            const auto& shown = events->currentEventInfo;
            // Being on the detail page is not enough, since it may hold another event; the code
            // must equal the one typed.
            if (!SettledOn("6-4") || !shown || !shown->roadInfo || shown->roadInfo->code != code_)
                return;
            if (step_) step_("search: found " + code_ + " by its code: " + shown->name);
            // Written only once the race is found, from the count taken on the first list.
            fact_ = "events page: " + Kinds(upcoming_, races, "upcoming") + ", found " + code_ +
                    " by its code";
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldDetail;
            return;
        }
        case Stage::HoldDetail:
            if (now < holdUntil_) return;
            // The lock holds the button for the length of the call.
            if (!TapOn(panel->backButton.lock().get())) return;
            stage_ = Stage::WaitBack;
            return;
        case Stage::WaitBack:
            if (!SettledOn("6-0")) return;
            if (step_) step_("events: back on the events page");
            Finish("");
            return;
        default:
            return;
    }
}

// The walk's visit of the events page after the workout.
void Walk::EventsThen(std::function<void()> then) {
    // Runs the visit with a hold of 0 and calls then on success. On failure it logs the error and
    // ends the walk with 1, and then is not called.
    Step("events: from the side panel, the registered tab, a race found by its code");
    events_ = std::make_unique<EventsVisit>(
        [this, then](const std::string& error) {
            if (!error.empty()) {
                Step("events failed: " + error);
                End(1);
                return;
            }
            then();
        },
        [](const std::string& text) { Step(text); }, 0);
    events_->Start();
}

void Demo::EventsStep() {
    Note(
        "open the events page from the side panel, its registered tab, and find a race by its "
        "code");
    // The visit stays in events_ until it reports, because the success branch reads its fact from
    // there.
    events_ = std::make_unique<EventsVisit>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back(events_->Fact());
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    // Start may report a failure before it returns, so nothing that depends on the visit's outcome
    // follows it.
    events_->Start();
}

}  // namespace nolvi::walk
