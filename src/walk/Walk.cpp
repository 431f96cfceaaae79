/*
 * Plays the app from the server list to its last flow, tapping and typing through the engine's
 * input and reading the scene to see what came of it. A flow is a stage machine: Start sets a
 * deadline, Frame moves it on, and Finish reports once, with empty text for success. Walk owns the
 * flows, and the success callback of one creates the next, while an error ends the walk with code
 * 1. Deadlines use the steady clock and so do not depend on the frame rate. The helpers outside
 * the unnamed namespaces serve the other walk sources too.
 */
#include "walk/Walk.h"

#include "walk/WalkParts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>

#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "link/Cat1Screen.h"
#include "link/CoreCommunicatorTCP.h"
#include "link/Keypad.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "platform/Engine.h"
#include "platform/Redact.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "ride/WorkoutManager.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/RoadMenuItem.h"
#include "roads_events/RoadsScroll.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"

namespace nolvi::walk {

void PrintLine(const std::string& line) {
    // The text passes through PrintableLine before it reaches stdout. The flush below lets a
    // reader on a pipe see each line at once and keeps the lines already written if the process
    // dies.
    const std::string shown = PrintableLine(line);
    std::fputs(shown.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string PageKey() {
    auto* pm = PageManager::instance;
    // With no manager, no page stack or no current page the key is empty, so callers can compare
    // it with a page's key without tests of their own.
    if (!pm || !pm->PageStackManagement) return "";
    const MAPage* page = pm->PageStackManagement->CurrentPage();
    return page ? page->Key() : "";
}

// True once the wanted page is shown and no slide is running. Otherwise it jumps back to that
// page, at most once a second, and still returns false, so a caller just returns and asks again on
// its next frame. The time of the last jump lives in the caller's variable; a caller that has just
// jumped itself stores the time there first, which gives the page a second to arrive.
bool OnPage(const std::string& key, std::chrono::steady_clock::time_point& reopened,
            const std::function<void(const std::string&)>& step) {
    auto* pm = PageManager::instance;
    if (!pm || pm->switchingBetweenScreens) return false;
    const std::string shown = PageKey();
    if (shown == key) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now - reopened < std::chrono::seconds(1)) return false;
    reopened = now;
    // The key is split at its dash: "10-0" opens page "0" of "10". A key needs that dash, since
    // without one both arguments would be the whole text.
    const auto dash = key.find('-');
    if (step && !shown.empty())
        step("the app shows page " + shown + "; opening page " + key + " again");
    pm->JumpToPage(key.substr(0, dash), key.substr(dash + 1));
    return false;
}

bool Shown(const NodeRef& ref) {
    auto node = ref.lock();
    // A node can still be held by someone after it was destroyed, so a successful lock is not
    // enough. The last test includes the parents, so a node on a hidden page does not count as
    // shown.
    return node && !node->IsDestroyed() && node->ActiveInHierarchy();
}

// Presses and releases at the node's centre, so the touch goes to whatever takes input at that
// point. True means that the touch was sent, not that the node reacted; callers learn the effect
// by polling the app's state on later frames.
bool TapOn(Node* node) {
    if (!node || !node->ActiveInHierarchy()) return false;
    const Vec2 at = node->WorldRect().Center();
    auto& input = Engine::Get().GetInput();
    input.PointerDown(at);
    input.PointerUp(at);
    return true;
}

bool SwipeOn(Node* node, Vec2 delta) {
    if (!node || !node->ActiveInHierarchy()) return false;
    const Vec2 at = node->WorldRect().Center();
    auto& input = Engine::Get().GetInput();
    input.PointerDown(at);
    constexpr int kMoves = 5;
    // The way is cut into five equal moves, so that the press is followed by movement and is not
    // taken for a tap. A delta of -300 passes -60, -120, -180 and -240 and is released at -300,
    // where the last move ended.
    for (int i = 1; i <= kMoves; ++i)
        input.PointerMove(at + delta * (static_cast<float>(i) / kMoves));
    input.PointerUp(at + delta);
    return true;
}

std::chrono::steady_clock::time_point After(double seconds) {
    // The cast turns fractional seconds into the clock's own ticks. After(0) gives the present
    // moment, so a hold of 0 is over at the next comparison.
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

namespace {

// For points that belong to no node of interest, such as the shade beside the side panel.
void TapAt(Vec2 at) {
    auto& input = Engine::Get().GetInput();
    input.PointerDown(at);
    input.PointerUp(at);
}

}  // namespace

AutoLogin::AutoLogin(Account account, Done done, std::function<void(const std::string&)> step)
    : account_(std::move(account)), done_(std::move(done)), step_(std::move(step)) {}

// The first Frame runs at once, so a form that is already up is handled without waiting for a
// tick. The done callback can therefore run before Start has returned.
void AutoLogin::Start() {
    stage_ = Stage::WaitForm;
    // These 20 s cover the form, the login and the home page together. The stages do not renew
    // them; the error text names the stage in which they ran out.
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Frame();
}

void AutoLogin::Note(const std::string& text) const {
    if (step_) step_(text);
}

void AutoLogin::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    if (std::chrono::steady_clock::now() > deadline_) {
        Finish(stage_ == Stage::WaitForm    ? "no login form after 20 s"
               : stage_ == Stage::WaitLogin ? "no answer to the login after 20 s"
                                            : "no home page after 20 s");
        return;
    }
    auto* pm = PageManager::instance;
    auto* account = pm ? pm->cat3Manager.Get() : nullptr;
    auto* session = LoginManager::instance;
    // Until both managers exist the flow just waits, with the deadline above still running.
    if (!account || !session) return;
    const auto* status = account->page5_loginStatus.Get();
    switch (stage_) {
        case Stage::WaitForm:
            // Looked at before the form, because a session resumed from storage skips the login
            // page. Without this branch the flow would wait for a form that does not come up.
            if (session->isLoggedIn) {
                resumed_ = true;
                Note("the stored login was resumed");
                stage_ = Stage::WaitHome;
                return;
            }
            if (PageKey() != "3-5" || !Shown(account->loginPrompt) || pm->switchingBetweenScreens)
                return;
            if (!TypeAndPress()) {
                Finish("the login form cannot be typed into");
                return;
            }
            stage_ = Stage::WaitLogin;
            return;
        case Stage::WaitLogin:
            // While the status still reads "Logging in.." neither branch applies and the flow
            // keeps waiting. With the prompt shown, another text there is taken as the refusal and
            // becomes the error. The comparison is with the exact label, so the two wordings have
            // to change together.
            if (session->isLoggedIn) {
                Note("status: " + (status ? status->text : std::string()));
                stage_ = Stage::WaitHome;
            } else if (Shown(account->loginPrompt) && status && status->text != "Logging in..") {
                Finish(status->text.empty() ? std::string("the login failed") : status->text);
            }
            return;
        case Stage::WaitHome:
            if (PageKey() == "2-0") Finish("");
            return;
        default:
            return;
    }
}

// Fills the form with pointer and keyboard input in place of setting the fields. The order
// matters: the tap gives a field the focus, TypeText goes to the focused field and Submit ends the
// entry, so text typed before the tap would land elsewhere. The page manager is used without a
// test because Frame, the caller, has already made it.
bool AutoLogin::TypeAndPress() {
    auto* account = PageManager::instance->cat3Manager.Get();
    auto* email = account->loginInputField.Get();
    auto* password = account->passwordInputField.Get();
    Node* form = account->loginPrompt.lock().get();
    Node* button = form ? form->Find("Form/LoginButton") : nullptr;
    if (!email || !password || !button) return false;
    auto& input = Engine::Get().GetInput();
    if (!TapOn(email->NodePtrOrNull())) return false;
    input.TypeText(account_.email);
    input.Submit();
    if (!TapOn(password->NodePtrOrNull())) return false;
    input.TypeText(account_.password);
    input.Submit();
    // Names the e-mail address but not the password, which keeps the password out of the printed
    // steps.
    Note("typed " + account_.email + " and the password into the login page");
    if (!TapOn(button)) return false;
    Note("pressed LOG IN");
    return true;
}

void AutoLogin::Finish(const std::string& error) {
    // The stage is set before the callback runs, so a second Finish from inside it, or a later
    // Frame, does nothing. The Finish methods of the other flows here keep the same rule.
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

namespace {

// The first listed row of a type ("HR", "Power meter"), or nullptr.
SensorMenuItem* RowOfType(const std::string& type) {
    auto* sm = SensorManager::instance;
    if (!sm) return nullptr;
    for (SensorMenuItem* row : sm->Rows())
        if (row->typeLabel == type && row->Visible()) return row;
    return nullptr;
}

bool Connected(const SensorMenuItem* row) {
    return row && row->state == SensorMenuItem::State::connected;
}

}  // namespace

SensorCheck::SensorCheck(Done done, std::function<void(const std::string&)> step)
    : done_(std::move(done)), step_(std::move(step)) {}

void SensorCheck::Start() {
    auto* pm = PageManager::instance;
    auto* sm = SensorManager::instance;
    if (!pm || !sm) {
        Finish("no sensor registry");
        return;
    }
    // As the riding page does when it opens its sensor panel.
    pm->JumpToPage("10", "0");
    // Records the jump just made, so that OnPage waits a second before it opens the page again.
    reopened_ = std::chrono::steady_clock::now();
    // Starts the search that fills the sensor list; WaitRows then polls that list until a strap
    // and a meter are in it.
    sm->ScanAndConnect();
    stage_ = Stage::WaitRows;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
}

// Spreads one tap on a row over many frames. `landed` says that a tap went out, `seenConnecting`
// that the row then began to connect. A row that began and fell back to disconnected has both
// flags cleared and is tapped again in the same call. A row that has not reacted yet is left
// alone, so it is not tapped on each frame.
void SensorCheck::Tap::On(SensorMenuItem* row) {
    using State = SensorMenuItem::State;
    if (row->state == State::connecting || row->state == State::connected) {
        seenConnecting = true;
        return;
    }
    if (landed && seenConnecting && row->state == State::disconnected)
        landed = seenConnecting = false;
    if (!landed) landed = TapOn(row->NodePtrOrNull());
}

void SensorCheck::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    // The 20 s from Start cover the list, the connections and the first values together; the
    // message tells which of them was missing.
    if (std::chrono::steady_clock::now() > deadline_) {
        Finish(stage_ == Stage::WaitRows        ? "no heart-rate strap and power meter in the list"
               : stage_ == Stage::WaitConnected ? "the sensors did not connect"
                                                : "no values from the sensors");
        return;
    }
    SensorMenuItem* strap = RowOfType("HR");
    // The smart trainer when there is one: it gives power and cadence and takes the slope.
    SensorMenuItem* meter = nullptr;
    // With an address given, just a row at that address will do. Several rows may match it: the
    // first is taken, and a later one whose sensor is of the trainer type replaces it. Without an
    // address the type label decides, "FTMS" before "Power meter". The rows are looked up anew on
    // each frame, since the list can change.
    if (auto* sm = SensorManager::instance; sm && !trainerAddress.empty()) {
        for (SensorMenuItem* row : sm->Rows())
            if (row->sensor && row->Visible() &&
                SensorMenuItem::UuidMatch(row->ble_Address, trainerAddress) &&
                (!meter || row->sensor->sensorType() == SensorType::trainer))
                meter = row;
    } else if (trainerAddress.empty()) {
        meter = RowOfType("FTMS");
        if (!meter) meter = RowOfType("Power meter");
    }
    // The rows are tapped on the riding page only: a tap on a hidden page lands nowhere.
    const bool shown = stage_ == Stage::WaitValues || OnPage("10-0", reopened_, step_);
    switch (stage_) {
        case Stage::WaitRows:
            if (!strap || !meter || !shown) return;
            if (step_)
                step_("sensor list: " + strap->ble_Name + " (HR), " + meter->ble_Name + " (" +
                      meter->typeLabel + ")");
            // The stage falls through, so the first taps go out in the frame that found both rows
            // and the page.
            stage_ = Stage::WaitConnected;
            [[fallthrough]];
        case Stage::WaitConnected:
            if (!strap || !meter) return;
            // One tap each, as a rider would; the registry connects one row at a time.
            if (shown) {
                strapTap_.On(strap);
                meterTap_.On(meter);
            }
            if (!Connected(strap) || !Connected(meter)) return;
            if (step_) step_("connected: " + strap->ble_Name + ", " + meter->ble_Name);
            stage_ = Stage::WaitValues;
            return;
        case Stage::WaitValues: {
            const auto* hr = dynamic_cast<const IHr*>(strap->sensor.get());
            const auto* power = dynamic_cast<const IPower*>(meter->sensor.get());
            const auto* cadence = dynamic_cast<const Icadence*>(meter->sensor.get());
            // Zero is treated as no reading yet, so heart rate and power must both be above it
            // before the check passes.
            if (!hr || !power || hr->hr() <= 0 || power->power() <= 0) return;
            // Cadence is optional, because the meter's sensor may not implement it. Where it does,
            // 0 and 255 both keep the check waiting.
            if (cadence && (cadence->cadence() <= 0 || cadence->cadence() == 255)) return;
            if (step_)
                step_("values: hr " + std::to_string(hr->hr()) + " bpm, power " +
                      std::to_string(power->power()) + " W" +
                      (cadence ? ", cadence " + std::to_string(cadence->cadence()) + " rpm"
                               : std::string()));
            Finish("");
            return;
        }
        default:
            return;
    }
}

void SensorCheck::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

namespace {

SidePanel* Panel() {
    auto* pm = PageManager::instance;
    return pm ? pm->sidePanel.Get() : nullptr;
}

// The panel has come to rest: it takes every touch while it slides.
bool PanelAtRest(const SidePanel& panel) {
    return !Shown(panel.BlockingImg);
}

}  // namespace

ScreenPairing::ScreenPairing(Done done, std::function<void(const std::string&)> step,
                             ScreenAppPeer peer, bool wrongFirst, double hold)
    : done_(std::move(done)),
      step_(std::move(step)),
      peer_(std::move(peer)),
      wrongFirst_(wrongFirst),
      hold_(hold) {}

void ScreenPairing::Start() {
    // The usual path leads from the gateway over the keypad, the typed PIN and the home page to
    // the Screen App's status and the side panel's mark. A wrong PIN typed first adds a detour
    // through the keypad's error and back to WaitKeypad. Without a PIN to type, or with a Screen
    // App connected already, the flow goes straight to WaitScreen.
    stage_ = Stage::WaitGateway;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
}

namespace {

// A PIN that is not `pin` and no developer code of the app, so typing it only fails.
std::string WrongPin(const std::string& pin) {
    const std::string codes[] = {
        Cat1Screen::kDefaultServerCode.code, Cat1Screen::kCustomServerCode.code,
        Cat1Screen::kSlopePanelCode.code, Cat1Screen::kAlternateUdpCode.code};
    // Each shift moves the digits by the same amount and wraps at 10, so 5 to 9 change every
    // digit: "1234" becomes "6789" with a shift of 5. A result that equals one of the codes is
    // passed over for the next shift. Five different results face four codes, so for a PIN of
    // digits one is left before the loop ends.
    for (int shift = 5; shift < 10; ++shift) {
        std::string wrong = pin;
        for (char& c : wrong) c = static_cast<char>('0' + (c - '0' + shift) % 10);
        if (std::find(std::begin(codes), std::end(codes), wrong) == std::end(codes)) return wrong;
    }
    return "0000";
}

Keypad* PinKeypad() {
    auto* pm = PageManager::instance;
    Cat1Screen* screen = pm ? pm->Cat1Screen.Get() : nullptr;
    return screen ? screen->keypad.Get() : nullptr;
}

}  // namespace

// Presses at most one key a call and returns true once the whole of typing_ is in. Keys are at
// least 150 ms apart, so four digits take 450 ms or more. When the page or the key is not there,
// typed_ stays as it is and the same digit is tried on the next frame.
bool ScreenPairing::TypeNext() {
    if (typed_ >= typing_.size()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextKey_) return false;
    auto* pm = PageManager::instance;
    Cat1Screen* screen = pm ? pm->Cat1Screen.Get() : nullptr;
    MAPage* keypadPage = screen ? screen->homePage.Get() : nullptr;
    if (!keypadPage) return false;
    // Keys are found by node name: the digit 7 is "Keys/Key7".
    Node* key = keypadPage->GetNode().Find(std::string("Keys/Key") + typing_[typed_]);
    if (!TapOn(key)) return false;
    ++typed_;
    nextKey_ = now + std::chrono::milliseconds(150);
    return typed_ >= typing_.size();
}

void ScreenPairing::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    if (std::chrono::steady_clock::now() > deadline_) {
        // Stands for the stages that the switch below does not name, WaitPanel among them.
        const char* why = "the side panel does not show the Screen App";
        switch (stage_) {
            case Stage::WaitGateway:
                why = "the gateway link did not open";
                break;
            case Stage::WaitKeypad:
            case Stage::Type:
                why = "the PIN could not be typed on the keypad";
                break;
            case Stage::WaitError:
            case Stage::HoldError:
                why = "the keypad did not refuse a wrong PIN";
                break;
            case Stage::WaitHome:
                why = "the pairing did not end on the home page";
                break;
            case Stage::WaitScreen:
                why = "no Screen App connected through the gateway";
                break;
            default:
                break;
        }
        Finish(why);
        return;
    }
    auto* gateway = MobileGateway::instance;
    auto* screens = ScreenManager::instance;
    auto* pm = PageManager::instance;
    if (!gateway || !screens || !pm) return;
    const auto now = std::chrono::steady_clock::now();
    switch (stage_) {
        case Stage::WaitGateway: {
            if (!gateway->IsConnected()) return;
            if (step_)
                step_("gateway: connected to ws://" + gateway->ip + ":" +
                      std::to_string(gateway->port) + "/");
            const std::string pin = peer_.pin ? peer_.pin() : std::string();
            // With no PIN to type or a Screen App already connected the keypad has no part to
            // play, and just the status is waited for.
            if (pin.empty() || screens->connectedScreenApp) {
                stage_ = Stage::WaitScreen;
                return;
            }
            if (step_) step_("the Screen App shows the PIN " + pin);
            stage_ = Stage::WaitKeypad;
            return;
        }
        case Stage::WaitKeypad: {
            if (pm->switchingBetweenScreens) return;
            if (PageKey() != "1-0") {
                // As a rider opens it: the top bar's Screen App status where it shows, else the
                // side panel's Screen App entry.
                SidePanel* panel = pm->sidePanel.Get();
                // One attempt a second, and just while the panel rests: it takes the touches while
                // it slides, and the page opened by the last attempt needs time to appear.
                if (!panel || !PanelAtRest(*panel) || now - reopened_ < std::chrono::seconds(1))
                    return;
                NodePtr chip = panel->noScreen.lock();
                NodePtr body = panel->panelRec.lock();
                // The branches lean on TapOn's result. A hidden chip cannot be tapped, so the
                // panel is opened in its place, and its entry is tapped on a later pass once the
                // panel is open and at rest.
                if (!panel->isOpen && TapOn(chip.get())) {
                    if (step_) step_("tapped the top bar's Screen App status");
                } else if (!panel->isOpen) {
                    panel->Open();
                } else if (TapOn(body ? body->Find("Items/ScreenApp") : nullptr)) {
                    if (step_) step_("tapped the side panel's Screen App entry");
                }
                reopened_ = now;
                return;
            }
            // The side panel may still be sliding away; it takes the touches until it rests.
            if (const SidePanel* panel = pm->sidePanel.Get(); panel && !PanelAtRest(*panel)) return;
            // Asked for again because the PIN may have gone since the gateway stage. Empty text
            // now means that there is nothing left to type.
            const std::string pin = peer_.pin ? peer_.pin() : std::string();
            if (pin.empty()) {
                stage_ = Stage::WaitScreen;
                return;
            }
            deadline_ = After(20);  // the pairing itself may take up to the app's 20 s
            // With wrongFirst_ set, the first pass gives true and a wrong PIN is typed. After that
            // Type clears wrongFirst_, so once the keypad has refused it the second pass gives
            // false and the right PIN follows.
            typedWrong_ = wrongFirst_ && !typedWrong_;
            typing_ = typedWrong_ ? WrongPin(pin) : pin;
            typed_ = 0;
            if (step_)
                step_("keypad: typing " + std::string(typedWrong_ ? "a wrong PIN " : "the PIN ") +
                      typing_);
            stage_ = Stage::Type;
            return;
        }
        case Stage::Type:
            if (!TypeNext()) return;
            stage_ = typedWrong_ ? Stage::WaitError : Stage::WaitHome;
            if (typedWrong_) wrongFirst_ = false;
            return;
        case Stage::WaitError: {
            Keypad* pad = PinKeypad();
            // The refusal is read from the keypad itself, so the flow goes on when a rider would
            // see the error.
            if (!pad || !pad->ErrorShown()) return;
            if (step_)
                step_("keypad: " +
                      (pad->pinErrorMsg.Get() ? pad->pinErrorMsg.Get()->text : std::string()));
            // The hold runs against the deadline set before the typing, so it has to fit into the
            // rest of those 20 s. WaitKeypad sets a new deadline for the second PIN.
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldError;
            return;
        }
        case Stage::HoldError:
            if (now < holdUntil_) return;
            typedWrong_ = true;  // the next PIN typed is the right one
            stage_ = Stage::WaitKeypad;
            return;
        case Stage::WaitHome:
            // No jump is made here: the app has to arrive on the home page by itself after
            // pairing, and the slide must be over.
            if (!screens->connectedScreenApp || pm->switchingBetweenScreens || PageKey() != "2-0")
                return;
            if (step_) step_("pairing ended on the home page");
            stage_ = Stage::WaitScreen;
            return;
        case Stage::WaitScreen: {
            const auto screen = screens->connectedScreenApp;
            // A connection alone will not do. The step text below reads the status payload, so a
            // status must have arrived, and the Screen App must not be timed out.
            if (!screen || !screen->latestStatus || screen->isTimedOut()) return;
            const auto& status = screen->latestStatus->payload;
            if (step_)
                step_("Screen App paired: " + screen->name + " (" + screen->uniqueID + "), " +
                      std::to_string(static_cast<int>(screen->memory)) + " MB, scene " +
                      status.scene + ", rider short id " + std::to_string(status.short_id));
            stage_ = Stage::WaitPanel;
            return;
        }
        case Stage::WaitPanel: {
            const auto* panel = pm->sidePanel.Get();
            // The state mark is set whether or not the panel is open at the moment.
            const auto mark = panel ? panel->screenOK.lock() : nullptr;
            // ActiveSelf leaves the parents out of account, so a closed panel does not hide the
            // mark from this test.
            if (!mark || !mark->ActiveSelf()) return;
            if (step_) step_("side panel: Screen App ok");
            Finish("");
            return;
        }
        default:
            return;
    }
}

void ScreenPairing::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

SidePanelCheck::SidePanelCheck(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

void SidePanelCheck::Start() {
    stage_ = Stage::WaitHome;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(15);
}

void SidePanelCheck::Frame() {
    // The run goes from the home page to the open panel, a hold, a tap beside it and the closed
    // panel. The 15 s from Start cover it whole; the way back from Hold to WaitHome does not renew
    // them.
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    if (std::chrono::steady_clock::now() > deadline_) {
        Finish(stage_ == Stage::WaitHome   ? "no home page to open the side panel on"
               : stage_ == Stage::WaitOpen ? "the menu button did not open the side panel"
                                           : "the side panel did not close");
        return;
    }
    SidePanel* panel = Panel();
    if (!panel) return;
    switch (stage_) {
        case Stage::WaitHome:
            // OnPage brings the home page back if the app has moved on, and the panel must rest
            // because it would take the tap while sliding.
            if (!OnPage("2-0", reopened_, step_) || !PanelAtRest(*panel)) return;
            if (!TapOn(panel->menuButton.lock().get())) return;
            if (step_) step_("pressed the menu button");
            stage_ = Stage::WaitOpen;
            return;
        case Stage::WaitOpen:
            if (!panel->isOpen || !PanelAtRest(*panel)) return;
            if (step_) {
                const auto* name = panel->userLabel.Get();
                std::string items;
                // Lists the labels of the buttons that are active in the scene, so the line names
                // what a rider can see in the open panel.
                for (const auto& button : panel->MenuButtons)
                    if (const MenuButton* b = button.Get();
                        b && b->txt && b->GetNode().ActiveInHierarchy())
                        items += (items.empty() ? "" : ", ") + b->txt->text;
                step_("side panel open: " + (name ? name->text : std::string("no name")) + "; " +
                      items);
            }
            holdUntil_ = After(hold_);
            stage_ = Stage::Hold;
            return;
        case Stage::Hold:
            if (!panel->isOpen) {
                stage_ = Stage::WaitHome;  // closed by the app meanwhile: open it again
                return;
            }
            if (std::chrono::steady_clock::now() < holdUntil_) return;
            if (auto body = panel->panelRec.lock()) {
                // A tap on the shaded page beside the panel closes it.
                const Rect r = body->WorldRect();
                // The tap goes to the middle of the strip between the panel's right edge and the
                // canvas edge. With the edge at 800 on a canvas 1000 wide it lands at 900. The
                // panel has to leave some of the canvas free for this to work.
                const float right = r.x + r.w;
                TapAt({right + (Engine::kCanvasWidth - right) / 2, r.y + r.h / 2});
            }
            stage_ = Stage::WaitClosed;
            return;
        case Stage::WaitClosed:
            if (panel->isOpen || !PanelAtRest(*panel)) return;
            if (step_) step_("side panel closed by a tap beside it");
            Finish("");
            return;
        default:
            return;
    }
}

void SidePanelCheck::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

ScreenAppPage::ScreenAppPage(Done done, std::function<void(const std::string&)> step, double hold,
                             ScreenAppPeer peer)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold), peer_(std::move(peer)) {}

void ScreenAppPage::Start() {
    stage_ = Stage::WaitPage;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(15);
}

void ScreenAppPage::Frame() {
    // The page is opened, switched to MEDIUM, held for a while and left with the back button.
    // Without a quality function in peer_ the switch is left out, as nothing could confirm it.
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    if (std::chrono::steady_clock::now() > deadline_) {
        Finish(stage_ == Stage::WaitPage ? "the Screen App page did not open"
               : stage_ == Stage::WaitQuality
                   ? "the Screen App did not take the quality chosen"
                   : "the back button did not leave the Screen App page");
        return;
    }
    auto* pm = PageManager::instance;
    Cat1Screen* screenPages = pm ? pm->Cat1Screen.Get() : nullptr;
    SidePanel* panel = Panel();
    // Nothing is judged or tapped during a slide, so the page key read below belongs to a page
    // that has come to rest.
    if (!screenPages || !panel || pm->switchingBetweenScreens) return;
    const bool shown = PageKey() == "1-1";
    const auto now = std::chrono::steady_clock::now();
    switch (stage_) {
        case Stage::WaitPage: {
            if (!shown) {
                // No control of the pages opens it: the app opens it when the Screen App
                // pairs, and so does this step, once a second until it shows.
                if (now - reopened_ < std::chrono::seconds(1)) return;
                reopened_ = now;
                screenPages->OpenCat1();
                return;
            }
            if (step_) {
                const Text* name = screenPages->page1screenAppNameLabel.Get();
                step_("Screen App page: " + (name ? name->text : std::string()));
            }
            if (peer_.quality) {
                MAPage* page = screenPages->manageScreenPage.Get();
                if (!TapOn(page ? page->GetNode().Find("QualityMedium") : nullptr)) return;
                if (step_) step_("pressed MEDIUM");
                stage_ = Stage::WaitQuality;
                return;
            }
            holdUntil_ = After(hold_);
            stage_ = Stage::Hold;
            return;
        }
        case Stage::WaitQuality:
            // peer_.quality can be called without a test, because this stage is entered just when
            // the function is set. The peer's answer counts here, not the look of the button
            // pressed.
            if (peer_.quality() != 1) return;
            if (step_) step_("the Screen App runs the MEDIUM quality");
            holdUntil_ = After(hold_);
            stage_ = Stage::Hold;
            return;
        case Stage::Hold:
            // If the page goes away during the hold, the flow opens it again and runs through
            // WaitPage anew, the quality button included.
            if (!shown) {
                stage_ = Stage::WaitPage;
                return;
            }
            if (now < holdUntil_) return;
            if (!TapOn(panel->backButton.lock().get())) return;
            if (step_) step_("pressed the back button");
            stage_ = Stage::WaitBack;
            return;
        case Stage::WaitBack:
            // Whatever page follows counts as back, as long as it is not 1-1.
            if (shown) return;
            if (step_) step_("back on page " + PageKey());
            Finish("");
            return;
        default:
            return;
    }
}

void ScreenAppPage::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

TestPanelCheck::TestPanelCheck(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

void TestPanelCheck::Start() {
    LoginManager* login = LoginManager::instance;
    RideManager* rides = RideManager::instance;
    if (!login || !rides) {
        Finish("no test panel");
        return;
    }
    // The cards first, so that the panel shows them when it comes up.
    rides->GetRoads();
    stage_ = Stage::WaitCards;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(10);
}

void TestPanelCheck::Frame() {
    // The deadline limits just the wait for the road cards. Once they are there, the hold ends the
    // check by itself.
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    RideManager* rides = RideManager::instance;
    LoginManager* login = LoginManager::instance;
    if (!rides || !login) return;
    switch (stage_) {
        case Stage::WaitCards: {
            // The text for the step doubles as the test for readiness: cards without road info add
            // nothing, so an empty result means that no card has a label to show yet.
            std::string labels;
            for (const auto& card : rides->roadMenuItemList)
                if (const RoadMenuItem* item = card.Get(); item && item->roadInfo)
                    labels += (labels.empty() ? "" : ", ") + item->roadInfo->label;
            if (labels.empty()) {
                if (std::chrono::steady_clock::now() > deadline_)
                    Finish("no road cards after 10 s");
                return;
            }
            // The developer's way in: no page opens the panel.
            if (!Shown(login->mainView)) login->OnStartPanelClick();
            // The panel has to be up in the same frame as the call that opens it; there is no
            // second try.
            if (!Shown(login->mainView)) {
                Finish("the test panel is not shown");
                return;
            }
            const std::string status =
                rides->statusLabel.Get() ? rides->statusLabel.Get()->text : std::string();
            if (step_)
                step_("test panel: " + std::to_string(rides->roadMenuItemList.size()) +
                      " road cards (" + labels + "); status \"" + status + "\"");
            holdUntil_ = After(hold_);
            stage_ = Stage::Hold;
            return;
        }
        case Stage::Hold:
            if (std::chrono::steady_clock::now() >= holdUntil_) Finish("");
            return;
        default:
            return;
    }
}

void TestPanelCheck::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

RoadsCheck::RoadsCheck(Done done, std::function<void(const std::string&)> step)
    : done_(std::move(done)), step_(std::move(step)) {}

void RoadsCheck::Start() {
    // Stage and deadline are set before the request. An answer given inside the call then finds
    // WaitRoads, while in another stage it would be dropped.
    stage_ = Stage::WaitRoads;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The answer may come after this object is gone. The callbacks hold a weak pointer to alive_,
    // which expires with the object, and test it before they touch a member.
    std::weak_ptr<bool> alive = alive_;
    DataRetriever::GetAllRoads(
        [this, alive](DataRetriever::Roads roads) {
            // The stage test drops an answer that comes after the deadline has already ended the
            // check.
            if (alive.expired() || stage_ != Stage::WaitRoads) return;
            if (roads.empty()) {
                Finish("no running road in \"roads/started\"");
                return;
            }
            if (step_) {
                std::string names;
                for (const auto& road : roads)
                    if (road) names += (names.empty() ? "" : ", ") + road->label;
                step_("running roads: " + std::to_string(roads.size()) + " (" + names + ")");
            }
            const auto& first = roads.front();
            auto* pm = PageManager::instance;
            Cat5Manager* roadsPage = pm ? pm->cat5Manager.Get() : nullptr;
            WebNodes* loader = roadsPage ? roadsPage->webNodes.Get() : nullptr;
            // The first road stands for the rest. It needs a node address, and the roads page has
            // to be there to lend its loader.
            if (!first || first->nodes_url.empty() || !loader) {
                Finish("the first road has no node file to load");
                return;
            }
            nodesUrl_ = first->nodes_url;
            roadLabel_ = first->label;
            // Starts the load. Frame then looks under the same address in the page's node
            // dictionary until a list appears there, which is why the address is kept.
            loader->LoadNodes(nodesUrl_, first->nodes_version);
            stage_ = Stage::WaitNodes;
        },
        [this, alive] {
            if (!alive.expired()) Finish("the running roads could not be fetched");
        });
}

void RoadsCheck::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    if (std::chrono::steady_clock::now() > deadline_) {
        Finish(stage_ == Stage::WaitRoads ? "no answer with the running roads"
                                          : "the node file did not load");
        return;
    }
    if (stage_ != Stage::WaitNodes) return;
    auto* pm = PageManager::instance;
    Cat5Manager* roadsPage = pm ? pm->cat5Manager.Get() : nullptr;
    if (!roadsPage) return;
    const RoadNodeList nodes = roadsPage->nodesDic->Get(nodesUrl_);
    // Null means not loaded yet. An empty list counts as loaded and is reported with 0 nodes, 0.0
    // km and 0 m.
    if (!nodes) return;
    double lowest = 0, highest = 0;
    // The first node sets both extremes. Starting them from 0 would falsify a road that lies
    // wholly above it: heights from 120 to 180 give 60 m, not 180.
    for (std::size_t i = 0; i < nodes->size(); ++i) {
        const double z = (*nodes)[i].centerZ;
        if (i == 0 || z < lowest) lowest = z;
        if (i == 0 || z > highest) highest = z;
    }
    if (step_) {
        // The end distance of the last node serves as the road's length in metres, so 12340 is
        // shown as "12.3 km".
        const double length = nodes->empty() ? 0 : nodes->back().endDistance;
        char km[32];
        std::snprintf(km, sizeof km, "%.1f km", length / 1000);
        step_("node file of " + roadLabel_ + ": " + std::to_string(nodes->size()) + " nodes, " +
              km + ", " + std::to_string(static_cast<int>(highest - lowest)) +
              " m between its lowest and highest point");
    }
    Finish("");
}

void RoadsCheck::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

// What the ride's callbacks share with it; they reach the walk only while it is alive.
struct RoadRideState {
    std::shared_ptr<APIDef::RoadInfo> road;
    bool alive = true;
    // Raised by the event handler and read by WaitSpectate, so the handler has no need to touch
    // the ride itself.
    bool spectated = false;
    // Names the handler for its removal, which happens in Finish or, if the ride is dropped
    // earlier, in the destructor.
    ConcurrentEvent<>::Token spectatedToken = 0;
};

namespace {

std::shared_ptr<const MobileGateway::ServerResponses::ClientStatus> ScreenStatus() {
    const auto* screens = ScreenManager::instance;
    // Null stands both for no Screen App and for one that has not sent a status, so callers test
    // the result once.
    if (!screens || !screens->connectedScreenApp) return nullptr;
    return screens->connectedScreenApp->latestStatus;
}

std::string Fixed1(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

RoadRide::RoadRide(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)),
      step_(std::move(step)),
      state_(std::make_shared<RoadRideState>()),
      hold_(hold) {}

RoadRide::~RoadRide() {
    state_->alive = false;
    // Needed for a ride that is destroyed before it has finished; after Finish the token is
    // already 0.
    CoreCommunicator::TCP::OnLocalUserSpectated.Remove(state_->spectatedToken);
}

void RoadRide::Start() {
    auto* pm = PageManager::instance;
    Cat5Manager* roadsPage = pm ? pm->cat5Manager.Get() : nullptr;
    if (!roadsPage) {
        Finish("no roads page");
        return;
    }
    std::weak_ptr<RoadRideState> weak = state_;
    // Added before the ride is started, so that a quick acceptance is not missed. The handler
    // holds the state weakly: the event does not keep it alive, and a call after the ride is gone
    // finds nothing to change.
    state_->spectatedToken = CoreCommunicator::TCP::OnLocalUserSpectated.Add([weak] {
        if (auto state = weak.lock()) state->spectated = true;
    });
    if (step_) step_("open the roads page");
    pm->JumpToPage("5", "0");
    reopened_ = std::chrono::steady_clock::now();
    roadsPage->OpenCat();
    stage_ = Stage::WaitRoads;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
}

void RoadRide::Frame() {
    // The path leads over the road carousel, the start button and the riding page to the
    // spectating, the rider data and the relay. The deadline is renewed at each swipe, at the
    // press and once the ride is under way. The last three stages share the 15 s set then.
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    if (std::chrono::steady_clock::now() > deadline_) {
        Finish(stage_ == Stage::WaitRoads      ? "the roads page offered no start point"
               : stage_ == Stage::WaitSwipe    ? "the road carousel did not show the road swiped to"
               : stage_ == Stage::WaitScreen   ? "the ride did not start on the riding page"
               : stage_ == Stage::WaitSpectate ? "the road server did not accept spectate"
               : stage_ == Stage::WaitRider    ? "no rider data with the user's rider"
                                               : "the trainer's power was not relayed");
        return;
    }
    auto* pm = PageManager::instance;
    Cat5Manager* roadsPage = pm ? pm->cat5Manager.Get() : nullptr;
    CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr;
    auto* sensors = SensorManager::instance;
    auto* rides = RideManager::instance;
    if (!roadsPage || !riding || !sensors) return;
    switch (stage_) {
        case Stage::WaitRoads: {
            // The first landmark of the shown road arms the start button.
            Button* start = roadsPage->startButton.Get();
            const Text* action = roadsPage->startbuttonLabel1.Get();
            const Text* where = roadsPage->startbuttonLabel2.Get();
            if (!OnPage("5-0", reopened_, step_) || !start || !start->interactable || !action ||
                action->text != "RIDE NOW") {
                // When one of these conditions is lost the hold starts afresh, so the road has to
                // stand ready without a break before the button is pressed.
                pressAt_.reset();
                return;
            }
            // Back from the carousel the first road was shown long enough already.
            if (!pressAt_) pressAt_ = After(carouselDone_ ? 0 : hold_);
            if (std::chrono::steady_clock::now() < *pressAt_) return;
            if (!carouselDone_) {
                auto* carousel = roadsPage->OR_HorizontalScrollView.Get();
                // The cards come a moment after the roads.
                if (carousel && carousel->Data.size() < roadsPage->startedRoads.size()) return;
                // A swipe that was sent has moved the stage to WaitSwipe. When there is none to
                // make, the flow goes on to the start button in this same frame.
                if (SwipeCarousel(*roadsPage, -1)) return;
            }
            if (step_)
                step_("roads page: " + (where ? where->text : std::string()) + ", press " +
                      action->text);
            if (!TapOn(&start->GetNode())) {
                Finish("the start button cannot be pressed");
                return;
            }
            // The packet count at the press. WaitRelay subtracts it, so packets sent before this
            // ride do not count. Without a UDP link both readings are 0.
            sentAtJoin_ = sensors->UDP.Get() ? sensors->UDP.Get()->totalPacketsSent.load() : 0;
            stage_ = Stage::WaitScreen;
            deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            return;
        }
        case Stage::WaitSwipe: {
            // The carousel came to rest on the card swiped to, and the page shows its road.
            auto* carousel = roadsPage->OR_HorizontalScrollView.Get();
            if (!OnPage("5-0", reopened_, step_) || !carousel ||
                carousel->currentIndex != swipeTo_ || roadsPage->seletedIndex != swipeTo_)
                return;
            // Set on the first frame in which the card and the road agree, then kept, so the hold
            // runs from that moment on.
            if (!pressAt_) pressAt_ = After(hold_);
            if (std::chrono::steady_clock::now() < *pressAt_) return;
            pressAt_.reset();
            if (step_) step_("roads page: the carousel shows " + ShownRoad(*roadsPage));
            // Starting from road 0, the first swipe leads to 1 and this branch swipes back to 0,
            // where the tour ends. From a later road it goes on swiping back until it reaches 0.
            if (swipeTo_ > 0) {
                // Back to the first road, the one ridden.
                if (!SwipeCarousel(*roadsPage, +1)) Finish("the road carousel cannot be swiped");
                return;
            }
            carouselDone_ = true;
            stage_ = Stage::WaitRoads;
            return;
        }
        case Stage::WaitScreen: {
            // The page, the ride and the joined road are set apart from each other, so each is
            // waited for. The road must be there because its label and address are read below.
            if (!riding->ridingModeEnabled || !riding->IsCurrentlyRiding() ||
                !sensors->connectedRoadInfo)
                return;
            state_->road = sensors->connectedRoadInfo;
            // The Screen App may have sent no status; the rider id is then printed as 0 and the
            // ride goes on.
            const auto status = ScreenStatus();
            if (step_)
                step_("riding page: riding " + state_->road->label + " as rider " +
                      std::to_string(status ? status->payload.short_id : 0) + ", joined " +
                      state_->road->ip);
            stage_ = Stage::WaitSpectate;
            deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            return;
        }
        case Stage::WaitSpectate:
            if (!state_->spectated) return;
            if (step_) step_("road server: spectating the user's rider");
            stage_ = Stage::WaitRider;
            return;
        case Stage::WaitRider: {
            // The user's own data and the list of riders are both needed for the line below, and
            // either may arrive first.
            if (!rides || !rides->myLatestRiderData || !rides->riderList) return;
            const auto& me = *rides->myLatestRiderData;
            if (step_)
                step_("rider data: " + std::to_string(rides->riderList->size()) +
                      " riders; own rider on section " + std::to_string(me.s) + " at " +
                      std::to_string(static_cast<int>(me.d)) + " m, slope " + Fixed1(me.m * 100) +
                      " %");
            stage_ = Stage::WaitRelay;
            relayFrom_ = std::chrono::steady_clock::now();
            return;
        }
        case Stage::WaitRelay: {
            // Three seconds of the relay: twelve ticks of power, cadence and heart rate.
            if (std::chrono::steady_clock::now() - relayFrom_ < std::chrono::seconds(3)) return;
            const std::int32_t sent =
                sensors->UDP.Get() ? sensors->UDP.Get()->totalPacketsSent.load() : 0;
            // Three seconds are the least to wait, not a fixed window. Twelve packets in that time
            // are four a second; with 9 sent so far the stage waits on for the missing 3 until the
            // deadline.
            if (sent - sentAtJoin_ < 12) return;
            // Cuts the blanks at the end of a label so that the commas of the step text follow the
            // value directly. A label that is not set reads "-".
            const auto text = [](const Ref<Text>& label) {
                std::string shown = label.Get() ? label.Get()->text : std::string("-");
                while (!shown.empty() && shown.back() == ' ') shown.pop_back();
                return shown;
            };
            if (step_)
                step_("relay: " + std::to_string(sent - sentAtJoin_) +
                      " datagrams to the road server; riding page: power " +
                      text(riding->powerLabel) + ", cadence " + text(riding->cadenceLabel) +
                      ", heart rate " + text(riding->hrLabel) + ", slope " +
                      text(riding->slopeLabel) + "; trainer grade " + Fixed1(sensors->slope) +
                      " %");
            Finish("");
            return;
        }
        default:
            return;
    }
}

// The shown road as the page names it, with its place among the started roads.
std::string RoadRide::ShownRoad(const Cat5Manager& roadsPage) {
    const auto& roads = roadsPage.startedRoads;
    const int at = roadsPage.seletedIndex;
    // The index is tested before use, since the list can be empty or shorter than the page's
    // selection expects.
    if (at < 0 || at >= static_cast<int>(roads.size()) || !roads[at]) return "no road";
    // The country is added when it is known, and the place counts from 1: index 1 of five roads
    // ends in "(2/5)".
    const auto& road = *roads[at];
    return road.label + (road.country ? ", " + road.country->name : std::string()) + " (" +
           std::to_string(at + 1) + "/" + std::to_string(roads.size()) + ")";
}

// A swipe on the road carousel towards the next (-1) or the previous (+1) road; false when
// there is no card to swipe to, so the ride goes on without the carousel.
bool RoadRide::SwipeCarousel(Cat5Manager& roadsPage, int direction) {
    auto* carousel = roadsPage.OR_HorizontalScrollView.Get();
    const int cards = carousel ? static_cast<int>(carousel->Data.size()) : 0;
    // The finger moves against the order of the cards, hence the minus: a swipe of -1 from road 0
    // gives 0 - (-1) = 1, the next one.
    const int to = roadsPage.seletedIndex - direction;
    // The carousel must stand on the road that the page has selected, or the swipe would start
    // from another card than the one the target was counted from. Giving up here marks the
    // carousel as done, so WaitRoads does not try it again.
    if (!carousel || to < 0 || to >= cards || carousel->currentIndex != roadsPage.seletedIndex) {
        carouselDone_ = true;
        return false;
    }
    Node& view = carousel->GetNode();
    // The drag covers 0.4 of the view's width: on a view 1000 wide, 400 to the left for -1 and 400
    // to the right for +1.
    if (!SwipeOn(&view, {direction * view.WorldRect().w * 0.4f, 0})) return false;
    if (step_)
        step_(std::string("roads page: swipe the road carousel ") +
              (direction < 0 ? "left" : "right"));
    swipeTo_ = to;
    stage_ = Stage::WaitSwipe;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Cleared so that the road swiped to gets a hold of its own.
    pressAt_.reset();
    return true;
}

void RoadRide::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    // The handler goes before the result is reported, because the callback may start the next flow
    // and a ride's event must not reach this one any more.
    CoreCommunicator::TCP::OnLocalUserSpectated.Remove(state_->spectatedToken);
    state_->spectatedToken = 0;
    if (done_) done_(error);
}

Walk::Walk(std::string serversUrl, Finish finish, std::optional<Account> account)
    : serversUrl_(std::move(serversUrl)),
      finish_(std::move(finish)),
      account_(std::move(account)) {}

void Walk::Start() {
    Step("start");
    Step("server list " + serversUrl_);
    waitingForList_ = true;
    // Steady time, not frames: the app may lower its frame rate while it waits.
    listDeadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Asked once here and then again on each frame until waitingForList_ is cleared.
    ListServers();
}

void Walk::Frame() {
    // A flow's callback creates the next flow while its own Frame is still on the stack. A
    // callback must therefore not reset the flow it came from; that one stays in its member and
    // ignores further frames in stage Done. A flow further down the list gets its first frame in
    // the same pass as the one that created it.
    if (waitingForList_ && !ended_) ListServers();
    if (login_) login_->Frame();
    if (pairing_) pairing_->Frame();
    if (panel_) panel_->Frame();
    if (screenPage_) screenPage_->Frame();
    if (roads_) roads_->Frame();
    if (sensors_) sensors_->Frame();
    if (ride_) ride_->Frame();
    if (rideEnd_) rideEnd_->Frame();
    if (chat_) chat_->Frame();
    if (workout_) workout_->Frame();
    if (workoutEnd_) workoutEnd_->Frame();
    if (history_) history_->Frame();
    if (eventDetail_) eventDetail_->Frame();
    if (organise_) organise_->Frame();
    if (orvane_) orvane_->Frame();
    if (quickRide_) quickRide_->Frame();
    if (dashboard_) dashboard_->Frame();
    if (workoutsLibrary_) workoutsLibrary_->Frame();
    if (onboard_) onboard_->Frame();
    if (equipment_) equipment_->Frame();
    if (testPanel_) testPanel_->Frame();
    if (ftpSettings_) ftpSettings_->Frame();
    if (events_) events_->Frame();
    if (profile_) profile_->Frame();
    if (browser_) browser_->Frame();
    if (registration_) registration_->Frame();
}

// The web API client fetches the list as it is read, once a frame here.
void Walk::ListServers() {
    auto* api = APIManager::instance;
    auto servers = api ? api->Servers() : nullptr;
    // Tested before the deadline, as a refused address gives no list and waiting out the 15 s
    // would hide the reason.
    if (!servers && api && api->ServerListAddressRefused()) {
        Step("the server list address " + api->ServerJsonUrl() +
             " was refused: it must be https, or http to this computer");
        End(1);
        return;
    }
    if (!servers) {
        if (std::chrono::steady_clock::now() > listDeadline_) {
            Step("no server list after 15 s");
            End(1);
            return;
        }
        return;
    }
    // Cleared before the request below is sent, or Frame would come back here and send it once
    // more on each frame.
    waitingForList_ = false;
    for (const auto& s : *servers) Step("  server " + s.name + " " + s.api);
    const auto chosen = api->CurrentAPI();
    if (!chosen) {
        // No later fetch will change that: the list is in.
        Step("the server list has no server named \"" + api->_currentAPIName().value_or("public") +
             "\"");
        End(1);
        return;
    }
    Step("chosen API " + *chosen);
    // An answer leads on to the login whatever status it carries, even a null one, which is
    // printed as "(none)". A failed call ends the walk.
    api->Call<std::shared_ptr<APIDef::ServerStatus>>(
        "server/status", std::nullopt,
        [this](std::shared_ptr<APIDef::ServerStatus> status) {
            Step("server status " +
                 (status ? std::to_string(static_cast<int>(status->status)) : "(none)"));
            LogIn();
        },
        [this](const std::string& error, const std::string&) {
            Step("server status failed: " + error);
            End(1);
        });
}

// The first flow: log in to the account given (the demo account).
void Walk::LogIn() {
    // This counts as success: without an account the walk consists of the server list and the
    // status call, and it ends with code 0.
    if (!account_) {
        Step("no demo account: login left out");
        Step("done");
        End(0);
        return;
    }
    Step("log in as " + account_->email + " on the login page");
    // The callbacks capture a bare this, here and in the flows that follow, so the walk has to
    // stay where it is while its flows live.
    login_ = std::make_unique<AutoLogin>(
        *account_,
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("login failed: " + error);
                End(1);
                return;
            }
            const auto* manager = LoginManager::instance;
            const auto user = manager ? manager->loggedInUserInfo : nullptr;
            Step("home page shown; logged in: " +
                 (user ? user->short_name : std::string("(no session)")));
            const auto* pm = PageManager::instance;
            const auto* panel = pm ? pm->sidePanel.Get() : nullptr;
            const auto* name = panel ? panel->userLabel.Get() : nullptr;
            const auto* flag = panel ? panel->flag.Get() : nullptr;
            Step("side panel: " +
                 (flag && !flag->sprite.empty() ? "flag " + flag->sprite : "no flag") + ", " +
                 (name ? name->text : std::string("no name")));
            // The login can report success while no user record is there. The side panel's state
            // is printed before the walk gives up, so the output still shows how far the app got.
            if (!user) {
                End(1);
                return;
            }
            Pairing();
        },
        [](const std::string& text) { Step(text); });
    login_->Start();
}

