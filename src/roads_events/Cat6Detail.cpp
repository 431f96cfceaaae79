// An event's detail page: its road, organiser, countdown, results or sign-ups and workout, and
// signing up, leaving, cancelling, sharing and joining.
#include <algorithm>
#include <utility>

#include "app/DeepLinkingManager.h"
#include "app/LocalDateTime.h"
#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/NotificationsManager.h"
#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "app/PageStackManager.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/WebDelete.h"
#include "backend/WebImage.h"
#include "backend/WebNodes.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutManager.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/EventInfo.h"
#include "roads_events/EventsScroll.h"

namespace nolvi {

namespace {

using Player = WorkoutManager::WorkoutPlayer;

constexpr const char* kRefresh = "UpdateDetail";
constexpr const char* kRefreshOnce = "UpdateDetailOnce";
constexpr const char* kCountdown = "timerFiller";
constexpr double kRefreshSeconds = 5;
// The lists are filled shortly after the page itself. When the delay ends, the page must be shown
// with the same event, or the fill is dropped.
constexpr double kSignUpsDelay = 0.1;
constexpr double kWorkoutDelay = 0.3;
constexpr double kResultsDelay = 0.5;
constexpr const char* kRaceStarted = "The race has started.\nYou can no longer join.";

// Null when there is no login manager, nobody is logged in or the user's data is absent, so
// callers have to test it. The pointer is shared with the login manager, not a copy of the user.
std::shared_ptr<LoginManager::UserInfo> LoggedInUser() {
    LoginManager* login = LoginManager::instance;
    if (!login || !login->isLoggedIn) return nullptr;
    return login->loggedInUserInfo;
}

void WaitOverlay(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

void Popup(const std::string& title, const std::string& msg,
           std::vector<PageManager::CustomPopupButton> buttons) {
    if (PageManager* pm = PageManager::instance) pm->ShowCustomPopup(title, msg, buttons);
}

// A node that is gone or was never assigned is skipped, so the page still works when one of its
// controls is absent.
void Shown(const NodeRef& node, bool shown) {
    if (auto n = node.lock()) n->SetActive(shown);
}

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

// Without a country, or without a sprite for its code, the sprite is emptied and the node hidden,
// so the flag of an event shown before does not stay behind.
void SetFlag(const Ref<Image>& image, const std::shared_ptr<APIDef::CountriesData>& country) {
    Image* flag = image.Get();
    if (!flag) return;
    const auto sprite =
        country ? PageManager::GetFlagSprite(country->code1) : std::optional<std::string>();
    flag->sprite = sprite.value_or("");
    flag->GetNode().SetActive(sprite.has_value());
}

ActivityBrowser* HomeBrowser() {
    PageManager* pm = PageManager::instance;
    Cat2Home* home = pm ? pm->cat2Home.Get() : nullptr;
    return home ? home->browser.Get() : nullptr;
}

// Takes taps or not, and looks it: the main action's style, or the disabled one.
void SetJoinEnabled(const Ref<Button>& join, const Ref<Text>& label, bool enabled) {
    const theme::ButtonStyle& style = enabled ? theme::kPrimaryButton : theme::kDisabledButton;
    if (Button* b = join.Get()) {
        b->interactable = enabled;
        if (Image* fill = b->GetNode().GetComponent<Image>()) fill->color = style.fill;
    }
    if (Text* t = label.Get()) t->color = style.label.color;
}

// Gives 0 also when the event data has not arrived. Code that must tell nobody signed up from not
// known yet has to test fullEventData itself, as the participants line does.
int SubscriberCount(const EventInfo& info) {
    return info.fullEventData ? static_cast<int>(info.fullEventData->subscribers.size()) : 0;
}

// start_in is the number of seconds left, which the countdown lowers; start_at is the fixed start
// time. The second line therefore stays the same while the first one runs.
std::string StartsIn(const APIDef::RaceStatusData& status) {
    return "Starts in: " + NolviUtils::TimeUntilSeconds(status.start_in) + "\n" +
           NolviUtils::GetHumanReadableDate(static_cast<double>(status.start_at));
}

// The event kind that the details line ends with.
std::string KindText(const APIDef::RoadInfo& road) {
    // The preset is tested before the type, so a road of type 1 with preset 2 reads ELIMINATION
    // and not RACE. The leading spaces set the word apart from the lap count it is appended to.
    if (road.params_preset == 2) return "        ELIMINATION";
    if (road.params_preset == 1) return "        TIME TRIAL";
    if (road.type == 3)
        return road.event_type == "challenge" ? "        CHALLENGE" : "        GROUP RIDE";
    if (road.type == 1) return "        RACE";
    return "";
}

}  // namespace

// A value in the settings replaces the default. All trailing slashes are removed, so a caller can
// append a path that begins with one and get a single slash.
std::string Cat6Manager::WebAppUrl() {
    std::string base = kDefaultWebAppUrl;
    Engine* engine = Engine::Current();
    if (engine && engine->GetPlatform().settings)
        base = engine->GetPlatform().settings->GetString(kWebAppUrlKey, kDefaultWebAppUrl);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// The result is more than an address: it is also the key of the roads' node cache, so the same
// road and direction must give exactly the same string. Any flipped value other than "1" counts as
// the normal direction.
std::string Cat6Manager::getNodesUrl(const APIDef::RoadInfo& road) {
    std::string base;
    if (APIManager* api = APIManager::instance) base = api->CurrentAPI().value_or("");
    return base + "road/get-nodes?name=" + url::EncodeQueryValue(road.name) + "&type=race" +
           "&direction=" + (road.flipped == "1" ? "reversed" : "normal");
}

bool Cat6Manager::DetailPageShown() const {
    PageManager* pm = PageManager::instance;
    MAPage* shown =
        pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
    // The first test matters when there is no current page and no detail page: two null pointers
    // would otherwise compare as equal.
    return shown && shown == detailPage.Get();
}

// --- Opening ------------------------------------------------------------------------------------

void Cat6Manager::OpenDetailEvent(std::shared_ptr<EventInfo> eventInfo, bool navigate,
                                  std::shared_ptr<APIDef::WorkoutInfo> workout, bool fetched) {
    // Checked before anything is sent, so the Screen App never shows an event the phone does
    // not open.
    if (!eventInfo || !eventInfo->roadInfo) {
        Log::Warning("Cat6Manager: no event to open");
        return;
    }
    if (!LoggedInUser()) {
        Log::Warning("Cat6Manager: nobody logged in to open the event");
        return;
    }
    const APIDef::RoadInfo& road = *eventInfo->roadInfo;
    // The message joins the code and the type with an underscore, so a group ride, type 3, ends in
    // "_3".
    if (navigate)
        if (MobileGateway* gateway = MobileGateway::instance)
            gateway->SendNav("event", road.code + "_" + std::to_string(road.type));

    // The countdown and the refresh of the event shown before belong to it alone.
    if (eventInfo != currentEventInfo) {
        // setDetailPageInfo starts a countdown only when none is running. Left running, the old
        // one would keep the new event from getting its own.
        waitCor.Stop();
        waitCor = {};
        CancelInvoke(kRefresh);
    }
    // Set at once, while currentEventInfo follows when the page is filled. Between the two,
    // replies may still arrive for an event opened earlier; comparing with this field is how the
    // callbacks below notice that.
    openedEventInfo = eventInfo;

    Shown(shareControl,
          road.do_not_share == 0 && eventInfo->status != EventInfo::Status::completed);
    // OnJoinRideClick assigns whatever workout is set here, so the one from an event opened
    // earlier has to go first.
    Player::MenuSelectedWorkout = nullptr;
    WaitOverlay(true);
    if (WorkoutGraph* graph = detailWorkoutGraph.Get()) graph->ResetGraph();

    Ref<Cat6Manager> self(this);
    auto show = [self, eventInfo] {
        Cat6Manager* me = self.Get();
        // Another event was opened meanwhile: its page wins.
        if (!me || me->openedEventInfo != eventInfo) return;
        // The jump comes before the fill, because the fill starts its countdown only if the detail
        // page is the current one.
        if (PageManager* pm = PageManager::instance) pm->JumpToPage("6", "4");
        me->setDetailPageInfo(eventInfo);
        me->SetDetailEventSection(0);
    };
    // With fetched set, the data is already in eventInfo and the page opens at once. Otherwise the
    // event data is requested first and the race status after it. What the callbacks receive is
    // ignored: the fill reads both from eventInfo and copes with either being absent.
    if (fetched)
        show();
    else
        eventInfo->GetEventData([eventInfo, show](std::shared_ptr<APIDef::FullEventData>) {
            eventInfo->GetRaceStatus([show](std::shared_ptr<APIDef::RaceStatusData>) { show(); });
        });

    // A workout the caller asked for and did not get is not asked for again.
    if (road.workout_id.empty() || (fetched && !workout)) {
        Shown(detailWorkout, false);
        return;
    }
    // Both callers make sure that the workout is not null, since it is dereferenced here. The
    // opened event is compared once more because the request may have taken a while.
    auto use = [self, eventInfo](std::shared_ptr<APIDef::WorkoutInfo> w) {
        Cat6Manager* me = self.Get();
        if (!me || me->openedEventInfo != eventInfo) return;
        Shown(me->detailWorkout, true);
        Player::MenuSelectedWorkout = w;
        if (WorkoutGraph* graph = me->detailWorkoutGraph.Get()) graph->SetupGraph(w, false);
        SetText(me->detailWorkoutDuration, NolviUtils::TimeUntilSeconds(w->duration));
        const auto user = LoggedInUser();
        SetText(me->detailWorkoutFTP, "Current: " + std::to_string(user ? user->ftp : 0));
        SetText(me->detailWorkoutIF, PageManager::FormatFixed(w->ifs, 0));
        SetText(me->detailWorkoutTSS, PageManager::FormatFixed(w->tss, 0));
        WaitOverlay(false);
    };
    // Copied, because the delayed call runs after this function has returned and must not depend
    // on the road reference.
    const std::string workoutId = road.workout_id;
    Invoke("DetailWorkout", kWorkoutDelay, [self, eventInfo, workout, workoutId, use] {
        Cat6Manager* me = self.Get();
        if (!me || me->openedEventInfo != eventInfo) return;
        if (workout) {
            // Changes the caller's own workout object, not a copy, and only while the selected
            // event type is 3. A workout fetched below gets this type in every case.
            if (me->currentEventTypeSelected == 3)
                workout->type = APIDef::WorkoutInfo::WorkoutType::GroupRideWorkout;
            use(workout);
            return;
        }
        // An id that yields no path ends here without a request, and the overlay raised above is
        // taken down.
        const auto path = EventInfo::WorkoutPath(workoutId);
        APIManager* api = APIManager::instance;
        if (!path || !api) {
            WaitOverlay(false);
            return;
        }
        api->Call<std::shared_ptr<APIDef::WorkoutInfo>>(
            *path, std::nullopt,
            [use](std::shared_ptr<APIDef::WorkoutInfo> w) {
                if (!w) {
                    Log::Warning("Cat6Manager: the event's workout came back empty");
                    WaitOverlay(false);
                    return;
                }
                w->type = APIDef::WorkoutInfo::WorkoutType::GroupRideWorkout;
                use(std::move(w));
            },
            [](const std::string& error, const std::string&) {
                Log::Warning("Cat6Manager: the event's workout failed: " + error);
                WaitOverlay(false);
            });
    });
}

namespace {

// Whether tab i is offered: its button shown (a tab without a button is always there).
bool Offered(const std::vector<Ref<MenuButton>>& tabs, int i) {
    // An index without a button counts as offered, so a window that has no tab is not locked away.
    // Only an existing button that is switched off withdraws its tab.
    if (i < 0 || static_cast<std::size_t>(i) >= tabs.size()) return true;
    MenuButton* button = tabs[static_cast<std::size_t>(i)].Get();
    return !button || button->GetNode().ActiveSelf();
}

}  // namespace

void Cat6Manager::SetDetailEventSection(int nr) {
    detailSection = nr;
    // Selecting one deselects the others of its group.
    if (nr >= 0 && static_cast<std::size_t>(nr) < detailEventButtons.size())
        if (MenuButton* button = detailEventButtons[static_cast<std::size_t>(nr)].Get())
            button->Select();
    // A window shows with its tab; the results and sign-ups only while their tab is offered.
    for (std::size_t i = 0; i < detailEventWindows.size(); ++i) {
        // Windows and buttons are matched by position, so window i belongs to button i and both
        // lists must keep the same order.
        const int tab = static_cast<int>(i);
        Shown(detailEventWindows[i], tab == nr && Offered(detailEventButtons, tab));
    }
    // The sign-ups list drops its rows while hidden: opening its window fills it again from the
    // event's data, unless the page's own fill is still to come.
    if (nr == 2 && Offered(detailEventButtons, 2) && !IsInvoking("DetailSignUps") &&
        currentEventInfo && currentEventInfo->fullEventData) {
        const auto& riders = currentEventInfo->fullEventData->subscribers;
        Shown(noSignUps, riders.empty());
        if (auto* list = signedUsersList.Get()) list->Setup(riders);
    }
}

// --- Filling ------------------------------------------------------------------------------------

void Cat6Manager::enableJoinBtn(const EventInfo& eventInfo) {
    // The button is shown in either case, but takes taps only with enough riders. With a minimum
    // of 5 and 3 sign-ups it is disabled and reads "2 more riders required to start". With nobody
    // logged in the minimum is 0, so it is enabled.
    Shown(joinControl, true);
    const auto user = LoggedInUser();
    const int minimum = user ? user->min_subscribers : 0;
    const int count = SubscriberCount(eventInfo);
    const bool enough = count >= minimum;
    SetText(joinLabel, enough
                           ? "JOIN EVENT"
                           : std::to_string(minimum - count) + " more riders\n required to start");
    SetJoinEnabled(joinButton, joinLabel, enough);
}

// Opening, the countdown's end, each refresh and a sign-up all come through here, often for the
// same event. The fill therefore has to bring every control to its state from scratch, whatever
// the last one left. It does nothing while stopRefresh is set.
void Cat6Manager::setDetailPageInfo(std::shared_ptr<EventInfo> eventInfo) {
    if (stopRefresh) return;
    if (!eventInfo || !eventInfo->roadInfo) {
        Log::Warning("Cat6Manager: no event to fill the detail page with");
        WaitOverlay(false);
        return;
    }
    // Not const, because the road's uuid may be replaced further down.
    APIDef::RoadInfo& road = *eventInfo->roadInfo;

    // 1. Controls start hidden; the state below shows the ones that apply.
    currentEventInfo = eventInfo;
    for (const NodeRef& control :
         {deleteControl, leaveControl, signUpControl, joinControl, watchControl})
        Shown(control, false);
    // The last fill may have left the button disabled and in the disabled colours; the branches
    // below rely on starting from the enabled look.
    SetJoinEnabled(joinButton, joinLabel, true);

    // 2. Elevation profile from the roads page's node cache.
    const std::string nodesUrl = getNodesUrl(road);
    PageManager* pm = PageManager::instance;
    if (Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr)
        if (WebNodes* loader = roads->webNodes.Get())
            if (!roads->nodesDic->Contains(nodesUrl))
                loader->LoadNodes(nodesUrl, road.nodes_version);
    if (ElevationRenderer* elev = detailElevation.Get()) {
        elev->Clear();
        elev->Display(nodesUrl, false);
    }

    // 3. and 4. Texts.
    SetText(detailName, NolviUtils::ToUpper(eventInfo->name));
    SetFlag(detailRoadFlag, road.country);
    SetText(detailOrganizer, road.organizer);
    SetFlag(detailOrganizerFlag, road.organizer_country);
    SetText(detailLocation, NolviUtils::ToUpper(road.event_road_label) + ", " +
                                NolviUtils::ToUpper(road.country ? road.country->name : ""));
    // Length and climb are for the whole event: a road of 5000 m with 3 laps shows the distance
    // for 15000 m. The slope is an average and stays the same over any number of laps, so it is
    // only turned into a percentage: 0.05 reads 5 %.
    const float laps = static_cast<float>(road.laps);
    std::string details = PageManager::GetKMDistanceStringFromMeters(
                              static_cast<float>(road.length) * laps, true, 1) +
                          "    " +
                          PageManager::GetMeterDistanceStringFromMeters(
                              static_cast<float>(road.elevation) * laps, true, 0) +
                          "    " + PageManager::FormatFixed(road.avg_slope * 100.0f, 0) +
                          " %    LAPS: " + std::to_string(road.laps);
    if (eventInfo->activityType == 1) details += KindText(road);
    SetText(detailDetails, details);

    // 5. Banner, description, lists emptied.
    if (road.banner_url != currentImageurl) {
        // Loaded only when the address has changed, so a refresh of the same event does not fetch
        // its picture again.
        if (WebImage* banner = detailBanner.Get()) banner->LoadImage(road.banner_url);
        currentImageurl = road.banner_url;
    }
    SetText(detailDescription, road.simple_description);
    if (auto* results = resultsList.Get()) results->Clear();
    Shown(noSignUps, false);

    // Switches a tab's button on or off. Index 1 is the results and 2 the sign-ups; the details at
    // index 0 are left alone.
    auto tab = [this](std::size_t i, bool shown) {
        if (i < detailEventButtons.size())
            if (MenuButton* b = detailEventButtons[i].Get()) b->GetNode().SetActive(shown);
    };
    Ref<Cat6Manager> self(this);
    // The delayed fills still belong on the page only while it shows their event.
    auto stillShowing = [self, eventInfo]() -> Cat6Manager* {
        // Null when the manager is gone, another event has been filled in or the rider has left
        // the page; the callers then stop without touching the lists.
        Cat6Manager* me = self.Get();
        return me && me->currentEventInfo == eventInfo && me->DetailPageShown() ? me : nullptr;
    };

    if (eventInfo->status == EventInfo::Status::completed) {
        // 6. Finished: its results, unless a workout stands in their place.
        SetText(detailTime, "This event has finished.\n" + NolviUtils::GetHumanReadableDate(
                                                               static_cast<double>(road.start_at)));
        // No sign-ups to count; the text of an event shown before goes.
        SetText(detailParticipants, "");
        // A finished event with a workout gets neither a results tab nor a results fill.
        const bool results = road.workout_id.empty();
        tab(1, results);
        tab(2, false);
        if (results)
            Invoke("DetailResults", kResultsDelay, [stillShowing, eventInfo] {
                Cat6Manager* me = stillShowing();
                if (!me || !eventInfo->fullEventData) return;
                if (auto* list = me->resultsList.Get())
                    list->Setup(eventInfo->fullEventData->results,
                                eventInfo->fullEventData->results_type);
            });
    } else {
        // 7. Upcoming or under way: its sign-ups.
        tab(1, false);
        tab(2, true);
        Invoke("DetailSignUps", kSignUpsDelay, [stillShowing, eventInfo] {
            Cat6Manager* me = stillShowing();
            if (!me || !eventInfo->fullEventData) return;
            const auto& riders = eventInfo->fullEventData->subscribers;
            Shown(me->noSignUps, riders.empty());
            if (auto* list = me->signedUsersList.Get()) list->Setup(riders);
        });
        const auto user = LoggedInUser();
        if (user && eventInfo->raceStatusData) {
            APIDef::RaceStatusData& status = *eventInfo->raceStatusData;
            // start_in counts whole seconds, so 1 still shows the countdown and 0 means started,
            // the value at which timerFiller ends its loop.
            const bool started = status.start_in < 1;
            if (started)
                SetText(detailTime,
                        road.type == 3
                            ? "The ride has started.\nYou will appear close to event owner."
                            : kRaceStarted);
            else
                SetText(detailTime, StartsIn(status));
            const int count = SubscriberCount(*eventInfo);
            if (eventInfo->fullEventData)
                SetText(detailParticipants,
                        std::to_string(count) + (status.signed_up
                                                     ? " SIGNED UP \nYou have already signed up!"
                                                     : " SIGNED UP"));
            else
                SetText(detailParticipants, "");
            // For a race under way none of the controls is brought back, and this fill starts
            // neither a countdown nor a repeat. A group ride that has started still goes on, as it
            // can be joined late.
            if (!(started && road.type == 1)) {
                if (status.signed_up && !status.server_uuid.empty()) {
                    enableJoinBtn(*eventInfo);
                    // OnJoinRideClick starts the ride with road.uuid, so the uuid the status names
                    // has to be in place before the rider can tap the button.
                    road.uuid = status.server_uuid;
                } else if (road.organizer_uuid == user->uuid) {
                    // The organiser can cancel the event and sees the join button as well, but
                    // disabled: it becomes usable through the branch above, once the status says
                    // signed up and names a server.
                    Shown(deleteControl, true);
                    Shown(joinControl, true);
                    const int minimum = user->min_subscribers;
                    SetText(joinLabel, count >= minimum ? "JOIN EVENT"
                                                        : std::to_string(minimum - count) +
                                                              " more riders\n required to start");
                    SetJoinEnabled(joinButton, joinLabel, false);
                } else {
                    Shown(status.signed_up ? leaveControl : signUpControl, true);
                }
                // Two countdowns would both take a second off the same start_in and make it run
                // twice as fast, so a refresh leaves a running one alone.
                if (!waitCor.Running() && status.start_in > 0 && DetailPageShown())
                    waitCor = StartCoroutine(timerFiller(eventInfo), kCountdown);
                // Cancelled first, so that fills do not pile up repeats; the next refresh is due 5
                // seconds after this fill.
                CancelInvoke(kRefresh);
                InvokeRepeating(kRefresh, kRefreshSeconds, kRefreshSeconds, [self] {
                    if (Cat6Manager* me = self.Get()) me->UpdateDetail();
                });
            }
        } else if (user) {
            // No race status: the event counts as under way.
            CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr;
            // Joining is offered unless the rider is already riding this very event, recognised by
            // its uuid.
            if (!riding || !riding->currentRoadInfo || riding->currentRoadInfo->uuid != road.uuid) {
                Log::Info("Event is ongoing");
                enableJoinBtn(*eventInfo);
            }
            // For a race this takes back the join button that was enabled just above.
            if (road.type == 1) {
                SetText(detailTime, kRaceStarted);
                Shown(joinControl, false);
            } else {
                SetText(detailTime, "");
            }
            SetText(detailParticipants, "");
        }
    }
    // The windows stay: a refresh keeps the tab the rider chose (an event's tabs never change
    // between its fills; a newly opened one starts on its details).
    // 9.
    WaitOverlay(false);
}

// Takes the event by value, so the coroutine keeps it alive across its waits even when another
// event is opened.
Routine Cat6Manager::timerFiller(std::shared_ptr<EventInfo> eventInfo) {
    auto running = [this, eventInfo] {
        // Ends at zero, when the status is gone, when the page is left or when another event takes
        // its place. It is tested before each wait.
        return eventInfo->raceStatusData && eventInfo->raceStatusData->start_in > 0 &&
               DetailPageShown() && currentEventInfo == eventInfo;
    };
    while (running()) {
        co_await Wait(1);
        // A failed refresh may have taken the status away during the wait.
        if (!eventInfo->raceStatusData) break;
        // Fetched anew after every wait, because a refresh may have replaced the status object; a
        // reference kept from the round before could point to a deleted one.
        APIDef::RaceStatusData& status = *eventInfo->raceStatusData;
        // Counts down locally between two refreshes; a new status from the server then sets the
        // value again.
        --status.start_in;
        Text* time = detailTime.Get();
        if (!time) {
            Log::Error("Cat 6, error caught! break!");
            break;
        }
        time->text = StartsIn(status);
    }
    // Another event's page is not this countdown's to fill.
    if (currentEventInfo == eventInfo) setDetailPageInfo(eventInfo);
    // Released at the end, so that a later fill finds no countdown running and can start one.
    waitCor = {};
}

// One round of refreshing: the race status, then the event data, then the fill. The data is
// requested only after a status has arrived, so the page is not refilled from half a reply.
void Cat6Manager::UpdateDetail() {
    if (!currentEventInfo) {
        Log::Info("current event info is null!");
        return;
    }
    Ref<Cat6Manager> self(this);
    std::shared_ptr<EventInfo> info = currentEventInfo;
    info->GetRaceStatus([self, info](std::shared_ptr<APIDef::RaceStatusData> status) {
        Cat6Manager* me = self.Get();
        if (!me) return;
        if (!status) {
            // Without a status the repeat ends and the page keeps what it shows. Another fill is
            // needed to start it again.
            me->CancelInvoke(kRefresh);
            return;
        }
        info->GetEventData([self](std::shared_ptr<APIDef::FullEventData>) {
            Cat6Manager* me = self.Get();
            if (!me) return;
            if (me->DetailPageShown()) {
                // Fills in the event that is current now, which may be a different one from when
                // the requests were sent.
                me->setDetailPageInfo(me->currentEventInfo);
            } else {
                // Once the page has been left, the countdown and the repeat both stop, so no
                // requests go out for a page nobody sees. Opening an event starts them again
                // through the fill.
                me->waitCor.Stop();
                me->waitCor = {};
                me->CancelInvoke(kRefresh);
            }
        });
    });
}

// --- Actions ------------------------------------------------------------------------------------

void Cat6Manager::OnJoinRideClick(bool spectate) {
    // Has to come before the start message below, which sends the id of the current workout.
    if (Player::MenuSelectedWorkout) Player::AssignNewWorkout(*Player::MenuSelectedWorkout);
    if (!currentEventInfo || !currentEventInfo->roadInfo) {
        Log::Warning("Cat6Manager: no event to join");
        return;
    }
    const APIDef::RoadInfo& road = *currentEventInfo->roadInfo;
    switch (Cat5Manager::CheckStartRide()) {
        case Cat5Manager::StartCheck::noScreenApp:
            Cat5Manager::ShowNoScreenAppPopup();
            return;
        case Cat5Manager::StartCheck::busy:
            Cat5Manager::ShowBusyPopup();
            return;
        case Cat5Manager::StartCheck::ok:
            // By now the uuid may be the one from the race status, put there by the last fill.
            Cat5Manager::SendStartAndOpenRiding(road.uuid, road.start_section_normal, false, "",
                                                spectate, Player::CurrentWorkoutID());
            return;
    }
}

void Cat6Manager::OnSignUpClick() {
    if (!currentEventInfo || !currentEventInfo->roadInfo) {
        Log::Warning("Cat6Manager: no event to sign up to");
        return;
    }
    WaitOverlay(true);
    const std::string confirmation = currentEventInfo->roadInfo->confirmation;
    if (confirmation.empty()) {
        DoSign();
        return;
    }
    // A refresh behind the question would refill the page and take down the wait overlay, so fills
    // are held back until the rider has answered. After YES, DoSign lifts the hold when its
    // request ends.
    stopRefresh = true;
    Ref<Cat6Manager> self(this);
    Popup("", confirmation,
          {PageManager::CustomPopupButton(
               "YES",
               [self] {
                   if (Cat6Manager* me = self.Get()) me->DoSign();
               },
               true),
           PageManager::CustomPopupButton(
               "NO",
               [self] {
                   // Declining sends nothing, so both the overlay and the hold on fills are undone
                   // here.
                   WaitOverlay(false);
                   if (Cat6Manager* me = self.Get()) me->stopRefresh = false;
               },
               true)});
}

void Cat6Manager::DoSign() {
    // Kept for the callbacks, so that the reply changes the event signed up to and not whichever
    // is current when it arrives.
    std::shared_ptr<EventInfo> info = currentEventInfo;
    APIManager* api = APIManager::instance;
    if (!info || !info->roadInfo || !api) {
        stopRefresh = false;
        WaitOverlay(false);
        return;
    }
    Ref<Cat6Manager> self(this);
    api->Call<std::shared_ptr<APIDef::RaceStatusData>>(
        "race/" + std::to_string(info->roadInfo->event_id) + "/subscribe", std::nullopt,
        [self, info](std::shared_ptr<APIDef::RaceStatusData>) {
            Cat6Manager* me = self.Get();
            if (!me) return;
            // Must come before the fill further down, which returns at once while the flag is set.
            me->stopRefresh = false;
            const APIDef::RoadInfo& road = *info->roadInfo;
            // A failed status fetch left none: the list's start keeps the countdown going.
            if (!info->raceStatusData) {
                info->raceStatusData = std::make_shared<APIDef::RaceStatusData>();
                info->raceStatusData->start_in = road.start_in;
                info->raceStatusData->start_at = road.start_at;
            }
            // The reply's content is not used. The sign-up is entered into the local data, so the
            // page shows it before the next refresh has come back.
            info->raceStatusData->signed_up = true;
            const auto user = LoggedInUser();
            // Without event data the next refresh brings the list with the user in it.
            if (info->fullEventData && user) info->fullEventData->subscribers.push_back(user);
            if (NotificationsManager* notes = NotificationsManager::instance) {
                // The start is worked out from the present time plus the seconds left: with
                // start_in at 3600 the event begins one hour from now. The event id passed along
                // is what OnLeaveClick later uses to remove the notification.
                const Clock& clock = me->GetEngine().GetClock();
                notes->SchedulePredefineLocalNotification(
                    LocalNotificationsClass::NotificationTypes::Events, road.type, info->name,
                    LocalDateTime::At(clock.UtcSeconds() + info->raceStatusData->start_in, clock),
                    road.event_id);
            }
            me->setDetailPageInfo(info);
            // The fill just above has scheduled a refresh in 5 seconds. It is replaced by one that
            // runs right away under a name of its own, and the fill at its end starts the repeat
            // again.
            me->CancelInvoke(kRefresh);
            me->Invoke(kRefreshOnce, 0, [self] {
                if (Cat6Manager* m = self.Get()) m->UpdateDetail();
            });
            if (ActivityBrowser* browser = HomeBrowser()) {
                browser->Reset();
                browser->SortRoadsBySubscribedDir = true;
                browser->OpenEventTab();
                browser->SortEventsByMine(false);
            }
            WaitOverlay(false);
        },
        [self](const std::string& error, const std::string&) {
            Log::Warning("Cat6Manager: sign-up failed: " + error);
            if (Cat6Manager* me = self.Get()) me->stopRefresh = false;
            WaitOverlay(false);
        });
}

void Cat6Manager::OnLeaveClick() {
    std::shared_ptr<EventInfo> info = currentEventInfo;
    APIManager* api = APIManager::instance;
    if (!info || !info->roadInfo || !api) {
        Log::Warning("Cat6Manager: no event to leave");
        return;
    }
    // The code goes into the path: nothing but a code of the event form is sent.
    const std::string code = info->roadInfo->code;
    if (!IsEventCode(code)) {
        Log::Warning("Cat6Manager: not leaving, the event's code is no event code");
        return;
    }
    // Raised only after the checks above, which return without taking it down.
    WaitOverlay(true);
    Ref<Cat6Manager> self(this);
    api->Call<std::shared_ptr<APIDef::RaceStatusData>>(
        "race/" + url::EncodePathSegment(code) + "/unsubscribe", std::nullopt,
        [self, info](std::shared_ptr<APIDef::RaceStatusData>) {
            Cat6Manager* me = self.Get();
            if (!me) return;
            // Without a status or event data there is nothing of the sign-up to undo here; the
            // refresh below brings the server's state.
            if (info->raceStatusData) info->raceStatusData->signed_up = false;
            if (NotificationsManager* notes = NotificationsManager::instance)
                notes->UnscheduleLocalNotification(info->roadInfo->event_id);
            const auto user = LoggedInUser();
            if (info->fullEventData && user) {
                // Compared by uuid and not by pointer, since a list from the server holds other
                // objects for the same user. Empty entries are skipped, and the test before
                // erasing covers a user who is not in the list.
                auto& riders = info->fullEventData->subscribers;
                auto it = std::find_if(riders.begin(), riders.end(),
                                       [&](const auto& r) { return r && r->uuid == user->uuid; });
                if (it != riders.end()) riders.erase(it);
            }
            // There is no direct fill here as there is after a sign-up: the page changes when this
            // immediate refresh has its data.
            me->CancelInvoke(kRefresh);
            me->Invoke(kRefreshOnce, 0, [self] {
                if (Cat6Manager* m = self.Get()) m->UpdateDetail();
            });
            if (ActivityBrowser* browser = HomeBrowser()) {
                browser->Reset();
                browser->OpenEventTab();
            }
            WaitOverlay(false);
        },
        [](const std::string& error, const std::string&) {
            Log::Warning("Cat6Manager: leaving failed: " + error);
            WaitOverlay(false);
        });
}

void Cat6Manager::OnDeleteClick() {
    // A deletion still running from an earlier confirmation is stopped before the question is
    // asked again. Nothing is sent until the rider answers YES.
    deleteCoroutine.Stop();
    deleteCoroutine = {};
    Ref<Cat6Manager> self(this);
    Popup("", "Are you sure you want to cancel this event?",
          {PageManager::CustomPopupButton(
               "YES",
               [self] {
                   Cat6Manager* me = self.Get();
                   if (!me) return;
                   me->deleteCoroutine =
                       me->StartCoroutine(me->deleteEvent(me->currentEventInfo), "deleteEvent");
               },
               true),
           PageManager::CustomPopupButton("NO", std::function<void()>(), true)});
}

// The event is taken by value, because its id is needed again for the log after the wait.
Routine Cat6Manager::deleteEvent(std::shared_ptr<EventInfo> eventInfo) {
    if (!eventInfo || !eventInfo->roadInfo) co_return;
    WaitOverlay(true);
    auto request =
        WebDelete::Request(*this, "race/" + std::to_string(eventInfo->roadInfo->event_id));
    // No request could be built, so the coroutine ends before anything is sent and takes the
    // overlay down itself.
    if (!request) {
        Log::Warning("Cat6Manager: no web API to delete on");
        WaitOverlay(false);
        co_return;
    }
    // A named variable, as the response is read from the same object once the wait is over.
    auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(*request));
    co_await exchange;
    std::string failure;
    // Only a confirmed deletion leaves the page and refreshes the home list. With any other
    // outcome the rider stays on the event and the reason goes to the log.
    if (WebDelete::Read(exchange.Response(), &failure) == WebDelete::Outcome::Deleted) {
        Log::Info("Cat6Manager: event " + std::to_string(eventInfo->roadInfo->event_id) +
                  " cancelled");
        if (PageManager* pm = PageManager::instance) pm->JumpToPage("2", "0");
        if (ActivityBrowser* browser = HomeBrowser()) {
            browser->SortEventsByMine(true);
            browser->Refresh();
        }
    } else {
        Log::Warning("Cat6Manager: the event was not cancelled: " + failure);
    }
    WaitOverlay(false);
}

void Cat6Manager::ShareCurrentEvent() {
    if (!currentEventInfo || !currentEventInfo->roadInfo) return;
    // The code is encoded as a query value, so characters with a meaning in an address cannot cut
    // the link short or add parameters to it.
    const std::string link =
        WebAppUrl() + "/event?code=" + url::EncodeQueryValue(currentEventInfo->roadInfo->code);
    DeepLinkingManager::SetClipboard(link);
    Popup("Notification!", "The link has been copied to the clipboard.\n " + link,
          {PageManager::CustomPopupButton("OK", std::function<void()>(), true)});
}

}  // namespace nolvi
