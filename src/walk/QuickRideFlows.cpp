/*
 * Rides a quick ride from start to end on one Orvane road: the road's page, QUICK RIDE, the popup
 * that confirms it, the dashboard, the popup that says it is ready, RIDE NOW and the riding page.
 * Frame polls the screen and moves one stage at a time, and popups are recognized by their text.
 * Once the ride has been shown, a RideEnd takes over the frames and its result becomes the tour's
 * result. A flag shared by the whole process tells other code when the road's actions are being
 * presented.
 */
#include "walk/QuickRideFlows.h"

#include <vector>

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/records/RoadRecords.h"
#include "platform/Engine.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat8Manager.h"
#include "roads_events/EventInfo.h"
#include "walk/Demo.h"
#include "walk/RideFlows.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// Each stage gets a fresh 15 seconds, hold stages too. A hold time therefore has to stay below 15,
// or the deadline strikes first.
constexpr double kStageSeconds = 15;
// Compared as a whole with the popup's message, so a change of wording in the app must be made
// here too or the stage times out.
constexpr const char* kCreated =
    "QUICK RIDE CREATED. YOU WILL BE NOTIFIED SHORTLY WHEN THE ORVANE ROAD IS READY.";
// The blank at the end is part of the comparison.
constexpr const char* kReady = "YOUR QUICK RIDE IS READY ";

// Kept outside the class because OrvaneActionsPresented is a free function without a tour at hand.
// It is up from the moment the road shows until QUICK RIDE is tapped, and Finish and the
// destructor lower it as well.
bool presenting = false;

Cat8Manager* OrvanePages() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->Cat8Manager.Get() : nullptr;
}

// Empty when no popup is open or it has no message, so callers can compare the result without
// checking for a popup first.
std::string PopupText() {
    PageManager* pm = PageManager::instance;
    if (!pm || !pm->currentPopupName) return "";
    Node* message = pm->GetNode().Find("CustomPopup/Message");
    Text* text = message ? message->GetComponent<Text>() : nullptr;
    return text ? text->text : "";
}

// The label doubles as the node's name in the popup. A button that exists but is inactive, itself
// or through a parent, counts as absent.
Node* PopupButton(const std::string& label) {
    PageManager* pm = PageManager::instance;
    Node* button = pm ? pm->GetNode().Find("CustomPopup/Buttons/" + label) : nullptr;
    return button && button->ActiveInHierarchy() ? button : nullptr;
}

bool AtPage(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key;
}

// Page 8-2 shows whichever road was opened last, so the road's id has to match as well as the
// page.
bool ShowsRoad() {
    Cat8Manager* orvane = OrvanePages();
    return AtPage("8-2") && orvane && orvane->currentM &&
           orvane->currentM->id == QuickRideTour::kRoadId;
}

}  // namespace

// The page is checked besides the flag, so the answer turns false as soon as another page is
// current, even while the tour still holds.
bool OrvaneActionsPresented() {
    return presenting && PageKey() == "8-2";
}

bool QuickRideReadyShown() {
    return PopupText() == kReady;
}

// `done` may be empty, but `step` is called without a check, so a caller has to pass one.
QuickRideTour::QuickRideTour(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

// A tour dropped halfway would otherwise leave the flag up for the rest of the run.
QuickRideTour::~QuickRideTour() {
    presenting = false;
}

void QuickRideTour::Start() {
    if (!OrvanePages()) {
        Finish("no Orvane roads pages");
        return;
    }
    // The stage is set before the road is requested, because the reply is ignored in any other
    // stage.
    stage_ = Stage::WaitRoad;
    deadline_ = After(kStageSeconds);
    if (!ShowsRoad()) ShowRoad();
}

// The Orvane roads step ends on this road's page; without it the road is fetched and shown here.
void QuickRideTour::ShowRoad() {
    APIManager* api = APIManager::instance;
    if (!api) {
        Finish("no web API client");
        return;
    }
    // The reply may arrive after the tour has finished or been destroyed. The lambdas hold only
    // this weak pointer, and they test it before touching any member.
    std::weak_ptr<bool> alive = alive_;
    api->Call<std::vector<std::shared_ptr<APIDef::OrvaneRoadInfo>>>(
        "roads/orvane?processed=1", std::nullopt,
        [this, alive](std::vector<std::shared_ptr<APIDef::OrvaneRoadInfo>> roads) {
            if (alive.expired() || stage_ != Stage::WaitRoad) return;
            for (const auto& road : roads)
                if (road && road->id == kRoadId) {
                    // The stage stays at WaitRoad here. Frame moves on when it sees the page with
                    // this road on it.
                    if (PageManager* pm = PageManager::instance) pm->JumpToPage("8", "2");
                    OrvanePages()->ShowDetailOR(road);
                    return;
                }
            Finish("the rider has no Orvane road " + std::to_string(kRoadId));
        },
        [this, alive](const std::string& error, const std::string&) {
            if (!alive.expired()) Finish("the Orvane roads did not load: " + error);
        });
}

void QuickRideTour::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    presenting = false;
    // Expires the weak pointers in pending replies, so a late one can't act on a finished tour.
    // All state is settled before the callback, which may start the next step.
    alive_.reset();
    if (done_) done_(error);
}

