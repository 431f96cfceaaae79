// The events main page: the featured carousel, the three lists, the search by code or link.
#include <memory>
#include <utility>

#include "app/DeepLinkingManager.h"
#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "app/SnapPageDots.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/DataRetriever.h"
#include "backend/LoginManager.h"
#include "link/MobileGateway.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Url.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Pager.h"
#include "platform/ui/Text.h"
#include "ride/WorkoutManager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/EventsScroll.h"
#include "roads_events/RaceParams.h"

namespace nolvi {

// Fetches the event lists on opening, keeps them in cachedEvents and fills the carousel and the
// selected list from that copy, filtered by currentEventTypeSelected (1 for races, 3 for group
// rides) and by view. Each screen is cleared before it is populated, because populating adds to
// what is there. A search or an opened event code takes another path: the server is asked for that
// one event, the answer becomes an EventInfo, and after its status, data and workout were asked
// for, OpenDetailEvent ends the chain. The asynchronous callbacks hold a Ref to the manager and
// check it on arrival, since it may be gone by then.
const std::string Cat6Manager::kWebAppUrlKey = "webAppUrl";
const std::string Cat6Manager::kDefaultWebAppUrl = "https://web.nolvi.test";

namespace {

// Between a found event and its detail page, so the Screen App's navigation comes first.
constexpr double kSharedEventDelay = 1.0;

// Gives null both without a login manager and without a logged-in rider. The pointer is borrowed
// from the manager, so callbacks ask again instead of capturing it.
const LoginManager::UserInfo* User() {
    const auto* login = LoginManager::instance;
    return login && login->loggedInUserInfo ? login->loggedInUserInfo.get() : nullptr;
}

// The reference does not keep the node alive, so a node that is unset or already destroyed is
// passed over silently.
void SetShown(const NodeRef& ref, bool shown) {
    if (NodePtr node = ref.lock()) node->SetActive(shown);
}

void SetText(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) t->text = text;
}

void EndWait() {
    if (PageManager* pm = PageManager::instance) pm->Wait(false);
}

// Without a gateway the command is dropped, so callers need no check of their own.
void SendNav(const std::string& command, const std::string& param) {
    if (MobileGateway* gateway = MobileGateway::instance) gateway->SendNav(command, param);
}

// The minimum-riders note of the organise form; empty under two riders.
std::string OrganizeNoteText(const std::string& belowTwo) {
    const LoginManager::UserInfo* user = User();
    // Nobody logged in counts as below two. The caller chooses what stands in for the note:
    // OpenCatHome passes a single space, setupCategory an empty string.
    if (!user || user->min_subscribers < 2) return belowTwo;
    return "Events without at least" + std::to_string(user->min_subscribers) +
           " rider enrolled cannot be launched and will be automatically canceled.";
}

MAPage* CurrentPage() {
    PageManager* pm = PageManager::instance;
    return pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
}

}  // namespace

// Accepts a bare code or text holding an event link, and gives nullopt for anything else. The
// result is an owning string because the views may point into temporaries of the caller, as in
// SearchEventBtnPressed.
std::optional<std::string> Cat6Manager::EventCodeFromInput(std::string_view input,
                                                           std::string_view webAppUrl) {
    if (IsEventCode(input)) return std::string(input);
    const auto base = url::Parse(webAppUrl);
    if (!base || base->host.empty()) return std::nullopt;
    // The link's host with its port, as a rider's copy of the share link shows it.
    std::string host = base->host;
    // A port of -1 means the address names none. With host web.nolvi.test and port 8443 the marker
    // becomes web.nolvi.test:8443/event?code=, so a link without that port does not match.
    if (base->port != -1) host += ":" + std::to_string(base->port);
    const std::string marker = host + "/event?code=";
    // The marker may stand anywhere in the input, so a scheme or a message in front of the link
    // does not matter.
    const auto at = input.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view code = input.substr(at + marker.size());
    // Cuts off further parameters and the fragment: AB12&lang=en leaves AB12. With neither sign
    // present find_first_of gives npos, and substr then keeps the whole rest. What is left must
    // still pass IsEventCode.
    code = code.substr(0, code.find_first_of("&#"));
    if (!IsEventCode(code)) return std::nullopt;
    return std::string(code);
}

