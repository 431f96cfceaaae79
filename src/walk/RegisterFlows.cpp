/*
 * Walks the app through a registration by finding nodes, tapping and typing on them, then watching
 * what the pages show. Start jumps to the profile page and sets a deadline; after that Frame has
 * to be called again and again, and each call moves on by at most one stage. Wait stages poll for
 * a page state, hold stages let time pass, and both end in failure once the current deadline is
 * over. Every outcome goes through Finish, where an empty text means success. Walk and Demo build
 * the same flow and differ in the hold time and in how they take the result.
 */
#include "walk/RegisterFlows.h"

#include <string>
#include <utility>

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "walk/Demo.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// Each stage is given this long before the step counts as failed.
constexpr double kStageSeconds = 15;
// Relative to the PageManager's node. Tap appends the control to it, so "Terms/Toggle" reaches a
// nested node.
constexpr const char* kFormPath = "Pages/3-4/Scroll/Content/";

// Null while there is no PageManager or its reference is empty, so callers have to check the
// result.
Cat3Manager* AccountPages() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->cat3Manager.Get() : nullptr;
}

// The key has to match and the screen switch has to be over, so the flow does not act in the
// middle of a transition.
bool SettledOn(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key;
}

// Depth first, the node itself before its children, and the first match wins. A node with the
// right name that is not active is passed over, but the search still goes on below it. Null when
// nothing matches.
Node* FindNamed(Node& node, const std::string& name) {
    if (node.Name() == name && node.ActiveInHierarchy()) return &node;
    for (const auto& child : node.Children())
        if (Node* found = FindNamed(*child, name)) return found;
    return nullptr;
}

// Keeps the flow from judging field errors or the home page while the wait screen is still up.
bool Waiting() {
    const PageManager* pm = PageManager::instance;
    return pm && Shown(pm->waitScreen);
}

// Joins the labels that have text: "A" and "B" give "A; B". Only the text counts, not whether the
// label is visible. An empty result means no error, also when there are no account pages.
std::string Errors() {
    std::string text;
    if (const Cat3Manager* account = AccountPages())
        for (const auto& label : account->errorLabels)
            if (const Text* t = label.Get(); t && !t->text.empty())
                text += (text.empty() ? "" : "; ") + t->text;
    return text;
}

}  // namespace

// The page is checked too because Errors reads the labels whatever page is open.
bool RegistrationErrorsShown() {
    return PageKey() == "3-4" && !Errors().empty();
}

RegistrationFlow::RegistrationFlow(std::string takenEmail, Done done,
                                   std::function<void(const std::string&)> step, double hold)
    : takenEmail_(std::move(takenEmail)),
      done_(std::move(done)),
      step_(std::move(step)),
      hold_(hold) {}

// The step callback may be empty; the flow then runs without reporting its steps.
void RegistrationFlow::Note(const std::string& text) const {
    if (step_) step_(text);
}

void RegistrationFlow::Start() {
    PageManager* pm = PageManager::instance;
    LoginManager* login = LoginManager::instance;
    if (!pm || !login || !AccountPages()) {
        Finish("no account pages");
        return;
    }
    // One address per run, so a simulator that lives on keeps taking new riders.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Made from the seconds since the epoch and kept in a member, because the second sending types
    // it and WaitHome compares it with the rider who got logged in.
    email_ = "zoe.lind." +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count()) +
             "@nolvi.test";
    // The developer test panel of the step before, if still up, goes first.
    if (auto view = login->mainView.lock(); view && view->ActiveInHierarchy()) {
        view->SetActive(false);
        login->ToRealAppClick();
    }
    // The jump is only asked for here; WaitProfile checks that the page is there before it taps
    // anything.
    pm->JumpToPage("3", "0");
    deadline_ = After(kStageSeconds);
    stage_ = Stage::WaitProfile;
}

// The stage changes before the callback runs, so a second call, even one made from inside the
// callback, reports nothing.
void RegistrationFlow::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

