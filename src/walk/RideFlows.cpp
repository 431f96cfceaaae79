/*
 * Starts a workout ride through the app's managers and ends a ride by tapping through its pages,
 * as two separate state machines. WorkoutRide asks for the workouts and the roads; the answers
 * land in a shared WorkoutRideState, which Frame polls before it starts the ride and waits for the
 * interval list. RideEnd either presses END RIDE and CONFIRM or waits for a ride that ends by
 * itself, then reads the summary and closes it. Both need Start first and then repeated Frame
 * calls, and both report once through Finish, with an empty text for success.
 */
#include "walk/RideFlows.h"

#include <algorithm>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "backend/records/WorkoutRecords.h"
#include "platform/Node.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "ride/ScrollViewIntervalsManager.h"
#include "ride/UsersScroll.h"
#include "ride/WorkoutManager.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/MapRenderer.h"
#include "sensors/SensorManager.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

using Player = WorkoutManager::WorkoutPlayer;
using Result = APIDef::WorkoutInfo::IntervalResult;

// Null without a PageManager or a riding page; both Frame methods then simply wait, and their
// deadline ends it.
CatXRiding* Riding() {
    auto* pm = PageManager::instance;
    return pm ? pm->CatXRiding.Get() : nullptr;
}

// Adding a half before the cut rounds to the nearest watt: 199.6 gives "200 W" and 199.4 gives
// "199 W". This holds for values from zero up.
std::string Watts(float power) {
    return std::to_string(static_cast<int>(power + 0.5f)) + " W";
}

// The dash keeps the step text in shape when a label is absent.
std::string TextOf(const Ref<Text>& label) {
    return label.Get() ? label.Get()->text : std::string("-");
}

// Scrolls the riding page as a rider would to bring a part of it under the top bar.
void ScrollTo(CatXRiding& riding, const NodeRef& target) {
    ScrollRect* scroll = riding.pageScroll.Get();
    auto node = target.lock();
    auto content = scroll ? scroll->content.lock() : nullptr;
    if (!node || !content) return;
    const Rect view = scroll->GetNode().WorldRect();
    const Rect all = content->WorldRect();
    // The part of the content that does not fit in the view. At zero or less there is nothing to
    // scroll, and the division below would make no sense.
    const float range = all.h - view.h;
    if (range <= 0) return;
    constexpr float kUnderTopBar = 300;
    // How far the target's top lies below the content's top, less the space kept free for the top
    // bar.
    const float offset = node->WorldRect().y - all.y - kUnderTopBar;
    // Position 1 is the top, hence the subtraction. With content 2000 high, a view of 1000 and a
    // target 800 down, the offset is 500 and the position 0.5. A target only 100 down gives -200,
    // which is clamped to stay at the top.
    scroll->SetVerticalNormalizedPosition(1 - std::clamp(offset / range, 0.f, 1.f));
}

// Scrolls the summary down to its route card once the ride's road is drawn on it; false
// until then.
bool ShowSummaryRoute(CatXRiding& riding) {
    // False asks the caller to try again on a later frame; it covers both a map that is not ready
    // and page nodes that are not there.
    const MapRenderer* map = riding.summaryMap.Get();
    auto* pm = PageManager::instance;
    MAPage* page = pm ? pm->GetPage("10", "1") : nullptr;
    ScrollRect* scroll = page ? page->GetNode().GetComponent<ScrollRect>() : nullptr;
    auto content = scroll ? scroll->content.lock() : nullptr;
    if (!map || !map->ready || !content) return false;
    // Aims at the map's parent, so the card around the map comes into view and not just the map.
    const Node* card = map->GetNode().Parent();
    if (!card) return false;
    const Rect view = scroll->GetNode().WorldRect();
    const Rect all = content->WorldRect();
    const float range = all.h - view.h;
    // All of the summary fits, so the card already shows and the caller need not try again.
    if (range <= 0) return true;
    constexpr float kUnderTopBar = 200;
    const float offset = card->WorldRect().y - all.y - kUnderTopBar;
    scroll->SetVerticalNormalizedPosition(1 - std::clamp(offset / range, 0.f, 1.f));
    return true;
}

}  // namespace

