/*
 * Plays a rider who writes a line in the ride chat, waits for it and for another rider's line to
 * show, then sends feedback from the side panel and checks the reply. Start opens the chat, and
 * Frame must then be called repeatedly: it polls the pages and advances at most one stage per
 * call. A tap that is not accepted leaves the stage unchanged, so the next frame tries again.
 * Finish reports once, with an empty text for success, and Demo and Walk continue from that
 * callback.
 */
#include "walk/Demo.h"
#include "walk/RideFlows.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

#include <chrono>
#include <memory>
#include <string>

#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "link/Chat.h"
#include "link/ChatMessage.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"

namespace nolvi::walk {

namespace {

// Whole steps are given this long before they count as failed.
constexpr double kStepSeconds = 15;

// The newest shown row whose sender passes `who`, as "name: line"; "" when none.
template <class Who>
std::string LastRow(Who who) {
    // The list is walked from its end, where the newest rows are, and the first match wins. An
    // empty result means no chat or no match, which the callers treat as "not yet".
    const Chat* chat = Chat::instance;
    if (!chat) return "";
    for (auto it = chat->ChatMessageItemList.rbegin(); it != chat->ChatMessageItemList.rend();
         ++it) {
        const ChatMessage* row = it->Get();
        // Rows whose labels are missing are passed over, as both texts are needed for the test and
        // the result.
        if (!row || !row->nameLabel.Get() || !row->msgLabel.Get()) continue;
        if (who(row->nameLabel.Get()->text, row->msgLabel.Get()->text))
            return row->nameLabel.Get()->text + ": " + row->msgLabel.Get()->text;
    }
    return "";
}

// A page that is still switching does not count, even if its key already matches.
bool SettledOn(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key;
}

// A visible BlockingImg is taken to mean that the panel cannot be used yet.
bool PanelStill(const SidePanel& panel) {
    return !Shown(panel.BlockingImg);
}

}  // namespace

ChatAndFeedback::ChatAndFeedback(Done done, std::function<void(const std::string&)> step,
                                 double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

void ChatAndFeedback::Start() {
    PageManager* pm = PageManager::instance;
    CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr;
    if (!riding) {
        // Reported from within Start, so the callback can run before any Frame call.
        Finish("no riding page");
        return;
    }
    riding->OpenChat();
    // This limit covers everything up to the press of the feedback button, holds included; only
    // that press renews it.
    deadline_ = After(kStepSeconds);
    stage_ = Stage::WaitChat;
}

void ChatAndFeedback::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    // Set before the callback, so that calling Finish or Frame again from inside it has no effect.
    stage_ = Stage::Done;
    if (done_) done_(error);
}

void ChatAndFeedback::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        // The stage at the time of the timeout picks the message; the hold stages share the last
        // one.
        Finish(stage_ == Stage::WaitChat        ? "the chat did not open"
               : stage_ == Stage::WaitOwnLine   ? "the road server did not relay the chat line"
               : stage_ == Stage::WaitOtherLine ? "no other rider's line in the chat"
               : stage_ == Stage::WaitRiding    ? "the riding page did not come back"
               : stage_ == Stage::WaitPanel     ? "the side panel's settings did not open"
               : stage_ == Stage::WaitAnswer    ? "no answer to the feedback"
                                                : "the step did not end");
        return;
    }
    PageManager* pm = PageManager::instance;
    Chat* chat = Chat::instance;
    SidePanel* panel = pm ? pm->sidePanel.Get() : nullptr;
    // A missing object is not an error at once: the tour waits for it until the deadline above
    // ends the step.
    if (!pm || !chat || !panel) return;
    switch (stage_) {
        case Stage::WaitChat: {
            // Typing waits until the chat page has fully arrived.
            if (!SettledOn("10-4")) return;
            InputField* input = chat->chatInput.Get();
            if (!input) return;
            input->SetText(kLine);
            // If the button does not take the tap, the next frame sets the text again and retries.
            if (!TapOn(pm->GetNode().Find("Pages/10-4/SendButton"))) return;
            if (step_) step_(std::string("chat: sent \"") + kLine + "\"");
            stage_ = Stage::WaitOwnLine;
            return;
        }
        case Stage::WaitOwnLine: {
            // The line is recognised by its text alone, because the rider's own shown name is not
            // known yet.
            const std::string own =
                LastRow([](const std::string&, const std::string& msg) { return msg == kLine; });
            if (own.empty()) return;
            // Cuts the line and the two characters of ": " off the end, leaving the name. A row of
            // 11 characters with a 6-character line leaves 11 - 6 - 2 = 3 for the name.
            me_ = own.substr(0, own.size() - std::string(kLine).size() - 2);
            if (step_) step_("chat: the road server relayed it, from " + me_);
            stage_ = Stage::WaitOtherLine;
            return;
        }
        case Stage::WaitOtherLine: {
            // Needs me_ from the stage before. The whole list is searched, so a line that another
            // rider sent before ours also counts.
            const std::string other = LastRow(
                [this](const std::string& name, const std::string&) { return name != me_; });
            if (other.empty()) return;
            if (step_) step_("chat: " + other);
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldChat;
            return;
        }
        case Stage::HoldChat:
            if (now < holdUntil_) return;
            pm->JumpToPage("10", "0");
            stage_ = Stage::WaitRiding;
            return;
        case Stage::WaitRiding:
            // Both conditions are needed: the riding page must be back and nothing may block the
            // panel when the menu button is tapped.
            if (!SettledOn("10-0") || !PanelStill(*panel)) return;
            // The pointer from lock() is a temporary that lives until TapOn returns, so the button
            // cannot be freed during the tap.
            if (!TapOn(panel->menuButton.lock().get())) return;
            stage_ = Stage::WaitPanel;
            return;
        case Stage::WaitPanel: {
            if (!panel->isOpen || !PanelStill(*panel)) return;
            // The settings button is tapped only while the settings are closed, since the panel
            // may open with them already showing.
            if (!panel->isSettingsPanelActive() &&
                !TapOn(panel->GetNode().Find("Panel/SettingsButton")))
                return;
            InputField* input = chat->feedbackInput.Get();
            // Asked again after the tap, because the settings may take until a later frame to
            // become active.
            if (!panel->isSettingsPanelActive() || !input) return;
            input->SetText(kFeedback);
            if (step_) step_("feedback: typed in the side panel's settings");
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldBox;
            return;
        }
        case Stage::HoldBox:
            if (now < holdUntil_) return;
            if (!TapOn(panel->GetNode().Find("Panel/SettingsPanel/SendFeedbackButton"))) return;
            if (step_) step_("feedback: pressed SEND FEEDBACK");
            // The answer gets a fresh 15 seconds, whatever the chat and the holds have used up.
            deadline_ = After(kStepSeconds);
            stage_ = Stage::WaitAnswer;
            return;
        case Stage::WaitAnswer: {
            const Text* message = pm->alertMessageLabel.Get();
            // An alert alone is not enough: its message must exist and the side panel must have
            // closed before the text is read.
            if (!Shown(pm->alertObject) || !message || panel->isOpen) return;
            if (step_) step_("feedback: support says \"" + message->text + "\"");
            // The answer is passed to step_ before this test, so a refusal is reported in its own
            // words before the step fails.
            if (message->text != Chat::kThanks) {
                Finish("the feedback was not sent");
                return;
            }
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldAnswer;
            return;
        }
        case Stage::HoldAnswer:
            if (now < holdUntil_) return;
            // The popup has to be dismissed through its button; the tour does not end while that
            // tap is not accepted.
            if (!TapOn(pm->GetNode().Find("CustomPopup/Buttons/Ok"))) return;
            // The riding page again, a moment before the next step changes it.
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldRiding;
            return;
        case Stage::HoldRiding:
            // The empty text reports success.
            if (now >= holdUntil_) Finish("");
            return;
        default:
            return;
    }
}

// The walk's ride: chat and feedback before the ride ends.
void Walk::ChatAndFeedbackThen(std::function<void()> then) {
    Step("chat and feedback: a line in the ride chat, feedback from the side panel's settings");
    // No hold is passed, so the constructor's default applies. The object is stored in chat_
    // before Start, as its frames come later and need it alive.
    chat_ = std::make_unique<ChatAndFeedback>(
        [this, then](const std::string& error) {
            if (!error.empty()) {
                Step("chat and feedback failed: " + error);
                End(1);
                return;
            }
            // Reached only without an error; a failure ends the walk with code 1 and then is not
            // called.
            then();
        },
        [](const std::string& text) { Step(text); });
    chat_->Start();
}

void Demo::ChatAndFeedbackStep() {
    Note("say hello in the ride chat and send feedback from the side panel's settings");
    // Uses the demo's own hold time, and its callback leads either to Fail or to a recorded fact
    // and the next step, not to both.
    chat_ = std::make_unique<ChatAndFeedback>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back("chatted in the ride, feedback sent");
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    chat_->Start();
}

}  // namespace nolvi::walk