// The second flow: the Screen App reports through the gateway and the phone pairs with it.
void Walk::Pairing() {
    Step("Screen App: wait for the gateway and the Screen App's status");
    // The peer passed as the last argument supplies the PIN that is typed; without one the pairing
    // goes straight to waiting for the Screen App.
    pairing_ = std::make_unique<ScreenPairing>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("pairing failed: " + error);
                End(1);
                return;
            }
            Panel();
        },
        [](const std::string& text) { Step(text); }, screenApp);
    pairing_->Start();
}

// The side panel, opened with the menu button and closed again.
void Walk::Panel() {
    Step("side panel: open it with the menu button and close it");
    panel_ = std::make_unique<SidePanelCheck>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("side panel failed: " + error);
                End(1);
                return;
            }
            ScreenPage();
        },
        [](const std::string& text) { Step(text); }, 0.5);
    panel_->Start();
}

// The paired Screen App's page.
void Walk::ScreenPage() {
    Step("Screen App page: open it and go back");
    // Takes the same peer as the pairing. If it can report a quality, the visit also switches the
    // Screen App to MEDIUM and waits for the change.
    screenPage_ = std::make_unique<ScreenAppPage>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("Screen App page failed: " + error);
                End(1);
                return;
            }
            Roads();
        },
        [](const std::string& text) { Step(text); }, 0.5, screenApp);
    screenPage_->Start();
}

