// Scheduling an event on the shown Orvane road, the quick ride with its readiness poll, and the
// library's road carousel.
#include <string_view>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "app/SnapPageDots.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/WebNodes.h"
#include "backend/records/EventRecords.h"
#include "backend/records/RoadRecords.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "ride/WorkoutManager.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat8Manager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/EventInfo.h"
#include "roads_events/EventStart.h"
#include "roads_events/RoadsScroll.h"

namespace nolvi {
namespace {

using Player = WorkoutManager::WorkoutPlayer;

constexpr const char* kPoll = "QuickRidePoll";
constexpr double kFirstCheck = 1;
constexpr double kCheckPeriod = 3;
// Added to the UTC seconds in CreateORQuickRide, so the lead is 300 seconds.
constexpr std::int64_t kQuickRideLead = 5 * 60;  // the quick ride starts five minutes from now
constexpr int kQuickRideSection = 20;

// This helper and the ones below do nothing when the object they act on is gone, so late replies
// and popup buttons can call them without a check of their own.
void Wait(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

void Popup(const std::string& msg, std::vector<PageManager::CustomPopupButton> buttons) {
    if (PageManager* pm = PageManager::instance)
        pm->ShowCustomPopup("", msg, buttons, "", false, 200);
}

void Shown(const NodeRef& node, bool shown) {
    if (auto n = node.lock()) n->SetActive(shown);
}

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

// The event id goes into a request path: only a decimal number is taken.
bool IsDecimalId(std::string_view id) {
    // At most 18 digits, so every accepted id also fits a signed 64-bit number. "4711" passes; an
    // empty id, "-5" and "12/a" fail, so no sign, slash or blank can reach the status path.
    bool decimal = !id.empty() && id.size() <= 18;
    for (char c : id) decimal = decimal && c >= '0' && c <= '9';
    return decimal;
}

void OpenHome() {
    if (PageManager* pm = PageManager::instance) pm->JumpToPage("2", "0");
}

}  // namespace

// Hands the detail page's road to the event form; forRaces is passed through unchanged. The guard
// comes before the wait overlay goes up, because the early return has nothing that would take the
// overlay down again.
void Cat8Manager::ScheduleCurrentOrvaneRoad(bool forRaces) {
    PageManager* pm = PageManager::instance;
    Cat6Manager* events = pm ? pm->Cat6Manager.Get() : nullptr;
    if (!currentM || !events) {
        Log::Warning("Cat8Manager: no Orvane road to schedule");
        return;
    }
    // The form ends the overlay once its roads have come.
    Wait(true);
    events->OpenPreOrganizeEvent(std::to_string(currentM->id), forRaces);
}

// --- Quick ride ----------------------------------------------------------------------------------

void Cat8Manager::CreateORQuickRide() {
    // Only one quick ride is prepared at a time. The flag is set by CheckQuickRideReady, and
    // cleared when the ride is announced or by EndQuickRide.
    if (checkingQuickRide) {
        Popup("A QUICK RIDE IS ALREADY BEING PREPARED. YOU WILL BE NOTIFIED SHORTLY",
              {PageManager::CustomPopupButton(
                  "OK", [] {}, true)});
        return;
    }
    APIManager* api = APIManager::instance;
    if (!currentM || !api) {
        Log::Warning("Cat8Manager: no Orvane road for a quick ride");
        return;
    }
    // Borrowed from currentM and read only while the form is filled. The form holds its own
    // strings, so a change of currentM during the request does not alter what is sent.
    const APIDef::OrvaneRoadInfo& road = *currentM;
    const Clock& clock = GetEngine().GetClock();
    // The offset in force at the start, not now: a start across a clock change stays right.
    const EventStart start = EventStart::FromUnix(clock.UtcSeconds() + kQuickRideLead, clock);
    // The values are all sent as text. A road labelled "Hill" gives the name "Hill Quick Ride",
    // and road_id is the same numeric id that the scheduling form receives.
    FormFields form = {
        {"name", road.label + " Quick Ride"},
        {"description", "Orvane Road"},
        {"start_at", start.startAt},
        {"road_id", std::to_string(road.id)},
        {"start_section", "0"},
        {"laps", "1"},
        {"timezone", start.timezone},
        {"private", "1"},
        {"bots_random", "1"},
        {"type", "1"},
        {"banner_link", ""},
        {"bots_num", "10"},
        {"bots_min_pwr", "130"},
        {"bots_max_pwr", "300"},
        {"direction", "0"},
        {"params_preset", "0"},
    };
    // From here on the overlay must come down again: the success and the failure reply each end
    // with Wait(false), and neither has an earlier return.
    Wait(true);
    Ref<Cat8Manager> self(this);
    api->Call<std::shared_ptr<APIDef::OrganizeEventError>>(
        "race", std::move(form),
        [self](std::shared_ptr<APIDef::OrganizeEventError> created) {
            // A null reply gives an empty id, which CheckQuickRideReady turns away before it
            // starts a poll.
            const std::string id = created ? created->id : std::string();
            Log::Info("quick ride created " + id + " " + (created ? created->code : std::string()));
            Popup("QUICK RIDE CREATED. YOU WILL BE NOTIFIED SHORTLY WHEN THE ORVANE ROAD IS READY.",
                  {PageManager::CustomPopupButton(
                      "OK",
                      [] {
                          OpenHome();
                          PageManager* pm = PageManager::instance;
                          Cat2Home* home = pm ? pm->cat2Home.Get() : nullptr;
                          if (ActivityBrowser* browser = home ? home->browser.Get() : nullptr) {
                              // Sort and filter are set before the tab is opened and refreshed, so
                              // both already hold when the list is asked for. The browser is
                              // looked up on the tap, not when the popup is made.
                              browser->SortRoadsBySubscribedDir = true;
                              browser->eventFilter = 1;
                              browser->OpenEventTab();
                              browser->Refresh();
                          }
                      },
                      true)});
            if (Cat8Manager* me = self.Get()) {
                // The id has to be stored first, since CheckQuickRideReady takes no argument and
                // reads it from quickRideID. Popup and overlay are handled outside this block, so
                // they work even when the manager is gone.
                me->quickRideID = id;
                me->CheckQuickRideReady();
            }
            Wait(false);
        },
        [](const std::string& error, const std::string&) {
            // checkingQuickRide is left alone here, so after a failed creation the user can start
            // another quick ride at once.
            Popup("QUICK RIDE CREATION FAILED: " + error, {PageManager::CustomPopupButton(
                                                              "OK", [] { OpenHome(); }, true)});
            Log::Warning("Cat8Manager: quick ride failed: " + error);
            Wait(false);
        });
}

// Starts the poll for quickRideID. A repeating call asks for the race's status until a reply names
// a server; that reply shows the popup, and the following tick ends the repetition. A failed or
// still empty reply just leaves the next tick to ask again.
void Cat8Manager::CheckQuickRideReady() {
    // Checked before any state changes: a bad id leaves the flags, the wait node and a running
    // poll as they were. The log takes at most 40 characters of it.
    if (!IsDecimalId(quickRideID)) {
        Log::Error("Cat8Manager: the quick ride's id is no event id: \"" +
                   quickRideID.substr(0, 40) + "\"");
        return;
    }
    // A new quick ride is not yet announced, whatever the one before was.
    quickRideAnnounced = false;
    checkingQuickRide = true;
    Shown(quickRidewait, true);
    // Ticket of this poll, copied into its status replies. If poll 4 has a request under way and
    // EndQuickRide raises the counter to 5, the reply still carries 4 and is dropped.
    const int poll = ++quickRidePoll;
    // Built once and copied into the repeating call, so clearing quickRideID later does not change
    // the path of a request.
    const std::string path = "race/" + quickRideID + "/status";
    Ref<Cat8Manager> self(this);
    // Polls share one name, so the former one is cancelled before the new one is registered under
    // it.
    CancelInvoke(kPoll);
    InvokeRepeating(kPoll, kFirstCheck, kCheckPeriod, [self, poll, path] {
        Cat8Manager* me = self.Get();
        if (!me) return;
        // The end after an announcement happens here, one tick late, and does not raise
        // quickRidePoll; the wait node stays visible until then. The flag itself keeps further
        // replies quiet in the meantime.
        if (me->quickRideAnnounced) {
            Shown(me->quickRidewait, false);
            me->CancelInvoke(kPoll);
            return;
        }
        APIManager* api = APIManager::instance;
        if (!api) return;
        // A tick does not wait for the previous reply. When an answer takes longer than
        // kCheckPeriod, two requests are under way, and quickRideAnnounced keeps the second one
        // from showing the popup again.
        api->Call<std::shared_ptr<APIDef::RaceStatusData>>(
            path, std::nullopt,
            [self, poll](std::shared_ptr<APIDef::RaceStatusData> status) {
                Cat8Manager* me = self.Get();
                // A reply of an ended poll, or one after the announcement, changes nothing.
                if (!me || me->quickRidePoll != poll || me->quickRideAnnounced) return;
                // No server yet means the ride is not ready, so nothing changes and the poll goes
                // on.
                if (!status || status->server_uuid.empty()) return;
                me->quickRideAnnounced = true;
                // Cleared with the announcement and not at the poll's last tick, so a new quick
                // ride may be created right away. If that happens before the tick,
                // CheckQuickRideReady resets quickRideAnnounced and replaces the poll.
                me->checkingQuickRide = false;
                // A copy for the button, which may be tapped long after the status record has
                // gone.
                const std::string server = status->server_uuid;
                Popup("YOUR QUICK RIDE IS READY ",
                      {PageManager::CustomPopupButton(
                           "RIDE NOW",
                           [server] {
                               PageManager* pm = PageManager::instance;
                               Cat6Manager* events = pm ? pm->Cat6Manager.Get() : nullptr;
                               if (!events) return;
                               // Only two fields of the road record are set here: its uuid carries
                               // the server's uuid from the status reply, and the start section is
                               // fixed.
                               auto info = std::make_shared<EventInfo>();
                               info->roadInfo = std::make_shared<APIDef::RoadInfo>();
                               info->roadInfo->uuid = server;
                               info->roadInfo->start_section_normal = kQuickRideSection;
                               // Set before OnJoinRideClick, which is not handed the event as an
                               // argument.
                               events->currentEventInfo = info;
                               // A workout left from the events pages is not this ride's; one
                               // of a ride still running stays with it.
                               Player::MenuSelectedWorkout = nullptr;
                               if (Cat5Manager::CheckStartRide() == Cat5Manager::StartCheck::ok)
                                   Player::ResetCurrentWorkout();
                               events->OnJoinRideClick(false);
                           },
                           true),
                       PageManager::CustomPopupButton(
                           "LATER", [] {}, true)});
            },
            [](const std::string& error, const std::string&) {
                // The next check asks again.
                Log::Info("Cat8Manager: quick ride status failed: " + error);
            });
    });
}

// Cancelling stops further ticks, while raising the counter drops replies already under way; both
// are needed. It may be called with no poll running. quickRideAnnounced is left as it is, since
// the next poll resets it.
void Cat8Manager::EndQuickRide() {
    ++quickRidePoll;
    CancelInvoke(kPoll);
    checkingQuickRide = false;
    quickRideID.clear();
    Shown(quickRidewait, false);
}

// --- Road carousel -------------------------------------------------------------------------------

void Cat8Manager::ChangedRoadSelected(int nr) {
    auto* carousel = OR_HorizontalScrollView.Get();
    // An empty list or a position outside it changes nothing, so currentSelectedRoad keeps the
    // last valid choice.
    if (!carousel || nr < 0 || nr >= std::ssize(carousel->parameters.RoadsList)) return;
    const auto road = carousel->parameters.RoadsList[static_cast<std::size_t>(nr)];
    if (!road) return;
    currentSelectedRoad = nr;
    LoginManager* login = LoginManager::instance;
    // Without a logged-in user the road counts as someone else's and the edit tab is hidden.
    const bool own =
        login && login->loggedInUserInfo && road->organizer_uuid == login->loggedInUserInfo->uuid;
    Shown(editTabButton, own);
    if (SnapPageDots* dots = OR_SnapDots.Get()) dots->FocusToPage(nr);
    if (MobileGateway* gateway = MobileGateway::instance)
        gateway->SendNav("orvane_road_details", road->name);
    SetText(LengthTxt,
            PageManager::GetKMDistanceStringFromMeters(static_cast<float>(road->length), true, 1));
    SetText(ElevationTxt, PageManager::GetMeterDistanceStringFromMeters(
                              static_cast<float>(road->elevation), true, 0));
    // avg_slope is a fraction: 0.06 becomes 6 and is shown as "6% AVG".
    SetText(SlopeTxt,
            PageManager::FormatFixed(static_cast<float>(road->avg_slope * 100.0), 0) + "% AVG");
    APIManager* api = APIManager::instance;
    const auto base = api ? api->CurrentAPI() : std::nullopt;
    const std::string url =
        base.value_or("") + "road/get-nodes?name=" + road->name + "&type=race&direction=normal";
    // The whole address is the key into nodesDic. A missing dictionary counts as not loaded, so
    // the nodes are then requested each time.
    if (WebNodes* loader = webNodes.Get(); loader && !(nodesDic && nodesDic->Contains(url)))
        loader->LoadNodes(url, road->nodes_version);
    std::shared_ptr<APIDef::SegmentData> segments;
    // Segments may be shorter than RoadsList; a road without an entry is drawn with null segments.
    if (static_cast<std::size_t>(nr) < carousel->parameters.Segments.size())
        segments = carousel->parameters.Segments[static_cast<std::size_t>(nr)];
    // Gets the same address as the loader above, so the two must stay identical for the map to
    // refer to the nodes requested here. Only the text "1" counts as flipped.
    if (ElevationRenderer* map = OR_ElevationMap.Get())
        map->Display(url, road->flipped == "1", segments);
    Shown(processingRoadInfoContainer, true);
    // Both scheduling buttons become usable once a road is chosen and carry its label. A missing
    // button or "Label" child is skipped.
    for (const auto& button : {ScheduleRacesBtn, ScheduleGrouRidesBtn}) {
        Button* b = button.Get();
        if (!b) continue;
        b->interactable = true;
        if (Node* label = b->GetNode().Find("Label"))
            if (auto* t = label->GetComponent<Text>()) t->text = road->label;
    }
}

}  // namespace nolvi
