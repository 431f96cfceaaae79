/*
 * Leads through the dashboard: the feed, the online riders, one rider's page, a ride with that
 * rider and its end. Start jumps to the home page, and repeated calls of Frame wait for a page or
 * its data, tap on and change stage_. The rider chosen from the sorted list is remembered by name
 * and found again in the visible rows after the way back. Ending the ride is handed to a RideEnd,
 * whose report returns control to this tour. The flag presenting is shared with
 * DashboardFeedPresented and is cleared when the tour finishes or is destroyed.
 */
#include "walk/HomeFlows.h"

#include <any>

#include "app/PScrollView.h"
#include "app/PageManager.h"
#include "backend/records/AccountRecords.h"
#include "home/ActivitySlotItem.h"
#include "home/Cat2Home.h"
#include "platform/Engine.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "walk/Demo.h"
#include "walk/RideFlows.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// The usual time for one stage; a hold has to be shorter to end before it.
constexpr double kStageSeconds = 15;

// True from the moment the feed is seen until the riders' entry is tapped. It belongs to the file,
// not to one tour, so a tour must not leave it set.
bool presenting = false;

Cat2Home* Home() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->cat2Home.Get() : nullptr;
}

bool AtPage(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key;
}

// Empty until the latest slot has an activity, which Frame takes as the sign that the feed has not
// loaded.
std::string Newest(const Cat2Home& home) {
    const ActivitySlotItem* latest = home.LatestActivitySlotItem.Get();
    return latest && latest->currentActivity ? latest->currentActivity->uuid : "";
}

// Counts the entries in the list's data, not the rows on screen.
std::size_t Rows(const Cat2Home& home) {
    const PScrollView* list = home.onlineRiderScrollView.Get();
    return list ? list->Data().size() : 0;
}

// Paths are relative to the app's top node, so popups and pages are found the same way.
Node* Find(const std::string& path) {
    return Engine::Get().Root().Find("MobileAPP/" + path);
}

Node* PopupButton(const std::string& label) {
    Node* button = Find("CustomPopup/Buttons/" + label);
    // A hidden popup keeps its nodes, so the button must be active to count.
    return button && button->ActiveInHierarchy() ? button : nullptr;
}

}  // namespace

bool DashboardFeedPresented() {
    // The page is tested too, because the flag alone stays true if the app leaves the home page
    // during the hold.
    return presenting && PageKey() == "2-0";
}

DashboardTour::DashboardTour(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

// A tour dropped during the feed's hold does not reach Finish, so the flag is cleared here as
// well.
DashboardTour::~DashboardTour() {
    presenting = false;
}

void DashboardTour::Start() {
    if (!Home()) {
        Finish("no dashboard");
        return;
    }
    stage_ = Stage::WaitFeed;
    deadline_ = After(kStageSeconds);
    if (PageManager* pm = PageManager::instance) pm->JumpToPage("2", "0");
}

// Reports once and clears the flag before the callback, so the next step does not find the feed
// still marked as presented.
void DashboardTour::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    presenting = false;
    if (done_) done_(error);
}