// False when the control or the scroll view is not found, or when the tap itself does not take.
bool RegistrationFlow::Tap(const char* control) {
    PageManager* pm = PageManager::instance;
    Node* node = pm ? pm->GetNode().Find(std::string(kFormPath) + control) : nullptr;
    Node* view = pm ? pm->GetNode().Find("Pages/3-4/Scroll") : nullptr;
    ScrollRect* scroll = view ? view->GetComponent<ScrollRect>() : nullptr;
    if (!node || !scroll) return false;
    // Swiped until the control is in view, as a rider scrolls the form.
    const Rect shown = scroll->ViewRect();
    // Position 1 is the top of the form and 0 the bottom. The rectangle is read again after each
    // step of 0.05 because scrolling moves the control, and the loop stops once it lies wholly
    // inside the view. If no position fits, the tap is tried from the last one.
    for (float p = 1; p >= 0; p -= 0.05f) {
        scroll->SetVerticalNormalizedPosition(p);
        const Rect r = node->WorldRect();
        if (r.y >= shown.y && r.y + r.h <= shown.y + shown.h) break;
    }
    return TapOn(node);
}

// The text goes to the engine's input and not to a field, so the tap has to come first to pick the
// field. True means the text was sent, not that the form accepted it.
bool RegistrationFlow::Type(const char* field, const std::string& text) {
    if (!Tap(field)) return false;
    auto& input = Engine::Get().GetInput();
    input.TypeText(text);
    input.Submit();
    return true;
}