// Builds the info from the list entry alone, without a request. The status is the number of the
// list the entry came from, so the cast relies on EventInfo::Status using the same numbers as
// view.
std::shared_ptr<EventInfo> Cat6Manager::ListedEventInfo(std::shared_ptr<APIDef::RoadInfo> road,
                                                        int status) const {
    auto info = std::make_shared<EventInfo>();
    info->name = road->label;
    info->status = static_cast<EventInfo::Status>(status);
    info->raceStatusData = std::make_shared<APIDef::RaceStatusData>();
    info->raceStatusData->start_in = road->start_in;
    // Moved last, since label and start_in are read from road above.
    info->roadInfo = std::move(road);
    return info;
}

// For an event fetched on its own, where no list tells the status, so the server's event_status
// decides. The road must not be null; both callers check that first.
std::shared_ptr<EventInfo> Cat6Manager::SharedEventInfo(std::shared_ptr<APIDef::RoadInfo> road) {
    auto info = std::make_shared<EventInfo>();
    info->name = road->label;
    // Only the three states there are; anything else is taken for an upcoming event.
    const int status = road->event_status;
    info->status = status == 1   ? EventInfo::Status::signedup
                   : status == 2 ? EventInfo::Status::completed
                                 : EventInfo::Status::upcoming;
    info->roadInfo = std::move(road);
    return info;
}

// --- Main page ---------------------------------------------------------------------------------

void Cat6Manager::OnPageOPen() {
    OpenCatHome();
}

// Brings the page back to its starting state and then reloads it. SelectRacesEvents calls it
// directly when the page is already open.
void Cat6Manager::OpenCatHome() {
    SetShown(SearchPopup, false);
    setupCategory(true);
    // Drops the workout that getWorkoutForTheSharedEvent may have left from an event opened
    // earlier.
    WorkoutManager::WorkoutPlayer::MenuSelectedWorkout = nullptr;
    if (SnapPageDots* dots = featuredDots.Get()) dots->Reset();
    SetText(organizeNote, OrganizeNoteText(" "));
    GetAllEvents();
}

// Switches title, buttons and tab to the selected type. A type other than 1 or 3 leaves them as
// they are. The organise button shows only for a logged-in rider whose organizer is 1.
void Cat6Manager::setupCategory(bool withNav) {
    SetText(organizeNote, OrganizeNoteText(""));
    if (withNav) SendNav("events", std::to_string(currentEventTypeSelected));
    if (SnapPageDots* dots = featuredDots.Get()) dots->Reset();
    const LoginManager::UserInfo* user = User();
    const bool organizer = user && user->organizer == 1;
    if (currentEventTypeSelected == 3) {
        SetText(titleLabel, "GROUP RIDES");
        SetShown(organizeRaceButton, false);
        SetShown(searchRaceButton, false);
        SetShown(searchGroupRideButton, true);
        SetShown(organizeGroupRideButton, organizer);
        if (MenuButton* tab = groupRidesTab.Get()) tab->Select();
    } else if (currentEventTypeSelected == 1) {
        SetText(titleLabel, "RACES");
        SetShown(organizeGroupRideButton, false);
        SetShown(searchRaceButton, true);
        SetShown(searchGroupRideButton, false);
        SetShown(organizeRaceButton, organizer);
        if (MenuButton* tab = racesTab.Get()) tab->Select();
    }
}

// Both screens are emptied before the login check, so a logged-out rider does not keep seeing
// earlier events.
void Cat6Manager::GetAllEvents() {
    SetupFeaturedEventsScreen();
    SetupEventsScreen(view);
    // The lists are the rider's: nobody logged in, nothing to ask for (the page stays loading).
    if (!User()) {
        Log::Info("Cat6Manager: no event lists while nobody is logged in");
        return;
    }
    // Only the newest fetch fills the page: an older one landing later would add its tiles twice.
    const int fetch = ++eventsFetch_;
    Ref<Cat6Manager> self(this);
    DataRetriever::GetAllEvents(
        [self, fetch](std::shared_ptr<APIDef::EventData> data) {
            Cat6Manager* me = self.Get();
            if (!me || fetch != me->eventsFetch_) return;
            me->cachedEvents = std::move(data);
            // Reads view and the selected type now, not as they were at the request, so a tab
            // changed while waiting is respected.
            me->PopulateEventsScreen();
            me->PopulateFeaturedEventScreen();
        },
        [] { Log::Warning("Cat6Manager: the event lists did not load"); });
    if (RaceParams* params = raceParams.Get()) params->Init();
}

