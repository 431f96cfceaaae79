/*
 * Drives the checklist page and the survey popup by tapping their nodes, as a state machine polled
 * from Frame. Start opens the page and arms the first deadline; after that a Frame call handles
 * one stage, returns while its condition is unmet, and otherwise acts and moves on. Wait stages
 * watch the live page for a result, Hold stages let time pass first, and a stage that outlives its
 * deadline ends the run with an error. The Demo and Walk steps at the end own the tour and differ
 * in hold time and in what they do with its outcome.
 */
#include "walk/OnboardFlows.h"

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "home/DiscoveryManager.h"
#include "home/QuizManager.h"
#include "platform/Engine.h"
#include "platform/ui/Text.h"
#include "walk/Demo.h"
#include "walk/Status.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// Limit for one stage, renewed at each change of stage. A hold counts against it, so a hold of 15
// s or more would time out.
constexpr double kStageSeconds = 15;
constexpr const char* kPage = "MobileAPP/Pages/2-4";
constexpr const char* kPopup = "MobileAPP/VerticalOptionsPopup";

// Null means absent or hidden, so the result serves both as a visibility test and as a tap target.
Node* Find(const std::string& path) {
    Node* n = Engine::Get().Root().Find(path);
    return n && n->ActiveInHierarchy() ? n : nullptr;
}

bool AtChecklist() {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == "2-4";
}

// Counts the check marks visible on the page, not the manager's own record. For n = 2 the node is
// MobileAPP/Pages/2-4/DItem2/LeftImgChecked.
int DoneCount() {
    int done = 0;
    for (int n = 1; n <= DiscoveryManager::kItemCount; ++n)
        if (Find(std::string(kPage) + "/" + ("DItem" + std::to_string(n)) + "/LeftImgChecked"))
            ++done;
    return done;
}

std::string QuestionShown() {
    Node* title = Find(std::string(kPopup) + "/Title");
    Text* text = title ? title->GetComponent<Text>() : nullptr;
    return text ? text->text : "";
}

}  // namespace

const std::vector<OnboardTour::Choice>& OnboardTour::Branch() {
    // The order must be the order in which the popup asks, since answered_ is the index. Questions
    // are compared whole and answers are used as node names under Options, so both must match to
    // the letter.
    static const std::vector<Choice> branch = {
        {"How often do you ride indoors?", "Every week"},
        {"What do you ride for?", "Fun with friends"},
        {"Would you join a group ride?", "Yes"},
    };
    return branch;
}

OnboardTour::OnboardTour(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

OnboardTour::~OnboardTour() = default;

void OnboardTour::Start() {
    PageManager* pm = PageManager::instance;
    // Finish may therefore run before Start returns.
    if (!pm || !QuizManager::instance) {
        Finish("no checklist page or survey");
        return;
    }
    // The dashboard's GETTING STARTED entry leads here; until it exists the page is opened
    // directly.
    step_("checklist: page \"Getting started\" opened directly (the dashboard entry comes later)");
    pm->JumpToPage("2", "4");
    stage_ = Stage::WaitChecklist;
    deadline_ = After(kStageSeconds);
}

void OnboardTour::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    // Set before the callback, so a call to Finish or Frame from inside it finds the tour already
    // done.
    stage_ = Stage::Done;
    if (done_) done_(error);
}