// What the answers to the two requests leave for Frame. WorkoutRide holds it while the callbacks
// keep only weak pointers, so an answer that comes after the ride object is gone finds nothing to
// write to. Any text in error makes the next Frame finish with it.
struct WorkoutRideState {
    std::shared_ptr<APIDef::WorkoutInfo> workout;
    std::shared_ptr<APIDef::RoadInfo> road;
    std::string error;
    bool roadsAnswered = false;
};

// An interval counts as done once its result is no longer Normal, and as on target only with
// Success. Two successes and one other result among five intervals give "3 of 5 done (2 on
// target)". A null interval is never done but still counts in the total. Empty without a workout.
std::string WorkoutProgress() {
    const auto& workout = Player::CurrentWorkout;
    if (!workout || workout->intervals.empty()) return "";
    std::size_t done = 0, onTarget = 0;
    for (const auto& interval : workout->intervals) {
        if (!interval || interval->result == Result::Normal) continue;
        ++done;
        onTarget += interval->result == Result::Success;
    }
    return std::to_string(done) + " of " + std::to_string(workout->intervals.size()) + " done (" +
           std::to_string(onTarget) + " on target)";
}

// No value unless the riding mode is on and the user's own row is in the list.
std::optional<RidersAround> RidersAroundMe() {
    const CatXRiding* riding = Riding();
    const auto* rides = RideManager::instance;
    if (!riding || !rides || !rides->myLatestRiderData || !riding->ridingModeEnabled)
        return std::nullopt;
    const auto* list = riding->usersScroll.Get();
    if (!list) return std::nullopt;
    const auto& rows = list->parameters.RidersList;
    const auto own = std::find_if(rows.begin(), rows.end(), [&](const CatXRiding::Rider& r) {
        return r.id == rides->myLatestRiderData->id;
    });
    if (own == rows.end()) return std::nullopt;
    const auto ahead = static_cast<std::size_t>(own - rows.begin());
    // The row index is the number of riders ahead: index 2 of 5 rows gives 2 ahead and 2 behind.
    // The subtraction cannot wrap below zero, since the own row was found.
    return RidersAround{ahead, rows.size() - ahead - 1};
}

WorkoutRide::WorkoutRide(Done done, std::function<void(const std::string&)> step)
    : done_(std::move(done)),
      step_(std::move(step)),
      state_(std::make_shared<WorkoutRideState>()) {}

WorkoutRide::~WorkoutRide() = default;

void WorkoutRide::Start() {
    stage_ = Stage::WaitLibrary;
    // Covers the library and the roads together, as the step to WaitRoads does not renew it.
    deadline_ = After(15);
    std::weak_ptr<WorkoutRideState> weak = state_;
    DataRetriever::GetAllWorkouts(
        [weak](std::shared_ptr<APIDef::WorkoutPlansLists> lists) {
            auto state = weak.lock();
            if (!state) return;
            // Takes the shortest normal workout that has intervals. The comparison is strict, so
            // among equals the first stays: 600, 300, 300 picks the second entry.
            std::shared_ptr<APIDef::WorkoutInfo> shortest;
            // A null answer is looped over as an empty list and so ends in the same error as a
            // library with nothing suitable.
            for (const auto& w : lists ? lists->library : decltype(lists->library){})
                if (w && w->type == APIDef::WorkoutInfo::WorkoutType::NormalWorkout &&
                    !w->intervals.empty() && (!shortest || w->duration < shortest->duration))
                    shortest = w;
            if (!shortest) state->error = "the workouts library has no workout";
            state->workout = shortest;
        },
        [weak] {
            if (auto state = weak.lock()) state->error = "the workouts library did not load";
        });
}