// The third flow: the running roads and the geometry of one of them.
void Walk::Roads() {
    Step("roads: the running roads and a node file");
    roads_ = std::make_unique<RoadsCheck>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("roads failed: " + error);
                End(1);
                return;
            }
            Sensors();
        },
        [](const std::string& text) { Step(text); });
    roads_->Start();
}

// The fourth flow: the sensors of the demo's virtual radio.
void Walk::Sensors() {
    Step("sensors: scan on the riding page");
    sensors_ = std::make_unique<SensorCheck>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("sensors failed: " + error);
                End(1);
                return;
            }
            Ride();
        },
        [](const std::string& text) { Step(text); });
    // Has to be set before frames arrive, since Frame chooses the meter by it. Left empty, the
    // type label decides.
    sensors_->trainerAddress = trainerAddress;
    sensors_->Start();
}

// The fifth flow: a ride started on the roads page, followed on the riding page.
void Walk::Ride() {
    Step("ride: start a ride on the roads page and follow it on the riding page");
    ride_ = std::make_unique<RoadRide>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("ride failed: " + error);
                End(1);
                return;
            }
            // RoadRide reports while the ride is still running and does not end it. The chat
            // therefore takes place during the ride, and EndRide closes the ride afterwards.
            ChatAndFeedbackThen([this] { EndRide(); });
        },
        [](const std::string& text) { Step(text); });
    ride_->Start();
}