// Empties the carousel and shows the note for the selected type at once;
// PopulateFeaturedEventScreen hides it again when there is at least one tile.
void Cat6Manager::SetupFeaturedEventsScreen() {
    for (const auto& tile : featuredMenuItemList) {
        if (FeaturedMenuItem* item = tile.Get()) {
            // Out of the carousel's pages at once; gone at the end of the frame.
            item->GetNode().SetActive(false);
            GetEngine().Destroy(&item->GetNode());
        }
    }
    // Cleared because PopulateFeaturedEventScreen appends to this list and takes its size as the
    // page count.
    featuredMenuItemList.clear();
    SetShown(noFeaturedGroupRides, currentEventTypeSelected == 3);
    SetShown(noFeaturedRaces, currentEventTypeSelected == 1);
    if (Pager* pager = featuredSnap.Get()) pager->GoToPage(0, false);
    if (SnapPageDots* dots = featuredDots.Get()) dots->Reset();
}

// Prepares the list for one view: 0 upcoming, 1 subscribed, 2 completed. The spinner runs until
// PopulateEventsScreen has entries or an empty result to show.
void Cat6Manager::SetupEventsScreen(int screenView) {
    for (const auto& note : noEventsNotes) SetShown(note, false);
    SetShown(listSpinner, true);
    if (auto* list = eventsScroll.Get()) list->Clear();
    view = screenView;
    // view indexes listTabs here and noEventsNotes later, so both uses are guarded by the same
    // range.
    if (view >= 0 && view < 3)
        if (MenuButton* tab = listTabs[view].Get()) tab->Select();
}

void Cat6Manager::PopulateEventsScreen() {
    // Nothing has been fetched yet: the spinner keeps running, and the answer to GetAllEvents
    // calls this again.
    if (!cachedEvents) return;
    // Any view other than 1 or 2 falls back to the upcoming list.
    const auto& source = view == 1   ? cachedEvents->subscribed
                         : view == 2 ? cachedEvents->completed
                                     : cachedEvents->upcoming;
    std::vector<std::shared_ptr<EventInfo>> events;
    for (const auto& road : source)
        if (road && road->type == currentEventTypeSelected)
            events.push_back(ListedEventInfo(road, view));
    // Taken before the vector is moved into the list, after which its contents can't be relied on.
    const bool empty = events.empty();
    if (auto* list = eventsScroll.Get()) list->Setup(std::move(events));
    if (empty && view >= 0 && view < 3) SetShown(noEventsNotes[view], true);
    SetShown(listSpinner, false);
}

void Cat6Manager::PopulateFeaturedEventScreen() {
    if (!cachedEvents) return;
    NodePtr content = featuredContent.lock();
    if (!content) return;
    for (const auto& road : cachedEvents->featured) {
        if (!road || road->type != currentEventTypeSelected) continue;
        FeaturedMenuItem& tile = FeaturedMenuItem::Make(*content);
        // Featured events get status 0, the same number as the upcoming list.
        tile.Set(ListedEventInfo(road, 0));
        featuredMenuItemList.emplace_back(&tile);
    }
    const int tiles = static_cast<int>(featuredMenuItemList.size());
    if (tiles > 0)
        SetShown(currentEventTypeSelected == 3 ? noFeaturedGroupRides : noFeaturedRaces, false);
    if (SnapPageDots* dots = featuredDots.Get()) {
        // The page count is set before the focus so that page 0 is chosen among the new pages.
        dots->SetPageNum(tiles);
        dots->FocusToPage(0);
    }
}

// The type is stored before any early return, so the choice holds even when there is no page to
// show it on yet.
void Cat6Manager::SelectRacesEvents(bool select) {
    currentEventTypeSelected = select ? 1 : 3;
    PageManager* pm = PageManager::instance;
    MAPage* current = CurrentPage();
    // A missing main page ends the method, which also keeps two null pages from comparing as equal
    // below.
    MAPage* main = mainPage.Get();
    if (!pm || !main) return;
    // From any other page (the organise page too) the main page's opening reloads it.
    if (current == main)
        OpenCatHome();
    else
        pm->JumpToPage(main);
}