void WorkoutRide::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    // Comes before the deadline check, so a known cause is reported rather than a timeout.
    if (!state_->error.empty()) {
        Finish(state_->error);
        return;
    }
    if (std::chrono::steady_clock::now() > deadline_) {
        Finish(stage_ == Stage::WaitLibrary  ? "the workouts library did not answer"
               : stage_ == Stage::WaitRoads  ? "no running road to ride the workout on"
               : stage_ == Stage::WaitRiding ? "the workout ride did not start"
                                             : "the interval list did not show the workout");
        return;
    }
    CatXRiding* riding = Riding();
    auto* pm = PageManager::instance;
    Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr;
    if (!riding || !roads) return;
    switch (stage_) {
        case Stage::WaitLibrary: {
            if (!state_->workout) return;
            const auto& w = *state_->workout;
            if (step_)
                step_("workouts library: \"" + w.name.value_or("") + "\", " +
                      std::to_string(w.intervals.size()) + " intervals, " +
                      std::to_string(w.duration) + " s");
            // Leaving WaitLibrary here makes the roads request go out once; otherwise it would be
            // sent again on each frame.
            stage_ = Stage::WaitRoads;
            std::weak_ptr<WorkoutRideState> weak = state_;
            DataRetriever::GetAllRoads(
                [weak](DataRetriever::Roads list) {
                    auto state = weak.lock();
                    if (!state) return;
                    state->roadsAnswered = true;
                    for (const auto& r : list)
                        if (r && r->type == 0) {
                            // The first road of type 0 is taken and the rest are ignored.
                            state->road = r;
                            break;
                        }
                    if (!state->road) state->error = "no running road to ride the workout on";
                },
                [weak] {
                    if (auto state = weak.lock()) state->error = "the running roads did not load";
                });
            return;
        }
        case Stage::WaitRoads: {
            if (!state_->road) return;
            // As the library's train button: the workout's copy is the ride's, the road starts
            // at its usual start section, on the way it is drawn.
            if (const auto check = roads->CheckStartRide(); check != Cat5Manager::StartCheck::ok) {
                // Only busy has a text of its own; every other result except ok is reported as no
                // Screen App.
                Finish(check == Cat5Manager::StartCheck::busy
                           ? "the Screen App is still riding"
                           : "no Screen App to ride the workout");
                return;
            }
            // The library shows the workout's graph before its train button, and the graph writes
            // targets given as fractions of FTP back in watts: the ride needs watts.
            const auto* login = LoginManager::instance;
            // 150 stands in when no user is logged in or the FTP is not above zero.
            const int ftp = login && login->loggedInUserInfo && login->loggedInUserInfo->ftp > 0
                                ? login->loggedInUserInfo->ftp
                                : 150;
            // A power of 10 or less is taken as a fraction of FTP: 0.9 with an FTP of 200 becomes
            // 180, while 180 stays as it is. This has to come before AssignNewWorkout, which is
            // given the workout with its targets in watts.
            for (const auto& interval : state_->workout->intervals)
                if (interval && interval->power <= 10) interval->power *= static_cast<float>(ftp);
            // Has to precede the start call, which sends the CurrentWorkoutID that belongs to this
            // workout.
            Player::AssignNewWorkout(*state_->workout);
            const auto& road = *state_->road;
            // A start section of 0 counts as not set, and section 20 is used instead.
            const int section = road.start_section_normal != 0 ? road.start_section_normal : 20;
            roads->SendStartAndOpenRiding(road.uuid, section, road.flipped == "1", "", false,
                                          Player::CurrentWorkoutID());
            if (step_)
                step_("start \"" + state_->workout->name.value_or("") + "\" on " + road.label +
                      " at section " + std::to_string(section) + " (workout " +
                      Player::CurrentWorkoutID() + ")");
            stage_ = Stage::WaitRiding;
            deadline_ = After(20);
            return;
        }
        case Stage::WaitRiding:
            // The page's riding mode and the ride itself both have to be on before the interval
            // list is looked at.
            if (!riding->ridingModeEnabled || !riding->IsCurrentlyRiding()) return;
            stage_ = Stage::WaitIntervals;
            deadline_ = After(10);
            return;
        case Stage::WaitIntervals: {
            const auto* list = riding->intervalsManager.Get();
            const auto* sensors = SensorManager::instance;
            // Rows, a visible list and a current interval are all needed, and a negative target
            // power counts as none set yet. This also keeps negative values away from Watts.
            if (!list || list->elementsSpawned.empty() || !Shown(riding->intervalList) ||
                !list->currentInterval || !sensors || sensors->targetPower < 0)
                return;
            if (step_)
                step_("riding page: " + std::to_string(list->elementsSpawned.size()) +
                      " interval rows, ERG " + (riding->ergMode ? "on" : "off") + ", target " +
                      Watts(static_cast<float>(sensors->targetPower.load())) + " to the trainer");
            // Scrolled before the report, so the interval list is in view when the callback takes
            // over.
            ScrollTo(*riding, riding->intervalList);
            Finish("");
            return;
        }
        default:
            return;
    }
}

