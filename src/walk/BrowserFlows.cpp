/*
 * Takes the dashboard's activity browser through its roads, events and workouts tabs by tapping
 * them as a user would, counting the rows of each. Start jumps to the home page and sets one
 * deadline; after that Frame has to be called repeatedly, and each call moves the tour on by at
 * most one stage. The tour ends in Finish, which hands the callback an empty string on success or
 * an error text. Demo and Walk each hold a tour in browser_ and continue with their own next step
 * from that callback.
 */
#include "walk/BrowserFlows.h"

#include <memory>
#include <string>

#include "app/PageManager.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "platform/ui/ScrollRect.h"
#include "roads_events/ActivityScroll.h"
#include "walk/Demo.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// The whole tour is given this long before it counts as failed.
constexpr double kStepSeconds = 20;
// A further page that has not come by then is taken as none.
constexpr double kMoreSeconds = 5;

// Looked up afresh on every use rather than kept, and null as soon as one link of the chain is
// missing.
ActivityBrowser* Browser() {
    PageManager* pm = PageManager::instance;
    Cat2Home* home = pm ? pm->cat2Home.Get() : nullptr;
    return home ? home->browser.Get() : nullptr;
}

// The three tabs fill the same list, so a count means something only once the wanted view is
// current and its data has arrived. A missing list counts as 0.
std::size_t RowCount(const ActivityBrowser& browser) {
    const auto* list = browser.eventsScroll.Get();
    return list ? list->parameters.eventsList.size() : 0;
}

// The page key alone is not enough: a switch may still be running or the wait screen may cover the
// tabs.
bool SettledHome() {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == "2-0" && !Shown(pm->waitScreen);
}

}  // namespace

BrowserTour::BrowserTour(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

void BrowserTour::Start() {
    PageManager* pm = PageManager::instance;
    if (!pm || !Browser()) {
        // The callback runs inside Start here, before any Frame call.
        Finish("no activity browser");
        return;
    }
    pm->JumpToPage("2", "0");
    // No later stage renews this. With the default hold of 1.5 the three holds use 4.5 of the 20
    // seconds, and waiting for a further page can use 5 more.
    deadline_ = After(kStepSeconds);
    stage_ = Stage::WaitRoads;
}

std::string BrowserTour::Facts() const {
    // events_ is the total and not the last page's share: 20 rows that grow to 40 read as "40
    // events over 2 pages".
    return std::to_string(roads_) + " roads, " + std::to_string(events_) + " events over " +
           std::to_string(pages_) + (pages_ == 1 ? " page, " : " pages, ") +
           std::to_string(workouts_) + " workouts";
}

void BrowserTour::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    // The stage changes before the callback runs, so a call back into Finish or Frame from there
    // does nothing and the result is reported once.
    stage_ = Stage::Done;
    if (done_) done_(error);
}

void BrowserTour::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    // Tested before the browser is looked up, so a browser that has vanished also ends in a
    // timeout instead of an endless wait.
    if (now > deadline_) {
        Finish(stage_ == Stage::WaitRoads      ? "the roads tab did not fill"
               : stage_ == Stage::WaitEvents   ? "the events tab did not fill"
               : stage_ == Stage::WaitWorkouts ? "the workouts tab did not fill"
                                               : "the step did not end");
        return;
    }
    ActivityBrowser* browser = Browser();
    PageManager* pm = PageManager::instance;
    if (!browser || !pm) return;
    // Returns whether the tap was accepted. On false the stages below stay where they are and try
    // again on the next frame.
    const auto tap = [&](const char* tab) {
        return TapOn(pm->GetNode().Find(std::string("Pages/2-0/Browser/Tabs/") + tab));
    };
    switch (stage_) {
        case Stage::WaitRoads:
            if (!SettledHome() || browser->currentView != 0 || !browser->cachedRoads) return;
            roads_ = RowCount(*browser);
            if (step_) step_("browser: the roads tab, " + std::to_string(roads_) + " roads");
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldRoads;
            return;
        case Stage::HoldRoads:
            // The hold is tested first, so nothing is tapped before it has run out.
            if (now < holdUntil_ || !tap("EventsTab")) return;
            stage_ = Stage::WaitEvents;
            return;
        case Stage::WaitEvents:
            if (browser->currentView != 1 || !browser->cachedEvents || !browser->canUpdateEvent)
                return;
            // firstPage_ keeps this count as the mark that WaitMore compares against, while
            // events_ may still grow.
            firstPage_ = events_ = RowCount(*browser);
            pages_ = 1;
            if (step_) step_("browser: the events tab, " + std::to_string(events_) + " events");
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldEvents;
            return;
        case Stage::HoldEvents: {
            if (now < holdUntil_) return;
            Node* list = pm->GetNode().Find("Pages/2-0/Browser/List");
            ScrollRect* scroll = list ? list->GetComponentInChildren<ScrollRect>() : nullptr;
            // A normalized position of 0 is the bottom of the list, which is what should bring the
            // next page.
            if (scroll) scroll->SetVerticalNormalizedPosition(0);
            // Without a scroll view no further page can be asked for, so the wait is zero and
            // WaitMore moves on at its next frame.
            moreBy_ = After(scroll ? kMoreSeconds : 0);
            stage_ = Stage::WaitMore;
            return;
        }
        case Stage::WaitMore:
            // Growth is tested before the time limit, so a page that arrives just as the wait runs
            // out still counts. Having no further page is a normal outcome, not an error.
            if (RowCount(*browser) > firstPage_) {
                events_ = RowCount(*browser);
                pages_ = 2;
                if (step_)
                    step_("browser: scrolled to the bottom, the next page: " +
                          std::to_string(events_) + " events");
            } else if (now < moreBy_) {
                return;
            } else if (step_) {
                step_("browser: scrolled to the bottom, no further page");
            }
            if (!tap("WorkoutsTab")) return;
            stage_ = Stage::WaitWorkouts;
            return;
        case Stage::WaitWorkouts:
            // Until the view has changed, the list may still hold the events, and their number
            // would be taken for the workouts.
            if (browser->currentView != 2 || !browser->allWorkouts) return;
            workouts_ = RowCount(*browser);
            if (step_)
                step_("browser: the workouts tab, " + std::to_string(workouts_) + " workouts");
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldWorkouts;
            return;
        case Stage::HoldWorkouts:
            // The empty text tells the callback that the tour succeeded.
            if (now >= holdUntil_) Finish("");
            return;
        default:
            return;
    }
}

void Demo::BrowserStep() {
    Note("look through the dashboard's browser: the events tab, its next page, the workouts tab");
    // browser_ is assigned before Start is called because the callback reads its result through
    // browser_.
    browser_ = std::make_unique<BrowserTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back("browser: " + browser_->Facts());
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    browser_->Start();
}

// The walk's look through the dashboard's browser after the workout.
void Walk::BrowserThen(std::function<void()> then) {
    Step("activity browser: the roads, the events and their next page, the workouts");
    // The callback keeps its own copy of then, which runs only on success; an error ends the walk
    // with code 1. The hold of 0 at the end lets the walk pass through without pauses.
    browser_ = std::make_unique<BrowserTour>(
        [this, then](const std::string& error) {
            if (!error.empty()) {
                Step("activity browser failed: " + error);
                End(1);
                return;
            }
            Step("activity browser: " + browser_->Facts());
            then();
        },
        [](const std::string& text) { Step(text); }, 0);
    browser_->Start();
}

}  // namespace nolvi::walk