// Changes the list without a new request, working from cachedEvents.
void Cat6Manager::SetupAndPopulateEventScreen(int screenView) {
    SetupEventsScreen(screenView);
    PopulateEventsScreen();
}

void Cat6Manager::RefreshSnap() {
    if (Pager* pager = featuredSnap.Get()) pager->GoToPage(0);
    if (SnapPageDots* dots = featuredDots.Get()) dots->FocusToPage(0);
}

// --- Search by code or link --------------------------------------------------------------------

void Cat6Manager::OpenSearchEventPopup() {
    PageManager* pm = PageManager::instance;
    // Blocked while the popup is up; SearchEventBtnPressed lifts it.
    if (SidePanel* side = pm ? pm->sidePanel.Get() : nullptr) side->Block();
    if (InputField* input = searchInput.Get()) input->SetText("");
    SetText(searchTitle, isRacesSelected() ? "FIND A RACE" : "FIND A GROUP RIDE");
    SetShown(SearchPopup, true);
}

void Cat6Manager::SearchEventPaste() {
    if (InputField* input = searchInput.Get()) input->SetText(DeepLinkingManager::ClipboardText());
}

// Ends the wait begun by SearchEventBtnPressed before the popup appears. The wording follows the
// selected tab, as no event was found that could tell its type.
void Cat6Manager::ShowEventNotFound() {
    EndWait();
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    pm->ShowCustomPopup(
        "",
        isRacesSelected() ? "Race not found.\nPlease check code\nOR\ncontact the organizer."
                          : "Group Ride not found.\nPlease check code\nOR\ncontact the organizer.",
        {PageManager::CustomPopupButton(
            "OK", [] {}, true)});
}

void Cat6Manager::SearchEventBtnPressed() {
    PageManager* pm = PageManager::instance;
    if (SidePanel* side = pm ? pm->sidePanel.Get() : nullptr) side->UnBlock();
    SetShown(SearchPopup, false);
    // Starts before the input is checked, so the not-found exits go through ShowEventNotFound,
    // which ends the wait.
    if (pm) pm->Wait(true);
    const InputField* input = searchInput.Get();
    const auto code = EventCodeFromInput(input ? input->GetText() : "", WebAppUrl());
    APIManager* api = APIManager::instance;
    if (!code || !api) {
        Log::Info("Cat6Manager: the search input is no event code or event link");
        ShowEventNotFound();
        return;
    }
    // The callbacks outlive this method, so they carry a Ref and their own copy of the code
    // instead of the local optional.
    Ref<Cat6Manager> self(this);
    api->Call<std::shared_ptr<APIDef::RoadInfo>>(
        "roads/event/" + url::EncodePathSegment(*code), std::nullopt,
        [self, code = *code](std::shared_ptr<APIDef::RoadInfo> road) {
            Cat6Manager* me = self.Get();
            if (!me) return;
            if (!User()) {
                Log::Info("Cat6Manager: found an event while nobody is logged in");
                EndWait();
                return;
            }
            if (!road) {
                me->ShowEventNotFound();
                return;
            }
            auto info = SharedEventInfo(std::move(road));
            // One after the other: the event data is asked for only once the race status has
            // answered. Both answers are ignored here, as the calls are made on info itself and
            // info is carried along.
            info->GetRaceStatus([self, info, code](auto) {
                info->GetEventData([self, info, code](auto) {
                    Cat6Manager* me = self.Get();
                    if (!me) return;
                    me->Invoke("SharedEvent", kSharedEventDelay, [self, info, code] {
                        // The parameter joins code and type, so code AB12 of a group ride is sent
                        // as AB12_3.
                        SendNav("event", code + "_" + std::to_string(info->roadInfo->type));
                        if (Cat6Manager* me = self.Get()) me->getWorkoutForTheSharedEvent(info);
                    });
                });
            });
        },
        [self](const std::string& error, const std::string&) {
            Log::Warning("Cat6Manager: event search failed: " + error);
            if (Cat6Manager* me = self.Get()) me->ShowEventNotFound();
        });
}

// Runs the code through the search as if it had been typed, so a full event link works too. The
// field can be emptied straight after because the press has already copied the code out of it.
void Cat6Manager::DeepLinkCode(const std::string& code) {
    InputField* input = searchInput.Get();
    if (input) input->SetText(code);
    SearchEventBtnPressed();
    if (input) input->SetText("");
}