void DashboardTour::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    // The ride's end runs until its report; it is kept (its report runs inside its frame).
    if (rideEnd_ && stage_ == Stage::Ending) {
        // The tour's own deadline is not checked during this stage; it is left when the RideEnd
        // reports.
        rideEnd_->Frame();
        return;
    }
    Cat2Home* home = Home();
    if (!home) {
        Finish("no dashboard");
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        Finish(stage_ == Stage::WaitFeed      ? "the dashboard's feed did not load"
               : stage_ == Stage::WaitRiders  ? "the online riders did not load"
               : stage_ == Stage::WaitRider   ? "the rider's page did not show"
               : stage_ == Stage::WaitConfirm ? "the ride-with question did not come"
               : stage_ == Stage::WaitRiding  ? "the ride with the rider did not start"
               : stage_ == Stage::WaitHome    ? "the dashboard did not come back"
                                              : "the dashboard tour stalled");
        return;
    }
    // Renews the deadline with the stage. The time can be set for a stage that needs longer than
    // the usual 15 seconds.
    const auto next = [this](Stage stage, double seconds = kStageSeconds) {
        stage_ = stage;
        deadline_ = After(seconds);
    };
    switch (stage_) {
        case Stage::WaitFeed:
            // Being on the page is not enough: the feed's newest activity must be there before it
            // is presented.
            if (!AtPage("2-0") || Newest(*home).empty()) return;
            presenting = true;
            step_("dashboard: the banner and the community feed");
            holdUntil_ = After(hold_);
            next(Stage::HoldFeed);
            return;
        case Stage::HoldFeed:
            if (now < holdUntil_) return;
            if (!TapOn(Find("Pages/2-0/RidersEntry"))) return;
            // Cleared after the tap has gone through; until then the feed is still on show and the
            // tap is repeated.
            presenting = false;
            next(Stage::WaitRiders);
            return;
        case Stage::WaitRiders:
            // Waits for rows first, so the forward tap pages through a filled list.
            if (!AtPage("2-1") || Rows(*home) == 0) return;
            if (!TapOn(Find("Pages/2-1/Paging/Forward"))) return;
            online_ = home->ridersCountLabel ? home->ridersCountLabel->text : "";
            step_("online riders: " + online_ + ", page 2");
            holdUntil_ = After(hold_);
            next(Stage::HoldRiders);
            return;
        case Stage::HoldRiders:
            if (now < holdUntil_) return;
            if (!TapOn(Find("Pages/2-1/Sort/Distance"))) return;
            step_("online riders: sorted by distance");
            holdUntil_ = After(hold_);
            next(Stage::HoldSorted);
            return;
        case Stage::HoldSorted: {
            if (now < holdUntil_) return;
            // The first rider who can be joined: a whole section on a running road.
            for (const auto& row : home->onlineRiderScrollView->Data()) {
                const auto it = row.data.find("user");
                // The pointer form of any_cast gives null for an entry of another type instead of
                // throwing, so such a row is skipped.
                const auto* user =
                    it == row.data.end()
                        ? nullptr
                        : std::any_cast<std::shared_ptr<APIDef::UserActive>>(&it->second);
                // The section must consist of digits alone: "12" is accepted, while an empty one,
                // "3.5" or "-1" is passed over.
                if (!user || !*user || (*user)->section.empty() ||
                    (*user)->section.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                // The name is needed later, to find the rider's row and to word the messages.
                riderName_ = (*user)->name;
                riderUuid_ = (*user)->uuid;
                home->ShowRiderPage((*user)->uuid, (*user)->name, (*user)->country, *user);
                next(Stage::WaitRider);
                return;
            }
            Finish("no rider to ride with");
            return;
        }
        case Stage::WaitRider:
            // The label stays empty until the rider's data is in, so its text marks the page as
            // ready.
            if (!AtPage("2-2") || !home->riderInfoActivitiesLabel ||
                home->riderInfoActivitiesLabel->text.empty())
                return;
            step_("rider: " + riderName_ + ", " + home->riderInfoActivitiesLabel->text + " rides");
            holdUntil_ = After(hold_);
            next(Stage::HoldRider);
            return;
        case Stage::HoldRider:
            if (now < holdUntil_) return;
            if (PageManager* pm = PageManager::instance) pm->GoBack();
            next(Stage::WaitBack);
            return;
        case Stage::WaitBack: {
            if (!AtPage("2-1")) return;
            Node* content = Find("Pages/2-1/Riders/Content");
            if (!content) return;
            // Searches the active rows for the displayed name; inactive ones may carry old text.
            // Without a match the search is repeated on the next frame, until the deadline.
            for (const auto& c : content->Children()) {
                Node* name = c->ActiveInHierarchy() ? c->Find("Name") : nullptr;
                Text* t = name ? name->GetComponent<Text>() : nullptr;
                if (!t || t->text != riderName_) continue;
                if (!TapOn(c.get())) return;
                next(Stage::WaitConfirm);
                return;
            }
            return;
        }
        case Stage::WaitConfirm: {
            Node* yes = PopupButton("Yes");
            // The question may take a few frames to appear, so a missing button just means
            // waiting.
            if (!yes || !TapOn(yes)) return;
            step_("online riders: Ride with " + riderName_ + ", Yes");
            // Starting the ride gets 25 seconds instead of 15.
            next(Stage::WaitRiding, 25);
            return;
        }
        case Stage::WaitRiding: {
            // Home came back non-null earlier in this call, so the instance exists here.
            const CatXRiding* riding = PageManager::instance->CatXRiding.Get();
            if (!AtPage("10-0") || !riding || !riding->ridingModeEnabled ||
                !riding->IsCurrentlyRiding())
                return;
            step_("ride with " + riderName_ + ": riding on the Screen App");
            // Keeps the label's text up to the first space: "48 riders" gives "48", and a text
            // without a space is kept whole.
            facts_ = "dashboard: " + online_.substr(0, online_.find(' ')) + " online, rode with " +
                     riderName_;
            holdUntil_ = After(hold_);
            next(Stage::HoldRiding);
            return;
        }
        case Stage::HoldRiding:
            if (now < holdUntil_) return;
            // Set before the RideEnd starts, so that a stage set by its report is not overwritten
            // afterwards.
            stage_ = Stage::Ending;
            rideEnd_ = std::make_unique<RideEnd>(
                [this](const std::string& error) {
                    if (!error.empty()) {
                        Finish(error);
                        return;
                    }
                    if (PageManager* pm = PageManager::instance) pm->JumpToPage("2", "0");
                    // Stage and deadline are set directly, because the helper above is local to
                    // one call of Frame. The old deadline may have passed while the ride was
                    // ending, so it has to be renewed.
                    stage_ = Stage::WaitHome;
                    deadline_ = After(kStageSeconds);
                },
                step_, true, hold_);
            rideEnd_->Start();
            return;
        case Stage::WaitHome:
            if (!AtPage("2-0")) return;
            // Success is reported once the home page is back, so the following step starts from
            // there.
            Finish("");
            return;
        case Stage::Idle:
        case Stage::Ending:
        case Stage::Done:
            return;
    }
}

// The demo's step after the quick ride: the dashboard, its riders and a ride with one of them.
void Demo::DashboardStep() {
    Note(
        "the dashboard's banner and feed, the online riders paged and sorted, a rider's page, "
        "\"Ride with\" ridden on the Screen App and ended");
    // The success branch reads the facts through dashboard_, which therefore must still hold this
    // tour.
    dashboard_ = std::make_unique<DashboardTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back(dashboard_->Facts());
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    dashboard_->Start();
}

void Walk::DashboardThen(std::function<void()> then) {
    Step("dashboard: the feed, the online riders and a ride with one of them");
    // The hold of 0 lets the walk pass without pauses. A failure ends the walk with 1, and then
    // runs only after a success.
    dashboard_ = std::make_unique<DashboardTour>(
        [this, then = std::move(then)](const std::string& error) {
            if (!error.empty()) {
                Step("dashboard failed: " + error);
                End(1);
                return;
            }
            Step(dashboard_->Facts());
            then();
        },
        [](const std::string& text) { Step(text); }, 0);
    dashboard_->Start();
}

}  // namespace nolvi::walk
