/*
 * Plays a rider's visit to the event pages as a stage machine: Start asks for the event lists, the
 * reply picks an upcoming race and opens it, and repeated calls of Frame move on when the page
 * shows what the current stage waits for. Once the sign-up shows, CheckNextFinished loads the
 * finished races one after another and opens the best of them for Frame to read. The callbacks and
 * Frame share stage_ and deadline_, and Finish reports the outcome a single time. Replies look at
 * alive_ before they touch the tour, so a late one does nothing.
 */
#include "walk/EventDetailFlows.h"

#include <memory>

#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "backend/records/EventRecords.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/EventsScroll.h"
#include "walk/Demo.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// Time for one stage, not for the tour. A hold has to be shorter, because Frame checks the
// deadline before it looks at the hold.
constexpr double kStageSeconds = 15;

Cat6Manager* EventPages() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->Cat6Manager.Get() : nullptr;
}

std::string UserUuid() {
    LoginManager* login = LoginManager::instance;
    return login && login->loggedInUserInfo ? login->loggedInUserInfo->uuid : "";
}

// Compares the pointer, not the event's id: the page must hold the very object this tour passed to
// OpenDetailEvent.
bool ShowsDetailOf(const std::shared_ptr<EventInfo>& info) {
    const PageManager* pm = PageManager::instance;
    Cat6Manager* events = EventPages();
    return pm && !pm->switchingBetweenScreens && PageKey() == "6-4" && events &&
           events->currentEventInfo == info;
}

// Wraps a row of the event lists in the form OpenDetailEvent takes. The road must not be null, as
// its label is read here.
std::shared_ptr<EventInfo> Listed(const std::shared_ptr<APIDef::RoadInfo>& road,
                                  EventInfo::Status status) {
    auto info = std::make_shared<EventInfo>();
    info->roadInfo = road;
    info->name = road->label;
    info->status = status;
    info->activityType = 1;
    return info;
}

// The rider's place in the results; 0 when not among them.
int PlaceOf(const EventInfo& info, const std::string& uuid) {
    if (!info.fullEventData) return 0;
    const auto& results = info.fullEventData->results;
    // The place is the index plus one, and rows without a user still count: with the rider third
    // after an empty row, i is 2 and the place is 3.
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i] && results[i]->user && results[i]->user->uuid == uuid)
            return static_cast<int>(i) + 1;
    return 0;
}

Node* PopupButton(const std::string& label) {
    PageManager* pm = PageManager::instance;
    Node* button = pm ? pm->GetNode().Find("CustomPopup/Buttons/" + label) : nullptr;
    // A button that exists but is hidden counts as absent, so a closed popup is not answered.
    return button && button->ActiveInHierarchy() ? button : nullptr;
}

}  // namespace

bool EventResultsShown() {
    Cat6Manager* events = EventPages();
    // The size test guards index 1, the results window.
    return events && PageKey() == "6-4" && events->detailEventWindows.size() > 1 &&
           Shown(events->detailEventWindows[1]);
}

