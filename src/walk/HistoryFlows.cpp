/*
 * Walks through the ride history by watching labels, rows and page keys and tapping the controls a
 * rider would use. Start opens the history, and repeated calls of Frame take it from the first
 * page to the second, through the e-mail and the summary, and back. What is read on the second
 * page is kept in label_ and road_ for the closing facts, and firstRide_ tells the two pages
 * apart. Each change of stage renews the deadline, and Finish reports once.
 */
#include "walk/HistoryFlows.h"

#include <memory>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "backend/ActivitiesScroll.h"
#include "backend/Cat3Manager.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Button.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "walk/Demo.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// Granted anew to each stage. A hold must stay below it, since the deadline is tested before the
// hold.
constexpr double kStageSeconds = 15;

Cat3Manager* AccountPages() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->cat3Manager.Get() : nullptr;
}

OptimizedScrollViews::Activities::ActivitiesScroll* History() {
    Cat3Manager* account = AccountPages();
    return account ? account->activityScroll.Get() : nullptr;
}

// The key may already name the new page while the switch is running, so both are tested.
bool SettledOn(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key;
}

// The pager's text, such as "2/7". It is empty while the label is missing, which fails the prefix
// tests in Frame.
std::string PageLabel() {
    Cat3Manager* account = AccountPages();
    Text* label = account ? account->rideHistoryPageLagel.Get() : nullptr;
    return label ? label->text : "";
}

// The first row's ride id, "" while the list is empty.
std::string FirstRide() {
    auto* history = History();
    const auto ride = history ? history->RideAt(0) : nullptr;
    return ride ? ride->id : "";
}

// Finds a part inside the row that now stands for entry 0. It is looked up on each use and not
// kept, because a recycling list reuses its rows for other entries. Null when any link of the
// chain is missing.
Node* FirstRowPart(const char* path) {
    auto* history = History();
    RecyclingList* list = history ? history->list.Get() : nullptr;
    Node* row = list ? list->RowFor(0) : nullptr;
    return row ? row->Find(path) : nullptr;
}

}  // namespace

// The step callback is called untested and must be callable, while done may be empty.
RideHistoryTour::RideHistoryTour(Done done, std::function<void(const std::string&)> step,
                                 double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

void RideHistoryTour::Start() {
    Cat3Manager* account = AccountPages();
    if (!account) {
        Finish("no account pages");
        return;
    }
    // The profile page's control opens it; until that page is built the walk opens it alike.
    account->OnRideHistoryClick(true);
    deadline_ = After(kStageSeconds);
    // Frame does nothing while the stage is Idle, so this is what sets the tour going.
    stage_ = Stage::WaitFirst;
}

// Marks the tour as done before calling back, so a repeated call reports nothing.
void RideHistoryTour::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

// Checks the deadline first, then handles the current stage. Anything not ready returns and is
// looked at again on the next call.
void RideHistoryTour::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        Finish(stage_ == Stage::WaitFirst     ? "the ride history did not show its first page"
               : stage_ == Stage::WaitSecond  ? "the ride history did not page forward"
               : stage_ == Stage::WaitSent    ? "the ride was not sent to the e-mail"
               : stage_ == Stage::WaitSummary ? "the ride's summary did not open"
               : stage_ == Stage::WaitBack    ? "closing the summary did not return to the history"
                                              : "the ride history stalled");
        return;
    }
    const auto next = [this](Stage stage) {
        stage_ = stage;
        deadline_ = After(kStageSeconds);
    };
    switch (stage_) {
        case Stage::WaitFirst: {
            const std::string label = PageLabel();
            // The search at position 0 accepts "1/7" but not "11/20". "1/0" is an empty history:
            // it is not accepted, so the tour ends with this stage's deadline message.
            if (!SettledOn("3-3") || label.rfind("1/", 0) != 0 || label == "1/0" ||
                FirstRide().empty())
                return;
            // Remembered so that the second page can be recognised by a different first ride.
            firstRide_ = FirstRide();
            step_("ride history: page " + label);
            holdUntil_ = After(hold_);
            next(Stage::HoldFirst);
            return;
        }
        case Stage::HoldFirst: {
            if (now < holdUntil_) return;
            Cat3Manager* account = AccountPages();
            if (!account || account->historyNavBTN.size() < 2) return;
            Button* forward = account->historyNavBTN[1].Get();
            // The second navigation button leads forward. While it is not interactable the tour
            // waits, and after the deadline it ends as stalled.
            if (!forward || !forward->interactable || !TapOn(&forward->GetNode())) return;
            next(Stage::WaitSecond);
            return;
        }
        case Stage::WaitSecond: {
            const std::string label = PageLabel();
            // The label and the rows need not change together, so the new page counts once the
            // label starts with "2/" and the first ride differs from the remembered one.
            if (label.rfind("2/", 0) != 0 || FirstRide().empty() || FirstRide() == firstRide_)
                return;
            label_ = label;
            auto* history = History();
            const auto ride = history ? history->RideAt(0) : nullptr;
            // A ride without road data still gets a readable name for the later messages.
            road_ = ride && ride->road ? ride->road->label : "a road";
            Node* send = FirstRowPart("mask/SendToEmailBtn");
            // When the send button is hidden, the mark for a sent ride is tapped in its place, so
            // a ride already sent does not stop the tour.
            if (!send || !send->ActiveInHierarchy()) send = FirstRowPart("mask/SentToEmail");
            if (!TapOn(send)) return;
            step_("ride history: page " + label + ", ride " + FirstRide() + " sent to the e-mail");
            next(Stage::WaitSent);
            return;
        }
        case Stage::WaitSent: {
            Node* sent = FirstRowPart("mask/SentToEmail");
            // The visible mark in the row is the proof that the ride was sent; the tap alone is
            // not.
            if (!sent || !sent->ActiveInHierarchy()) return;
            step_("ride history: e-mail sent");
            Node* details = FirstRowPart("mask/GetDetailsBtn");
            if (!TapOn(details)) return;
            next(Stage::WaitSummary);
            return;
        }
        case Stage::WaitSummary:
            // The summary is a page of its own, outside the history, so its key is awaited before
            // the hold begins.
            if (!SettledOn("10-1")) return;
            step_("ride history: summary of " + road_);
            holdUntil_ = After(hold_);
            next(Stage::HoldSummary);
            return;
        case Stage::HoldSummary: {
            if (now < holdUntil_) return;
            PageManager* pm = PageManager::instance;
            MAPage* page = pm ? pm->GetPage("10", "1") : nullptr;
            // The close button is searched for under the summary page's own node, so one on
            // another page is not hit.
            Node* close = page ? page->GetNode().Find("CloseBar/CloseButton") : nullptr;
            if (!TapOn(close)) return;
            next(Stage::WaitBack);
            return;
        }
        case Stage::WaitBack:
            if (!SettledOn("3-3")) return;
            step_("ride history: back from the summary");
            // Uses the label and road saved on the second page, not what the history shows after
            // the return.
            facts_ = "ride history " + label_ + ", a ride sent by e-mail, its summary of " + road_;
            Finish("");
            return;
        case Stage::Idle:
        case Stage::Done:
            return;
    }
}

// The demo's step after the workout.
void Demo::RideHistoryStep() {
    Note("open the ride history, page forward, send a ride to the e-mail, open its summary");
    // The tour must still be held in history_ when it reports, because the success branch reads
    // its facts.
    history_ = std::make_unique<RideHistoryTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back(history_->Facts());
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    // Only begins the tour; the rest happens in later calls of its Frame.
    history_->Start();
}

}  // namespace nolvi::walk