void QuickRideTour::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    // From here on RideEnd alone decides when the tour ends, and the stage deadline no longer
    // applies.
    if (rideEnd_) {
        rideEnd_->Frame();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        Finish(stage_ == Stage::WaitRoad        ? "the Orvane road's page did not show"
               : stage_ == Stage::WaitCreated   ? "the quick ride was not created"
               : stage_ == Stage::WaitDashboard ? "the dashboard did not open"
               : stage_ == Stage::WaitReady     ? "the quick ride did not get ready"
               : stage_ == Stage::WaitRiding    ? "the quick ride did not start"
                                                : "the quick ride stalled");
        return;
    }
    const auto next = [this](Stage stage) {
        stage_ = stage;
        deadline_ = After(kStageSeconds);
    };
    Cat8Manager* orvane = OrvanePages();
    if (!orvane) return;
    switch (stage_) {
        case Stage::WaitRoad:
            if (!ShowsRoad()) return;
            presenting = true;
            holdUntil_ = After(hold_);
            step_("Orvane road: " + orvane->currentM->label + ", QUICK RIDE under it");
            next(Stage::HoldActions);
            return;
        case Stage::HoldActions: {
            if (now < holdUntil_) return;
            Node* button =
                Engine::Get().Root().Find("MobileAPP/Pages/8-2/OrvaneActions/QuickRideBtn");
            if (!TapOn(button)) return;
            // Lowered only after a tap that worked. Until then the actions stay presented and the
            // next frame tries again.
            presenting = false;
            step_("Orvane road: QUICK RIDE");
            next(Stage::WaitCreated);
            return;
        }
        case Stage::WaitCreated: {
            const std::string text = PopupText();
            // Only the beginning is compared, since more text may follow it, and the full message
            // becomes the error. Without this check a refusal would show up only as a timeout.
            if (text.rfind("QUICK RIDE CREATION FAILED", 0) == 0) {
                Finish(text);
                return;
            }
            Node* ok = PopupButton("OK");
            // The tap comes last in the condition, so the OK of some other popup is left alone.
            if (text != kCreated || !ok || !TapOn(ok)) return;
            step_("quick ride: created as event " + orvane->quickRideID + ", OK");
            next(Stage::WaitDashboard);
            return;
        }
        case Stage::WaitDashboard:
            if (!AtPage("2-0")) return;
            step_("quick ride: the dashboard's events while the road server gets ready");
            next(Stage::WaitReady);
            return;
        case Stage::WaitReady:
            if (!QuickRideReadyShown() || !PopupButton("RIDE NOW")) return;
            holdUntil_ = After(hold_);
            next(Stage::HoldReady);
            return;
        case Stage::HoldReady: {
            if (now < holdUntil_) return;
            Node* ride = PopupButton("RIDE NOW");
            if (!ride || !TapOn(ride)) return;
            Cat6Manager* events = PageManager::instance->Cat6Manager.Get();
            const auto& info = events ? events->currentEventInfo : nullptr;
            // Serves the report only: a missing event or road gives "?" and the ride goes on.
            server_ = info && info->roadInfo ? info->roadInfo->uuid : "?";
            step_("quick ride: ready on " + server_ + ", RIDE NOW");
            next(Stage::WaitRiding);
            return;
        }
        case Stage::WaitRiding: {
            if (const std::string text = PopupText(); text.rfind("Unable to join ride", 0) == 0) {
                Finish("the riding page did not join the quick ride: " + text);
                return;
            }
            const CatXRiding* riding = PageManager::instance->CatXRiding.Get();
            // The page alone does not prove a ride. The riding mode has to be on and the ride
            // under way before this counts as riding.
            if (!AtPage("10-0") || !riding || !riding->ridingModeEnabled ||
                !riding->IsCurrentlyRiding())
                return;
            step_("quick ride: riding on the Screen App");
            facts_ = "quick ride ready on " + server_;
            holdUntil_ = After(hold_);
            next(Stage::HoldRiding);
            return;
        }
        case Stage::HoldRiding:
            if (now < holdUntil_) return;
            // Set before RideEnd starts, so that a result reported straight from Start is not
            // overwritten by this stage.
            stage_ = Stage::Ending;
            rideEnd_ = std::make_unique<RideEnd>(
                [this](const std::string& error) { Finish(error); }, step_, true, hold_);
            rideEnd_->Start();
            return;
        case Stage::Idle:
        case Stage::Ending:
        case Stage::Done:
            return;
    }
}

// The demo's step after the Orvane roads: a quick ride on the rider's own road.
void Demo::QuickRideStep() {
    Note("on the Orvane road's page QUICK RIDE, wait until it is ready, RIDE NOW, end the ride");
    quickRide_ = std::make_unique<QuickRideTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back(quickRide_->Facts());
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    quickRide_->Start();
}

// The walk's step after the event detail: a quick ride ridden and ended, then the profile.
void Walk::QuickRide() {
    Step("quick ride: on the rider's own Orvane road");
    quickRide_ = std::make_unique<QuickRideTour>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Step("quick ride failed: " + error);
                End(1);
                return;
            }
            // Each step receives the rest of the walk as its continuation: dashboard, workouts
            // library, equipment, checklist and survey, profile, ride history. A new step belongs
            // in this nesting at the place where it should run.
            DashboardThen([this] {
                WorkoutsLibraryThen([this] {
                    EquipmentThen([this] {
                        ChecklistAndSurveyThen([this] { ProfileThen([this] { RideHistory(); }); });
                    });
                });
            });
        },
        [](const std::string& text) { Step(text); }, 0);
    quickRide_->Start();
}

}  // namespace nolvi::walk