std::string EventDetailTour::Ordinal(int n) {
    const int lastTwo = n % 100;
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" in every hundred: 112 gives lastTwo 12 and stays "112th", while 22
    // passes the test and its last digit 2 makes "22nd".
    if (lastTwo < 11 || lastTwo > 13) {
        if (n % 10 == 1) suffix = "st";
        if (n % 10 == 2) suffix = "nd";
        if (n % 10 == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

// Nothing runs before Start. The step callback is called without a test and must be callable; an
// empty done callback is tolerated.
EventDetailTour::EventDetailTour(Done done, std::function<void(const std::string&)> step,
                                 double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

void EventDetailTour::Start() {
    if (!EventPages()) {
        Finish("no events pages");
        return;
    }
    // Set before the request, because the reply is dropped in any stage but WaitLists.
    stage_ = Stage::WaitLists;
    deadline_ = After(kStageSeconds);
    // The callbacks hold a weak reference: it expires when the tour is destroyed or finished, and
    // is tested before any member is read through this.
    std::weak_ptr<bool> alive = alive_;
    DataRetriever::GetAllEvents(
        [this, alive](std::shared_ptr<APIDef::EventData> lists) {
            if (alive.expired() || stage_ != Stage::WaitLists) return;
            if (!lists) {
                Finish("the event lists came back empty");
                return;
            }
            const std::string me = UserUuid();
            auto signedUp = [&](int id) {
                for (const auto& s : lists->subscribed)
                    if (s && s->event_id == id) return true;
                return false;
            };
            // Takes the first race in list order that passes every test. The start_in limit is
            // inclusive: 119 is skipped, 120 is accepted. The rider's own races and those already
            // subscribed to are passed over, so that the sign-up has something to change.
            for (const auto& road : lists->upcoming) {
                if (!road || road->type != 1 || road->start_in < 120 ||
                    road->organizer_uuid == me || signedUp(road->event_id) ||
                    !Cat6Manager::IsEventCode(road->code))
                    continue;
                upcoming_ = Listed(road, EventInfo::Status::upcoming);
                break;
            }
            // Kept in list order; their results are loaded later, after the sign-up.
            for (const auto& road : lists->completed)
                if (road) finishedRaces_.push_back(road);
            if (!upcoming_) {
                Finish("no upcoming race to sign up to");
                return;
            }
            step_("event detail: " + NolviUtils::ToUpper(upcoming_->name));
            EventPages()->OpenDetailEvent(upcoming_, true, nullptr);
            // From here Frame drives the tour, with a fresh deadline for the page to open.
            stage_ = Stage::WaitUpcoming;
            deadline_ = After(kStageSeconds);
        },
        [this, alive] {
            if (!alive.expired()) Finish("the event lists did not load");
        });
}

// Ends the tour once; later calls return at the first line. Dropping alive_ makes outstanding
// replies expire, and done_ runs last, when the tour's own state is settled.
void EventDetailTour::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    alive_.reset();
    if (done_) done_(error);
}

// Loads one finished race per call and calls itself from the reply, so one request runs at a time.
// After the last race it opens the best one found. The deadline is not renewed between races: all
// of them share the time of WaitFinished.
void EventDetailTour::CheckNextFinished() {
    if (nextFinished_ >= finishedRaces_.size()) {
        if (!best_) {
            Finish("no finished race with results");
            return;
        }
        // Until this is set, Frame keeps waiting in WaitFinished.
        finished_ = best_;
        EventPages()->OpenDetailEvent(finished_, true, nullptr);
        return;
    }
    // The index moves on before the request, so the call from the reply takes the next race.
    auto info = Listed(finishedRaces_[nextFinished_++], EventInfo::Status::completed);
    std::weak_ptr<bool> alive = alive_;
    // The captured info keeps the event alive until the reply, which reads the results from it and
    // not from its argument.
    info->GetEventData([this, alive, info](std::shared_ptr<APIDef::FullEventData>) {
        if (alive.expired() || stage_ != Stage::WaitFinished) return;
        // The race with the rider among the most riders; else the one with the most results.
        const auto size = [](const std::shared_ptr<EventInfo>& e) {
            return e && e->fullEventData ? e->fullEventData->results.size() : 0;
        };
        const std::string me = UserUuid();
        const bool placed = PlaceOf(*info, me) > 0;
        const bool bestPlaced = best_ && PlaceOf(*best_, me) > 0;
        // A race with the rider beats a larger one without: 10 results with the rider replace 50
        // without, and 200 without do not win it back. Between equals in this respect more results
        // win, and a tie keeps the earlier race. Races without results are not taken.
        if (size(info) > 0 && (!best_ || (placed && !bestPlaced) ||
                               (placed == bestPlaced && size(info) > size(best_))))
            best_ = info;
        CheckNextFinished();
    });
}

// Advances by at most one stage per call. A condition not yet met simply returns and is tried
// again on the next call, until the deadline ends the tour with a message for that stage.
void EventDetailTour::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        Finish(stage_ == Stage::WaitLists      ? "the event lists did not load"
               : stage_ == Stage::WaitUpcoming ? "the upcoming race's page did not open"
               : stage_ == Stage::WaitSigned   ? "the sign-up did not show"
               : stage_ == Stage::WaitFinished ? "the finished race's results did not show"
                                               : "the event detail stalled");
        return;
    }
    // Changing the stage also renews the deadline, so a slow stage takes no time from the next
    // one.
    const auto next = [this](Stage stage) {
        stage_ = stage;
        deadline_ = After(kStageSeconds);
    };
    Cat6Manager* events = EventPages();
    if (!events) return;
    switch (stage_) {
        case Stage::WaitUpcoming:
            if (!ShowsDetailOf(upcoming_) || !Shown(events->signUpControl)) return;
            holdUntil_ = After(hold_);
            next(Stage::HoldUpcoming);
            return;
        case Stage::HoldUpcoming: {
            if (now < holdUntil_) return;
            auto node = events->signUpControl.lock();
            // A tap that did not go through leaves the stage as it is, so it is repeated on the
            // next frame.
            if (!TapOn(node.get())) return;
            step_("event detail: SIGN UP");
            next(Stage::WaitSigned);
            return;
        }
        case Stage::WaitSigned: {
            // The question may or may not come, so it is handled beside the status test below.
            // confirmed_ keeps a popup that is still closing from being answered twice.
            if (Node* yes = PopupButton("YES"); yes && !confirmed_) {
                if (TapOn(yes)) {
                    confirmed_ = true;
                    step_("event detail: the confirmation answered YES");
                }
                return;
            }
            const auto& status = upcoming_->raceStatusData;
            // Both the loaded status and the visible leave control must agree before the sign-up
            // counts.
            if (!status || !status->signed_up || !Shown(events->leaveControl)) return;
            Text* participants = events->detailParticipants.Get();
            step_("event detail: " + (participants ? participants->text : std::string()));
            facts_ = "signed up to " + NolviUtils::ToUpper(upcoming_->name);
            // The stage must change first: CheckNextFinished may finish the tour at once when
            // there are no finished races, and its replies are ignored outside WaitFinished.
            next(Stage::WaitFinished);
            CheckNextFinished();
            return;
        }
        case Stage::WaitFinished: {
            if (!finished_ || !ShowsDetailOf(finished_)) return;
            auto* results = events->resultsList.Get();
            if (!results || results->RidersList.empty()) return;
            // The results tab is tapped until the page reports section 1; the rows are read after
            // that.
            if (events->detailSection != 1) {
                if (!events->detailEventButtons.empty())
                    if (auto* tab = events->detailEventButtons[1].Get()) TapOn(&tab->GetNode());
                return;
            }
            const int place = PlaceOf(*finished_, UserUuid());
            const std::string count = std::to_string(results->RidersList.size());
            const std::string name = NolviUtils::ToUpper(finished_->name);
            // With place 3 among 40 rows this reads "3rd of 40"; with place 0 it reads "40
            // riders".
            const std::string standing =
                place > 0 ? Ordinal(place) + " of " + count : count + " riders";
            step_("event detail: results of " + name + ": " + standing);
            facts_ += ", results of " + name + ": " + standing;
            holdUntil_ = After(hold_);
            next(Stage::HoldFinished);
            return;
        }
        case Stage::HoldFinished:
            if (now < holdUntil_) return;
            // The tour leaves the rider on the home page before it reports success.
            if (PageManager* pm = PageManager::instance) pm->JumpToPage("2", "0");
            Finish("");
            return;
        // WaitLists is left by the callbacks or by the deadline above, so there is nothing to do
        // per frame.
        case Stage::Idle:
        case Stage::WaitLists:
        case Stage::Done:
            return;
    }
}

// The demo's step after the workout: an upcoming race signed up to, a finished one's results.
void Demo::EventDetailStep() {
    Note("open an upcoming race, sign up to it, then a finished race on its results tab");
    // The success branch reads eventDetail_, so the tour must still be held there when it reports.
    eventDetail_ = std::make_unique<EventDetailTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back(eventDetail_->Facts());
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    eventDetail_->Start();
}

}  // namespace nolvi::walk