// The rider ends the ride among the road's riders and reads its summary.
void Walk::EndRide() {
    Step("end of the ride: the riders around, END RIDE and CONFIRM, the summary");
    // The closing true makes the user end this ride, with END RIDE and CONFIRM. EndWorkout passes
    // false and waits for the ride to end by itself.
    rideEnd_ = std::make_unique<RideEnd>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("end of the ride failed: " + error);
                End(1);
                return;
            }
            RideWorkout();
        },
        [](const std::string& text) { Step(text); }, true);
    rideEnd_->Start();
}

void Walk::RideWorkout() {
    Step("workout ride: the library's shortest workout, in ERG on the trainer");
    // Success means that the workout is running, not that it is over; EndWorkout takes up the wait
    // for its end.
    workout_ = std::make_unique<WorkoutRide>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("workout ride failed: " + error);
                End(1);
                return;
            }
            EndWorkout();
        },
        [](const std::string& text) { Step(text); });
    workout_->Start();
}

// The workout's last interval ends the ride by itself.
void Walk::EndWorkout() {
    // Read while the workout is still the current one, because its length sets the time limit: 300
    // s of workout give a wait of 340 s. Without a workout the 40 s remain.
    const auto& workout = WorkoutManager::WorkoutPlayer::CurrentWorkout;
    const double length = workout ? workout->duration : 0;
    // The first ride's end is long finished and this call comes from workout_, so it is not freed
    // from inside its own Frame.
    rideEnd_.reset();
    workoutEnd_ = std::make_unique<RideEnd>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("end of the workout failed: " + error);
                End(1);
                return;
            }
            // The continuations are nested, so they run from the outside in: the browser, then the
            // events, then the event detail.
            BrowserThen([this] { EventsThen([this] { EventDetail(); }); });
        },
        [](const std::string& text) { Step(text); }, false, 0, length + 40);
    workoutEnd_->Start();
}

