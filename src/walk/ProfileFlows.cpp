/*
 * Plays a rider's visit to the profile through the app's real pages, as a state machine polled
 * once per frame. Start jumps to the home page, and Frame then checks what the screen or the
 * account shows, taps the next control and moves to the next stage. Hold stages only let time pass
 * so that a page can be seen. Both ends, good or bad, go through Finish, which hands the error
 * text to the caller, empty on success. The walk and the demo each wrap the same visit with their
 * own reporting and pace.
 */
#include "walk/ProfileFlows.h"

#include <memory>
#include <string>

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/Pickers.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "walk/Demo.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// The whole visit is given this long before it counts as failed.
constexpr double kStepSeconds = 20;

// True once the page is the current one, the switch between screens is over and the wait screen is
// gone. A matching key alone is not enough to go on with the next tap.
bool SettledOn(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key && !Shown(pm->waitScreen);
}

// The account's record as it stands now, or null without a login. It is borrowed from the login
// manager, so Frame fetches it anew each time and does not store it.
const LoginManager::UserInfo* User() {
    const auto* login = LoginManager::instance;
    return login ? login->loggedInUserInfo.get() : nullptr;
}

}  // namespace

ProfileVisit::ProfileVisit(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

// May report failure before it returns, so the owner has to store the visit before calling this,
// as both callers below do.
void ProfileVisit::Start() {
    PageManager* pm = PageManager::instance;
    if (!pm || !pm->cat3Manager.Get() || !pm->sidePanel.Get()) {
        Finish("no account pages");
        return;
    }
    // A ride's summary leads home; the menu button is tapped from there.
    pm->JumpToPage("2", "0");
    // Set once and not renewed by later stages, so the taps, the wait for the totals and all three
    // holds share these 20 seconds.
    deadline_ = After(kStepSeconds);
    stage_ = Stage::WaitHome;
}

// The stage changes before the callback runs, so a second call reports nothing.
void ProfileVisit::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

// Handles at most one stage per call. A condition that is not met, or a tap that fails, returns
// with the stage unchanged, and the next frame tries again until the deadline.
void ProfileVisit::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        Finish(stage_ == Stage::WaitHome      ? "the home page did not come"
               : stage_ == Stage::WaitPanel   ? "the side panel did not open"
               : stage_ == Stage::WaitProfile ? "the side panel's header did not open the profile"
               : stage_ == Stage::WaitWeight  ? "the picked weight was not saved"
               : stage_ == Stage::WaitDetails ? "the details form did not open"
               : stage_ == Stage::WaitSaved   ? "the details were not saved"
                                              : "the step did not end");
        return;
    }
    PageManager* pm = PageManager::instance;
    Cat3Manager* account = pm ? pm->cat3Manager.Get() : nullptr;
    SidePanel* panel = pm ? pm->sidePanel.Get() : nullptr;
    const LoginManager::UserInfo* user = User();
    // The deadline is checked above this, so a manager or login that stays absent ends in a
    // timeout and not in an endless wait.
    if (!pm || !account || !panel || !user) return;
    const auto tap = [&](const std::string& path) { return TapOn(pm->GetNode().Find(path)); };
    switch (stage_) {
        case Stage::WaitHome:
            if (!SettledOn("2-0") || Shown(panel->BlockingImg)) return;
            if (!TapOn(panel->menuButton.lock().get())) return;
            stage_ = Stage::WaitPanel;
            return;
        case Stage::WaitPanel:
            if (!panel->isOpen || Shown(panel->BlockingImg)) return;
            if (!TapOn(panel->GetNode().Find("Panel/Header"))) return;
            if (step_) step_("profile: opened from the side panel's header");
            stage_ = Stage::WaitProfile;
            return;
        case Stage::WaitProfile: {
            const Text* rides = account->page0_totalRideLabel.Get();
            if (!SettledOn("3-0") || panel->isOpen || Shown(panel->BlockingImg) || !rides) return;
            // The totals come a moment later, when the server counts them.
            if (totalsBy_ == std::chrono::steady_clock::time_point{}) totalsBy_ = After(3);
            // A dash means no total yet. After three seconds the visit goes on with the dash in
            // its report, as a late count is no failure.
            if (rides->text == "-" && now < totalsBy_) return;
            if (step_)
                step_("profile: " + account->rider_id->text + ", " +
                      account->page0_weightLabel->text + ", rides " + rides->text);
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldProfile;
            return;
        }
        case Stage::HoldProfile: {
            if (now < holdUntil_) return;
            auto pickers = account->GetEngine().GetPlatform().pickers;
            if (!pickers) {
                Finish("no pickers");
                return;
            }
            // The answer is queued ahead of the tap so that it is there when the picker opens. 74
            // - 30 gives index 44, and the next stage passes only when the account's weight reads
            // 74.
            pickers->QueueAnswer({.index = kPickedKilos - 30});
            if (!tap("Pages/3-0/Weight/WeightButton")) return;
            stage_ = Stage::WaitWeight;
            return;
        }
        case Stage::WaitWeight:
            // Looks at the account's record and not at the label. The cast drops the fraction, so
            // 74.4 also counts as 74.
            if (static_cast<int>(user->userWeight) != kPickedKilos) return;
            if (step_) step_("profile: picked " + account->page0_weightLabel->text + ", saved");
            if (!tap("Pages/3-0/DetailsButton")) return;
            stage_ = Stage::WaitDetails;
            return;
        case Stage::WaitDetails:
            if (!SettledOn("3-1")) return;
            if (step_)
                step_("details: " + account->detail_email->GetText() + ", " +
                      account->detail_countryTxt->text + ", born " + account->detail_bdayTxt->text);
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldDetails;
            return;
        case Stage::HoldDetails:
            if (now < holdUntil_) return;
            if (!tap("Pages/3-1/SaveButton")) return;
            if (step_) step_("details: pressed SAVE");
            stage_ = Stage::WaitSaved;
            return;
        case Stage::WaitSaved:
            // A refused save stays on the form with its field errors.
            if (!SettledOn("3-0")) return;
            if (step_) step_("details: saved, back on the profile");
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldSaved;
            return;
        case Stage::HoldSaved:
            if (now >= holdUntil_) Finish("");
            return;
        default:
            return;
    }
}

// The walk's visit of the profile after the workout.
void Walk::ProfileThen(std::function<void()> then) {
    Step("profile: from the side panel's header, a weight picked, the details saved");
    // A hold of 0 lets each hold stage pass on the next frame. A failure ends the walk with code
    // 1, and `then` runs only after a visit without error.
    profile_ = std::make_unique<ProfileVisit>(
        [this, then](const std::string& error) {
            if (!error.empty()) {
                Step("profile failed: " + error);
                End(1);
                return;
            }
            then();
        },
        [](const std::string& text) { Step(text); }, 0);
    profile_->Start();
}

// Uses the demo's own hold time, so the pages stay long enough to be watched. Success adds a fact
// and moves on to the next step, an error fails the demo.
void Demo::ProfileStep() {
    Note("open the profile from the side panel's header, pick a weight and save the details");
    profile_ = std::make_unique<ProfileVisit>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back("picked " + std::to_string(ProfileVisit::kPickedKilos) +
                             " kg on the profile and saved its details");
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    profile_->Start();
}

}  // namespace nolvi::walk