void RegistrationFlow::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    // Checked before the managers below, so a manager that stays null also ends in a timeout
    // instead of waiting forever. A hold stage that runs out gets the general last text.
    if (now > deadline_) {
        Finish(stage_ == Stage::WaitProfile     ? "the profile page did not open"
               : stage_ == Stage::WaitConfirm   ? "no logout confirmation"
               : stage_ == Stage::WaitLoginForm ? "the login page did not come back"
               : stage_ == Stage::WaitForm      ? "the registration page did not open"
               : stage_ == Stage::WaitErrors    ? "no field errors from the server"
               : stage_ == Stage::WaitHome
                   ? "the new rider did not reach the home page (" + Errors() + ")"
                   : "the step did not end");
        return;
    }
    PageManager* pm = PageManager::instance;
    Cat3Manager* account = AccountPages();
    LoginManager* login = LoginManager::instance;
    if (!pm || !account || !login) return;
    switch (stage_) {
        case Stage::WaitProfile: {
            if (!OnPage("3-0", reopened_, step_)) return;
            Node* page = pm->GetNode().Find("Pages/3-0");
            Node* logout = page ? FindNamed(*page, "LogOutButton") : nullptr;
            // A tap that does not take leaves the stage as it is, and the next frame tries again
            // until the deadline.
            if (!TapOn(logout)) return;
            Note("registration: log out from the profile page");
            deadline_ = After(kStageSeconds);
            stage_ = Stage::WaitConfirm;
            return;
        }
        case Stage::WaitConfirm: {
            if (!pm->currentPopupName) return;
            if (!TapOn(pm->GetNode().Find("CustomPopup/Buttons/Yes"))) return;
            deadline_ = After(kStageSeconds);
            stage_ = Stage::WaitLoginForm;
            return;
        }
        case Stage::WaitLoginForm: {
            auto prompt = account->loginPrompt.lock();
            // The page alone does not prove the logout: the prompt has to be active and, below,
            // the login flag has to be cleared.
            if (!SettledOn("3-5") || !prompt || !prompt->ActiveInHierarchy()) return;
            if (login->isLoggedIn) return;
            Note("registration: logged out, the login page shows");
            // No new deadline is set for the hold, so the wait for the page and the hold share
            // kStageSeconds: a page that takes 10 s and a hold of 1.5 s end at 11.5 of 15.
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldLogin;
            return;
        }
        case Stage::HoldLogin: {
            if (now < holdUntil_) return;
            auto prompt = account->loginPrompt.lock();
            if (!prompt || !TapOn(prompt->Find("Form/CreateAccount"))) {
                Finish("the login page has no Create account");
                return;
            }
            Note("registration: press Create account on the login page");
            deadline_ = After(kStageSeconds);
            stage_ = Stage::WaitForm;
            return;
        }
        case Stage::WaitForm: {
            if (!SettledOn("3-4")) return;
            // The chain stops at the first control that fails, so the button is pressed only after
            // all four fields were typed. LastName and the terms are left out on purpose to draw
            // errors.
            const bool typed = Type("Email", takenEmail_) && Type("FirstName", "Zoe") &&
                               Type("Password", "short") && Type("Confirm", "shirt") &&
                               Tap("RegisterButton");
            if (!typed) {
                Finish("the registration form is not shown");
                return;
            }
            Note("registration: sent with " + takenEmail_ +
                 ", no last name, a short password confirmed wrong and the terms not accepted");
            deadline_ = After(kStageSeconds);
            stage_ = Stage::WaitErrors;
            return;
        }
        case Stage::WaitErrors: {
            // Without any error text the stage just waits, and the deadline reports that the
            // server gave none.
            if (Waiting() || Errors().empty()) return;
            Note("registration: the server says " + Errors());
            // Back to the top of the form, where most of the errors are.
            if (Node* view = pm->GetNode().Find("Pages/3-4/Scroll"))
                if (auto* scroll = view->GetComponent<ScrollRect>())
                    scroll->SetVerticalNormalizedPosition(1);
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldErrors;
            return;
        }
        // FirstName is not typed again, since the first round filled it in. The terms toggle is
        // tapped only in this round; another tap would switch it back.
        case Stage::HoldErrors: {
            if (now < holdUntil_) return;
            // The errors shown long enough: put right, field by field.
            const bool typed = Type("Email", email_) && Type("LastName", "Lind") &&
                               Type("Password", "Zoe-rides-2026") &&
                               Type("Confirm", "Zoe-rides-2026") && Tap("Terms/Toggle") &&
                               Tap("RegisterButton");
            if (!typed) {
                Finish("the registration form is not shown");
                return;
            }
            Note("registration: sent again as " + email_ + " with the terms accepted");
            deadline_ = After(kStageSeconds);
            stage_ = Stage::WaitHome;
            return;
        }
        case Stage::WaitHome: {
            if (!SettledOn("2-0") || !login->isLoggedIn || Waiting()) return;
            const auto& user = login->loggedInUserInfo;
            // Being logged in is not enough: the address has to be the one made in Start, or a
            // different account would pass as the new rider.
            if (!user || user->email != email_) {
                Finish("logged in as another rider");
                return;
            }
            const SidePanel* panel = pm->sidePanel.Get();
            // Read before the hold, since the Demo's callback asks for ShownName when Finish
            // reports. Empty when the panel or its label is absent.
            shownName_ = panel && panel->userLabel.Get() ? panel->userLabel.Get()->text : "";
            Note("registration: " + email_ + " logged in on the home page as " + shownName_);
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldHome;
            return;
        }
        case Stage::HoldHome:
            if (now >= holdUntil_) Finish("");
            return;
        default:
            return;
    }
}

// The walk's last flow: a new rider registered and logged in.
void Walk::Registration() {
    Step("registration: log out, register a new rider from the login page");
    // With no account the taken address is empty. A hold of 0 makes each hold stage pass on the
    // next frame.
    registration_ = std::make_unique<RegistrationFlow>(
        account_ ? account_->email : std::string(),
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("registration failed: " + error);
                End(1);
                return;
            }
            Step("done");
            End(0);
        },
        [](const std::string& text) { Step(text); }, 0);
    registration_->Start();
}

void Demo::RegistrationStep() {
    Note("log out, register a new rider from the login page, fix the form and log in");
    // Stored in the member before Start, because the success callback reads the name back through
    // registration_.
    registration_ = std::make_unique<RegistrationFlow>(
        options_.account.email,
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back("registered a new rider (" + registration_->ShownName() +
                             ") who logged in");
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    registration_->Start();
}

}  // namespace nolvi::walk