// An upcoming race signed up to, then a finished race on its results tab.
void Walk::EventDetail() {
    workoutEnd_.reset();
    Step("event detail: an upcoming race, then a finished one");
    eventDetail_ = std::make_unique<EventDetailTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("event detail failed: " + error);
                End(1);
                return;
            }
            Organise();
        },
        [](const std::string& text) { Step(text); }, 0);
    eventDetail_->Start();
}

// A race organised on a looped road and found on the dashboard, a group ride's workout picker.
void Walk::Organise() {
    Step("organise: a race on a looped road, then a group ride's workout picker");
    organise_ = std::make_unique<OrganiseTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("organise failed: " + error);
                End(1);
                return;
            }
            // Read inside the flow's own callback, where organise_ is still set and holds the
            // results of the tour.
            Step("organise: " + organise_->Facts());
            OrvaneRoadsThen([this] { QuickRide(); });
        },
        [](const std::string& text) { Step(text); }, 0);
    organise_->Start();
}

// The ride history: a page forward, a ride sent by e-mail, its summary.
void Walk::RideHistory() {
    workoutEnd_.reset();
    Step("ride history: the demo rider's rides, ten a page");
    history_ = std::make_unique<RideHistoryTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("ride history failed: " + error);
                End(1);
                return;
            }
            // The FTP settings come between the history and the test panel, which is handed over
            // as the continuation.
            FtpSettingsThen([this] { TestPanelRoads(); });
        },
        [](const std::string& text) { Step(text); }, 0);
    history_->Start();
}

// The last flow: the developer test panel lists the running roads as cards.
void Walk::TestPanelRoads() {
    Step("test panel: the running roads as road cards");
    testPanel_ = std::make_unique<TestPanelCheck>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("test panel failed: " + error);
                End(1);
                return;
            }
            // The walk does not end with the test panel: on success the registration follows.
            Registration();
        },
        [](const std::string& text) { Step(text); }, 0);
    testPanel_->Start();
}

void Walk::Step(const std::string& text) {
    PrintLine("walk: " + text);
}

void Walk::End(int code) {
    // Stops the polling of the server list. The first code wins, so a flow that fails after the
    // walk has ended cannot report a second one. The flows themselves are not stopped and still
    // get frames.
    waitingForList_ = false;
    if (ended_) return;
    ended_ = true;
    if (finish_) finish_(code);
}

}  // namespace nolvi::walk