void OnboardTour::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        Finish(stage_ == Stage::WaitChecklist  ? "the checklist page did not show"
               : stage_ == Stage::WaitQuestion ? "the survey question did not show"
               : stage_ == Stage::WaitPosted   ? "the survey did not end"
               : stage_ == Stage::WaitTicked   ? "the tour was not ticked"
                                               : "the checklist stalled");
        return;
    }
    // Renews only the deadline; a stage that leads to a Hold sets holdUntil_ itself.
    const auto next = [this](Stage stage) {
        stage_ = stage;
        deadline_ = After(kStageSeconds);
    };
    switch (stage_) {
        case Stage::WaitChecklist:
            if (!AtChecklist()) return;
            // The server's state comes in while the page is held.
            holdUntil_ = After(hold_);
            next(Stage::HoldChecklist);
            return;
        case Stage::HoldChecklist: {
            if (now < holdUntil_) return;
            doneAtStart_ = DoneCount();
            step_("checklist: " + std::to_string(doneAtStart_) +
                  "/8 done, ANSWER THE RIDER SURVEY");
            if (!TapOn(Find(std::string(kPage) + "/SurveyBtn"))) return;
            next(Stage::WaitQuestion);
            return;
        }
        case Stage::WaitQuestion:
            // After an answer the old question may still be up and does not match the next one, so
            // the stage waits. With answered_ at 1 it waits for "What do you ride for?".
            if (QuestionShown() != Branch()[answered_].question) return;
            holdUntil_ = After(answered_ == 0 ? hold_ : 0.3);  // the options laid out
            next(Stage::HoldQuestion);
            return;
        case Stage::HoldQuestion: {
            if (now < holdUntil_) return;
            const Choice& choice = Branch()[answered_];
            // Tapped before the count goes up, so a tap that is not taken is tried again with the
            // same choice.
            if (!TapOn(Find(std::string(kPopup) + "/Options/" + choice.answer))) return;
            step_("survey: " + std::string(choice.question) + " " + choice.answer);
            ++answered_;
            // With three choices, the first two answers lead back to WaitQuestion and the third to
            // WaitPosted.
            next(answered_ < Branch().size() ? Stage::WaitQuestion : Stage::WaitPosted);
            return;
        }
        case Stage::WaitPosted:
            // The popup's disappearance is the sign used here that the survey has ended.
            if (Find(kPopup)) return;
            step_("survey: answered " + std::to_string(answered_) + " and posted, TOUR");
            if (!TapOn(Find(std::string(kPage) + "/DItem2/Button"))) return;
            next(Stage::WaitTicked);
            return;
        case Stage::WaitTicked:
            if (!Find(std::string(kPage) + "/DItem2/LeftImgChecked")) return;
            // The tour's first screen showed over the app; the rider leaves it.
            if (LoginManager* login = LoginManager::instance) login->ShowTutorialScreen(-1);
            step_("checklist: the tour ticked, " + std::to_string(DoneCount()) + "/8 done");
            facts_ = "checklist " + std::to_string(doneAtStart_) + "/8 done, survey answered " +
                     std::to_string(answered_) + ", tour ticked";
            holdUntil_ = After(hold_);
            next(Stage::HoldTicked);
            return;
        case Stage::HoldTicked:
            if (now < holdUntil_) return;
            Finish("");
            return;
        case Stage::Idle:
        case Stage::Done:
            return;
    }
}

// The demo's step after the quick ride: the checklist and the survey.
void Demo::ChecklistAndSurveyStep() {
    Note("on the checklist page ANSWER THE RIDER SURVEY, answer along a branch, then TOUR");
    // Stored before Start is called, because the callback reads the tour through onboard_.
    onboard_ = std::make_unique<OnboardTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back(onboard_->Facts());
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    onboard_->Start();
}

// The walk's step after the quick ride: the checklist and the survey, then `then`.
void Walk::ChecklistAndSurveyThen(std::function<void()> then) {
    Step("checklist: the survey and the tour");
    // With a hold of 0 the Hold stages pass on the next frame, except the 0.3 s before the second
    // and third answers.
    onboard_ = std::make_unique<OnboardTour>(
        [this, then = std::move(then)](const std::string& error) {
            if (!error.empty()) {
                Step("checklist failed: " + error);
                End(1);
                return;
            }
            then();
        },
        [](const std::string& text) { Step(text); }, 0);
    onboard_->Start();
}

}  // namespace nolvi::walk