void Cat6Manager::ShowOpenedEventNotFound(const std::string& code) {
    Log::Info("Could not find any event with code: " + code);
    EndWait();
    if (PageManager* pm = PageManager::instance)
        pm->ShowCustomPopup("",
                            "The target event could not be found! \n Please check the link or "
                            "contact the organizer!",
                            {PageManager::CustomPopupButton(
                                "OK", [] {}, true)});
}

// Takes a bare code only, unlike the search, which also finds one inside a link.
void Cat6Manager::OpenDetailPage(const std::string& code) {
    APIManager* api = APIManager::instance;
    if (!IsEventCode(code) || !api) {
        // Not logged as it came: it is no code.
        ShowOpenedEventNotFound("(not an event code)");
        return;
    }
    Ref<Cat6Manager> self(this);
    api->Call<std::shared_ptr<APIDef::RoadInfo>>(
        "roads/event/" + url::EncodePathSegment(code), std::nullopt,
        [self, code](std::shared_ptr<APIDef::RoadInfo> road) {
            Cat6Manager* me = self.Get();
            if (!me) return;
            if (!User()) {
                Log::Info("Cat6Manager: opened an event while nobody is logged in");
                EndWait();
                return;
            }
            if (!road) {
                me->ShowOpenedEventNotFound(code);
                return;
            }
            auto info = SharedEventInfo(std::move(road));
            // Both asked at once; the second answer goes on.
            auto answered = std::make_shared<int>(0);
            auto onBoth = [self, info, code, answered] {
                if (++*answered < 2) return;
                Cat6Manager* me = self.Get();
                if (!me) return;
                // Brings the main page to the event's type first, with any type other than 1 shown
                // as group rides. The delay below keeps the event command behind the events
                // command this may send.
                me->SelectRacesEvents(info->roadInfo->type == 1);
                me->Invoke("SharedEvent", kSharedEventDelay, [self, info, code] {
                    SendNav("event", code + "_" + std::to_string(info->roadInfo->type));
                    if (Cat6Manager* me = self.Get()) me->getWorkoutForTheSharedEvent(info);
                });
            };
            info->GetRaceStatus([onBoth](auto) { onBoth(); });
            info->GetEventData([onBoth](auto) { onBoth(); });
        },
        [self, code](const std::string& error, const std::string&) {
            Log::Warning("Cat6Manager: opening an event failed: " + error);
            if (Cat6Manager* me = self.Get()) me->ShowOpenedEventNotFound(code);
        });
}

// A missing workout does not hold the event back: an empty id, an unusable path, a failed call or
// an empty answer still reach OpenDetailEvent, with a null workout.
void Cat6Manager::getWorkoutForTheSharedEvent(std::shared_ptr<EventInfo> eventInfo) {
    if (!eventInfo || !eventInfo->roadInfo) return;
    // A reference into roadInfo, valid because eventInfo keeps that object alive for the whole
    // method.
    const std::string& workoutId = eventInfo->roadInfo->workout_id;
    if (workoutId.empty()) {
        OpenDetailEvent(eventInfo, false, nullptr, true);
        return;
    }
    const auto path = EventInfo::WorkoutPath(workoutId);
    APIManager* api = APIManager::instance;
    if (!path || !api) {
        OpenDetailEvent(eventInfo, false, nullptr, true);
        return;
    }
    Ref<Cat6Manager> self(this);
    api->Call<std::shared_ptr<APIDef::WorkoutInfo>>(
        *path, std::nullopt,
        [self, eventInfo](std::shared_ptr<APIDef::WorkoutInfo> workout) {
            Cat6Manager* me = self.Get();
            if (!me) return;
            if (!workout) Log::Warning("Cat6Manager: the event's workout came empty");
            // Set before the detail is opened, and only for a real workout, so an empty answer
            // does not overwrite the selection.
            if (workout) WorkoutManager::WorkoutPlayer::MenuSelectedWorkout = workout;
            me->OpenDetailEvent(eventInfo, false, workout, true);
        },
        [self, eventInfo](const std::string& error, const std::string&) {
            Log::Warning("Cat6Manager: the event's workout failed: " + error);
            if (Cat6Manager* me = self.Get()) me->OpenDetailEvent(eventInfo, false, nullptr, true);
        });
}

}  // namespace nolvi