// The stage is set before the callback, so Frame does nothing more and a nested call cannot report
// twice.
void WorkoutRide::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

RideEnd::RideEnd(Done done, std::function<void(const std::string&)> step, bool byUser, double hold,
                 double wait)
    : done_(std::move(done)), step_(std::move(step)), byUser_(byUser), hold_(hold), wait_(wait) {}

// A ride the user ends starts at the END RIDE button; one that ends by itself goes straight to
// waiting for the summary. Both take the same path from there.
void RideEnd::Start() {
    stage_ = byUser_ ? Stage::WaitEndBar : Stage::WaitSummary;
    // The 10 s cover the riders list, END RIDE and the wait for CONFIRM together. A ride that ends
    // by itself gets wait_ instead, which has to be long enough for the rest of the ride.
    deadline_ = After(byUser_ ? 10 : wait_);
}

void RideEnd::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    if (std::chrono::steady_clock::now() > deadline_) {
        Finish(stage_ == Stage::WaitEndBar    ? "the END RIDE button cannot be pressed"
               : stage_ == Stage::WaitConfirm ? "the end bar did not offer CONFIRM"
               : stage_ == Stage::WaitSummary ? "the summary page did not open"
                                              : "the summary did not close");
        return;
    }
    CatXRiding* riding = Riding();
    if (!riding) return;
    switch (stage_) {
        case Stage::WaitEndBar: {
            if (!OnPage("10-0", reopened_, step_)) return;
            // First the riders around the user, by the names the road server gave.
            if (!ridersShown_) {
                // A default time point means not set yet, so the 8 s start once, on the first
                // frame that gets here, and are not restarted.
                if (ridersUntil_ == std::chrono::steady_clock::time_point{})
                    ridersUntil_ = After(8);
                // Gives rows something to refer to when there is no list, without copying the
                // riders.
                static const std::vector<CatXRiding::Rider> kNone;
                const auto* list = riding->usersScroll.Get();
                const auto& rows = list ? list->parameters.RidersList : kNone;
                const auto around = RidersAroundMe();
                // Waits for the own row and at least one other rider, but no longer than the 8 s,
                // so a ride alone goes on as well.
                if ((!around || rows.size() < 2) && std::chrono::steady_clock::now() < ridersUntil_)
                    return;
                // Keeps the list from being scrolled and reported again when the tap on END RIDE
                // below needs several frames.
                ridersShown_ = true;
                ScrollTo(*riding, riding->ridersPanel);
                std::string names;
                // Riders without user info are left out of the names but still count in the number
                // of rows.
                for (const auto& r : rows)
                    if (r.userInfo)
                        names +=
                            (names.empty() ? "" : ", ") + r.userInfo->name +
                            (r.id == RideManager::instance->myLatestRiderData->id ? " (you)" : "");
                if (step_)
                    step_("riders list: " + std::to_string(rows.size()) + " rows" +
                          (around ? ", " + std::to_string(around->ahead) + " ahead and " +
                                        std::to_string(around->behind) + " behind"
                                  : std::string()) +
                          (names.empty() ? "" : ": " + names));
            }
            auto end = riding->endRideButton.lock();
            if (!end || !TapOn(end.get())) return;
            if (step_) step_("riding page: press END RIDE");
            stage_ = Stage::WaitConfirm;
            return;
        }
        case Stage::WaitConfirm: {
            auto confirm = riding->confirmEndRideButton.lock();
            // The button has to be shown, not merely exist, before it is tapped.
            if (!Shown(riding->confirmEndRideButton) || !TapOn(confirm.get())) return;
            if (step_) step_("end bar: press CONFIRM; the road server is asked to stop the ride");
            stage_ = Stage::WaitSummary;
            // Replaces what is left of the first 10 s, since stopping the ride and opening the
            // summary now get the full wait_.
            deadline_ = After(wait_);
            return;
        }
        case Stage::WaitSummary: {
            if (!byUser_) {
                // The workout's intervals as they turn green or red, one line each.
                const auto& workout = Player::CurrentWorkout;
                std::size_t done = 0;
                if (workout)
                    for (const auto& i : workout->intervals)
                        done += i && i->result != Result::Normal;
                // Reports only when the count has grown, so the frames in between stay silent.
                // Intervals that finish between two frames share one line.
                if (workout && done > lastDone_) {
                    lastDone_ = done;
                    if (step_) step_("workout: " + WorkoutProgress());
                }
            }
            auto* pm = PageManager::instance;
            // The flag, the page key and the end of the switch are all needed before the summary
            // texts are read.
            if (!riding->onsummaryScreen || PageKey() != "10-1" ||
                (pm && pm->switchingBetweenScreens))
                return;
            if (step_)
                step_("summary: " + TextOf(riding->summaryTexts[CatXRiding::kDistance]) + ", " +
                      TextOf(riding->summaryTexts[CatXRiding::kTime]) + ", avg " +
                      TextOf(riding->summaryTexts[CatXRiding::kAvgPower]) + " W, max " +
                      TextOf(riding->summaryTexts[CatXRiding::kMaxPower]) + " W, avg speed " +
                      TextOf(riding->summaryTexts[CatXRiding::kAvgSpeed]));
            stage_ = Stage::Hold;
            holdUntil_ = After(hold_);
            // Leaves 15 s after the hold for pressing CLOSE and for leaving the page; WaitClosed
            // sets no deadline of its own.
            deadline_ = After(hold_ + 15);
            return;
        }
        case Stage::Hold: {
            const auto now = std::chrono::steady_clock::now();
            // The cast is needed because half the hold is in fractional seconds, which do not
            // convert by themselves to the clock's whole ticks.
            const auto halfHold = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(hold_ / 2));
            // Tried from the middle of the hold on: with a hold of 4 s the top of the summary
            // shows for 2 s, then the route for 2 s. A map that is not ready is tried again each
            // frame but does not hold up the closing.
            if (!routeShown_ && now >= holdUntil_ - halfHold && ShowSummaryRoute(*riding)) {
                routeShown_ = true;
                if (step_) step_("summary: the route card shows where the ride ended");
            }
            if (now < holdUntil_) return;
            // A new FTP offer comes over the summary; the walk leaves it for later.
            auto* pm = PageManager::instance;
            // While a popup is up CLOSE is not pressed; if it stays, the deadline ends the flow.
            if (pm && pm->currentPopupName) return;
            MAPage* page = pm ? pm->GetPage("10", "1") : nullptr;
            Node* close = page ? page->GetNode().Find("CloseBar/CloseButton") : nullptr;
            if (!close || !TapOn(close)) return;
            if (step_) step_("summary: press CLOSE");
            stage_ = Stage::WaitClosed;
            return;
        }
        case Stage::WaitClosed: {
            const std::string key = PageKey();
            // An empty key is not taken as a page to be back on, and the riding mode has to be off
            // as well, so success means the ride has really been left.
            if (key == "10-1" || key.empty() || riding->ridingModeEnabled) return;
            if (step_) step_("back on page " + key);
            Finish("");
            return;
        }
        default:
            return;
    }
}

// Reports at most once, since the stage is already Done when the callback runs.
void RideEnd::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

}  // namespace nolvi::walk
