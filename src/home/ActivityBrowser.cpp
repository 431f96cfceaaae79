#include "home/ActivityBrowser.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/SidePanel.h"
#include "backend/APIDef.h"
#include "backend/DataRetriever.h"
#include "backend/WebDelete.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

using OptimizedScrollViews::ActivityBrowser::ActivityScroll;

namespace {

void Show(const NodeRef& node, bool shown) {
    if (NodePtr n = node.lock()) n->SetActive(shown);
}

bool Shown(const NodeRef& node) {
    NodePtr n = node.lock();
    return n && n->ActiveSelf();
}

void Select(const Ref<MenuButton>& button) {
    if (MenuButton* b = button.Get()) b->Select();
}

// Forgets the group's selection as well as its colours.
void DeselectAll(const std::array<Ref<MenuButton>, 3>& buttons, const char* group) {
    for (const auto& button : buttons)
        if (MenuButton* b = button.Get()) b->Deselect();
    if (MenuButton::selectedDic) MenuButton::selectedDic->erase(group);
}

int ValueOf(const Ref<Dropdown>& dropdown) {
    const Dropdown* d = dropdown.Get();
    return d ? d->Value() : 0;
}

SidePanel* Panel() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->sidePanel.Get() : nullptr;
}

void ShowWait(bool shown) {
    if (PageManager* pm = PageManager::instance) pm->Wait(shown);
}

}  // namespace

// --- The search form's values and the rows ------------------------------------------------------

int ActivityBrowser::SubscribersOf(int choice) {
    static constexpr int kMinimum[] = {0, 5, 10, 50, 100};
    return choice >= 0 && choice < 5 ? kMinimum[choice] : 0;
}

std::string ActivityBrowser::SortKeyOf(int choice) {
    static constexpr const char* kKeys[] = {"start_at", "length", "elevation", "subscribers_count",
                                            "name"};
    return choice >= 0 && choice < 5 ? kKeys[choice] : kKeys[0];
}

std::string ActivityBrowser::DirectionOf(int choice) {
    return choice == 1 ? "desc" : "asc";
}

std::string ActivityBrowser::EventTypeOf(int choice) {
    static constexpr const char* kTypes[] = {"",          "race",     "group_ride", "elimination",
                                             "timetrial", "challenge"};
    return choice >= 0 && choice < 6 ? kTypes[choice] : "";
}

int ActivityBrowser::SourceOf(int choice) {
    return choice == 1 || choice == 2 ? choice : 0;
}

int ActivityBrowser::RidersOf(const std::string& users) {
    int n = 0;
    const char* end = users.data() + users.size();
    const auto [at, error] = std::from_chars(users.data(), end, n);
    return error == std::errc() && at == end ? n : 0;
}

std::shared_ptr<EventInfo> ActivityBrowser::RoadRow(const std::shared_ptr<APIDef::RoadInfo>& road) {
    auto info = std::make_shared<EventInfo>();
    info->activityType = 0;
    info->name = NolviUtils::ToUpper(road->label);
    info->roadInfo = road;
    return info;
}

std::shared_ptr<EventInfo> ActivityBrowser::EventRow(
    const std::shared_ptr<APIDef::RoadInfo>& event) {
    auto info = std::make_shared<EventInfo>();
    info->activityType = 1;
    info->name = NolviUtils::ToUpper(event->label);
    info->status =
        event->event_status == 2 ? EventInfo::Status::completed : EventInfo::Status::upcoming;
    info->roadInfo = event;
    info->raceStatusData = std::make_shared<APIDef::RaceStatusData>();
    info->raceStatusData->start_in = event->start_in;
    return info;
}

std::shared_ptr<EventInfo> ActivityBrowser::WorkoutRow(
    const std::shared_ptr<APIDef::WorkoutInfo>& workout) {
    auto info = std::make_shared<EventInfo>();
    info->activityType = 2;
    info->workout = workout;
    info->roadInfo = std::make_shared<APIDef::RoadInfo>();
    info->roadInfo->workout_id = std::to_string(workout->id);
    info->raceStatusData = std::make_shared<APIDef::RaceStatusData>();
    return info;
}

// --- Tabs ---------------------------------------------------------------------------------------

ActivityScroll* ActivityBrowser::Scroll() const {
    return eventsScroll.Get();
}

void ActivityBrowser::ShowLoading(bool shown) {
    Show(spinner, shown);
}

void ActivityBrowser::Init() {
    Show(noEventResults, false);
    if (currentView == -1) OpenJustRideTab();
}

void ActivityBrowser::Reset() {
    Show(noEventResults, false);
    SortRoadsByLengthDir = false;
    SortRoadsByRiderDir = false;
    SortRoadsByElevDir = false;
    currentView = -1;
    cachedEvents.reset();
    cachedWorkouts.clear();
    cachedRoads.reset();
    if (ActivityScroll* scroll = Scroll()) scroll->Clear();
}

void ActivityBrowser::OpenTab(int view) {
    ShowLoading(false);
    Show(noTP, false);
    Show(noUpload, false);
    Show(noEvent, false);
    for (const auto& image : toColorize)
        if (Image* i = image.Get()) i->color = tabColors[std::size_t(view)];
    if (ActivityScroll* scroll = Scroll()) scroll->Clear();
    Select(catButtons[std::size_t(view)]);
    currentView = view;
    for (std::size_t i = 0; i < filterTabs.size(); ++i) Show(filterTabs[i], int(i) == view);
}

void ActivityBrowser::OpenJustRideTab() {
    OpenTab(0);
    Show(noEventResults, false);
    if (cachedRoads) {
        ShowJustRide();
        return;
    }
    ShowLoading(true);
    Ref<ActivityBrowser> self(this);
    DataRetriever::GetAllRoads(
        [self](Roads roads) {
            ActivityBrowser* me = self.Get();
            if (!me || me->currentView != 0) return;
            me->ShowLoading(false);
            me->cachedRoads = std::move(roads);
            me->ApplyRoadSort(me->roadFilter, false);
        },
        nullptr);
}

void ActivityBrowser::ShowJustRide() {
    std::vector<std::shared_ptr<EventInfo>> rows;
    if (cachedRoads)
        for (const auto& road : *cachedRoads)
            if (road && road->type == 0) rows.push_back(RoadRow(road));
    if (ActivityScroll* scroll = Scroll()) scroll->Setup(std::move(rows), 0, false);
    Show(spinnerrefresh, false);
}

void ActivityBrowser::ApplyRoadSort(int key, bool autoSwitch) {
    if (!cachedRoads) return;
    roadFilter = key;
    bool& ascending = key == 0   ? SortRoadsByLengthDir
                      : key == 1 ? SortRoadsByElevDir
                                 : SortRoadsByRiderDir;
    if (autoSwitch) ascending = !ascending;
    const auto value = [key](const APIDef::RoadInfo& r) {
        return key == 0 ? r.length : key == 1 ? r.elevation : RidersOf(r.users);
    };
    const bool up = ascending;
    std::stable_sort(cachedRoads->begin(), cachedRoads->end(),
                     [&value, up](const auto& a, const auto& b) {
                         if (!a || !b) return false;
                         return up ? value(*a) < value(*b) : value(*b) < value(*a);
                     });
    OpenJustRideTab();
    Select(roadsortbuttons[std::size_t(key)]);
}

void ActivityBrowser::SortRoadsByLength(bool autoSwitch) {
    ApplyRoadSort(0, autoSwitch);
}
void ActivityBrowser::SortRoadsByElevation(bool autoSwitch) {
    ApplyRoadSort(1, autoSwitch);
}
void ActivityBrowser::SortRoadsByRiders(bool autoSwitch) {
    ApplyRoadSort(2, autoSwitch);
}

// --- Events -------------------------------------------------------------------------------------

void ActivityBrowser::OpenEventTab() {
    Show(noEvent, false);
    if (currentView != 1) cachedEvents.reset();
    currentOffset = 0;
    OpenTab(1);
    ShowLoading(true);
    RequestEvents(0, true);
}

void ActivityBrowser::RequestEvents(int offset, bool firstPage) {
    if (eventFilter == 3) {
        RequestSearch({searchUpdate_name, searchUpdate_type, searchUpdate_direction,
                       searchUpdate_order, searchUpdate_nRiders, searchUpdate_source},
                      offset, firstPage);
        return;
    }
    Ref<ActivityBrowser> self(this);
    const int filter = eventFilter;
    auto done = [self, filter, firstPage](Roads events) {
        ActivityBrowser* me = self.Get();
        if (!me) return;
        if (firstPage)
            me->OnFirstPage(filter, std::move(events));
        else
            me->OnFurtherPage(std::move(events));
    };
    if (filter == 1)
        DataRetriever::GetMyEvents(eventSize, offset, std::move(done), nullptr);
    else if (filter == 2)
        DataRetriever::GetCompletedEvents(eventSize, offset, std::move(done), nullptr);
    else
        DataRetriever::GetUpcomingEvents(eventSize, offset, std::move(done), nullptr);
}

void ActivityBrowser::RequestSearch(const Search& search, int offset, bool firstPage) {
    Ref<ActivityBrowser> self(this);
    DataRetriever::SearchEvents(
        eventSize, offset, search.name, search.type, search.subscribers, search.direction,
        search.order, search.source,
        [self, search, firstPage](Roads events) {
            ActivityBrowser* me = self.Get();
            if (!me) return;
            if (firstPage)
                me->OnSearchPage(search, std::move(events));
            else
                me->OnFurtherPage(std::move(events));
        },
        nullptr);
}

void ActivityBrowser::OnFirstPage(int filter, Roads events) {
    if (currentView != 1) return;
    if (filter == 0) Log::Info("got events");
    ShowLoading(false);
    cachedEvents = std::move(events);
    ShowEvents(false);
    canUpdateEvent = true;
    Select(eventsortbuttons[std::size_t(filter)]);
}

void ActivityBrowser::OnSearchPage(const Search& search, Roads events) {
    if (currentView != 1) return;
    Log::Info("got events");
    ShowLoading(false);
    const bool none = events.empty();
    cachedEvents = std::move(events);
    searchUpdate_name = search.name;
    searchUpdate_order = search.order;
    searchUpdate_direction = search.direction;
    searchUpdate_nRiders = search.subscribers;
    searchUpdate_type = search.type;
    searchUpdate_source = search.source;
    Show(noEventResults, none);
    ShowEvents(false);
    canUpdateEvent = true;
    DeselectAll(eventsortbuttons, kEventSortGroup);
}

void ActivityBrowser::OnFurtherPage(Roads events) {
    if (currentView != 1) return;
    ActivityScroll* scroll = Scroll();
    for (const auto& event : events) {
        if (!event || event->type == 0) continue;
        if (scroll) scroll->AddEvent(EventRow(event));
        canUpdateEvent = true;
    }
}

void ActivityBrowser::ShowEvents(bool) {
    if (!cachedEvents) return;
    std::vector<std::shared_ptr<EventInfo>> rows;
    for (const auto& event : *cachedEvents)
        if (event && event->type != 0) rows.push_back(EventRow(event));
    const bool none = rows.empty();
    if (ActivityScroll* scroll = Scroll()) scroll->Setup(std::move(rows), 1, false);
    Show(noEvent, none && !Shown(noEventResults));
    ShowLoading(false);
    Show(spinnerrefresh, false);
}

void ActivityBrowser::SelectEventFilter(int filter, bool) {
    Show(noEventResults, false);
    if (ActivityScroll* scroll = Scroll()) scroll->Clear();
    if (!cachedEvents) {
        // The next load of the tab loads finished events.
        if (filter == 2) eventFilter = 2;
        return;
    }
    eventFilter = filter;
    OpenEventTab();
    Select(eventsortbuttons[std::size_t(filter)]);
}

void ActivityBrowser::SortEventsByDate(bool autoSwitch) {
    SelectEventFilter(0, autoSwitch);
}
void ActivityBrowser::SortEventsByRiders(bool autoSwitch) {
    SelectEventFilter(1, autoSwitch);
}
void ActivityBrowser::SortEventsByMine(bool autoSwitch) {
    SelectEventFilter(2, autoSwitch);
}

void ActivityBrowser::Update() {
    if (!canUpdateEvent || currentView != 1 || !cachedEvents) return;
    ActivityScroll* scroll = Scroll();
    if (!scroll || scroll->NormalizedPosition() >= kPagingPosition) return;
    Log::Info("viewing more with offset " + std::to_string(currentOffset));
    canUpdateEvent = false;
    currentOffset += eventSize;
    RequestEvents(currentOffset, false);
}

// --- Search -------------------------------------------------------------------------------------

void ActivityBrowser::OpenSearch() {
    if (NodePtr form = searchForm.lock()) {
        form->SetAsLastSibling();  // over everything the dashboard shows
        form->SetActive(true);
    }
    if (SidePanel* panel = Panel()) panel->Block();
}

void ActivityBrowser::SearchEvent() {
    const InputField* codeField = search_code.Get();
    const std::string code = codeField ? codeField->GetText() : std::string();
    PageManager* pm = PageManager::instance;
    Cat6Manager* events = pm ? pm->Cat6Manager.Get() : nullptr;
    if (!code.empty()) {
        // The events pages look codes up: their code field gets the code and their lookup runs.
        CloseSearch();
        if (events) {
            if (InputField* input = events->searchInput.Get()) input->SetTextWithoutNotify(code);
            events->SearchEventBtnPressed();
        }
        return;
    }
    eventFilter = 3;
    if (events) Show(events->SearchPopup, false);
    const InputField* nameField = search_name.Get();
    const Search search{
        nameField ? nameField->GetText() : std::string(), EventTypeOf(ValueOf(search_type)),
        DirectionOf(ValueOf(search_sortOrder)),           SortKeyOf(ValueOf(search_sortBy)),
        SubscribersOf(ValueOf(search_nRiders)),           SourceOf(ValueOf(search_source))};
    if (ActivityScroll* scroll = Scroll()) scroll->Clear();
    CloseSearch();
    currentOffset = 0;
    ShowLoading(true);
    RequestSearch(search, 0, true);
}

void ActivityBrowser::ResetSearch() {
    if (InputField* name = search_name.Get()) name->SetText("");
    if (InputField* code = search_code.Get()) code->SetText("");
    for (const auto* dropdown :
         {&search_type, &search_source, &search_nRiders, &search_sortBy, &search_sortOrder})
        if (Dropdown* d = dropdown->Get()) d->SetValue(0);
}

void ActivityBrowser::CloseSearch() {
    Show(searchForm, false);
    if (SidePanel* panel = Panel()) panel->UnBlock();
}

// --- Workouts -----------------------------------------------------------------------------------

void ActivityBrowser::OpenWorkoutTab() {
    if (currentView != 2) allWorkouts.reset();
    OpenTab(2);
    if (allWorkouts) {
        ShowWorkouts();
        return;
    }
    ShowLoading(true);
    Ref<ActivityBrowser> self(this);
    DataRetriever::GetAllWorkouts(
        [self](std::shared_ptr<APIDef::WorkoutPlansLists> lists) {
            ActivityBrowser* me = self.Get();
            if (!me || me->currentView != 2) return;
            DataRetriever::GetTPWorkouts(
                [self, lists](Workouts calendar) {
                    ActivityBrowser* me = self.Get();
                    if (!me || me->currentView != 2) return;
                    me->ShowLoading(false);
                    lists->calendar = std::move(calendar);
                    me->allWorkouts = lists;
                    me->ApplyWorkoutList(me->workoutFilter, false);
                },
                nullptr);
        },
        nullptr);
}

void ActivityBrowser::ShowWorkouts() {
    if (!allWorkouts) return;
    std::vector<std::shared_ptr<EventInfo>> rows;
    for (const auto& workout : cachedWorkouts)
        if (workout) rows.push_back(WorkoutRow(workout));
    const bool none = rows.empty();
    if (ActivityScroll* scroll = Scroll()) scroll->Setup(std::move(rows), 2, false);
    if (workoutFilter == 1) Show(noTP, none);
    if (workoutFilter == 2) Show(noUpload, none);
    Show(spinnerrefresh, false);
}

void ActivityBrowser::ApplyWorkoutList(int filter, bool autoSwitch) {
    if (!allWorkouts) return;
    workoutFilter = filter;
    if (filter == 1) {
        cachedWorkouts = allWorkouts->calendar;
    } else {
        bool& descending =
            filter == 0 ? SortWorkoutbyDurationDir : SortWorkoutUploadedbyDurationDir;
        if (autoSwitch) descending = !descending;
        cachedWorkouts = filter == 0 ? allWorkouts->library : allWorkouts->uploads;
        const bool down = descending;
        std::stable_sort(cachedWorkouts.begin(), cachedWorkouts.end(),
                         [down](const auto& a, const auto& b) {
                             if (!a || !b) return false;
                             return down ? b->duration < a->duration : a->duration < b->duration;
                         });
    }
    OpenWorkoutTab();
    Select(workoutsortbuttons[std::size_t(filter)]);
}

void ActivityBrowser::SortWorkoutByDuration(bool autoSwitch) {
    ApplyWorkoutList(0, autoSwitch);
}
void ActivityBrowser::SortWorkoutByUpcoming(bool autoSwitch) {
    ApplyWorkoutList(1, autoSwitch);
}
void ActivityBrowser::SortWorkoutByUploaded(bool autoSwitch) {
    ApplyWorkoutList(2, autoSwitch);
}

// --- Refresh and delete -------------------------------------------------------------------------

void ActivityBrowser::Refresh() {
    if (currentView >= 0) Show(spinnerrefresh, true);
    switch (currentView) {
        case 0:
            cachedRoads.reset();
            OpenJustRideTab();
            break;
        case 1:
            cachedEvents.reset();
            OpenEventTab();
            break;
        case 2:
            allWorkouts.reset();
            OpenWorkoutTab();
            break;
        default:
            break;
    }
}

void ActivityBrowser::DeleteUploadedWorkout(const std::string& id) {
    StartCoroutine(DeleteWorkout(id), "DeleteUploadedWorkout");
}

Routine ActivityBrowser::DeleteWorkout(std::string id) {
    const auto path = EventInfo::WorkoutPath(id);
    if (!path) co_return;
    ShowWait(true);
    auto request = WebDelete::Request(*this, *path);
    if (!request) {
        Log::Error("There was an error!");
        ShowWait(false);
        co_return;
    }
    Log::Info("ActivityBrowser: DELETE " + request->url);
    auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(*request));
    co_await exchange;
    std::string why;
    switch (WebDelete::Read(exchange.Response(), &why)) {
        case WebDelete::Outcome::Deleted:
            Log::Info("Deleted succesfully!");
            Refresh();
            break;
        case WebDelete::Outcome::Refused:
            // The list comes again from the server, so the workout it kept shows again.
            Log::Warning("ActivityBrowser: the workout was not deleted: " + why);
            Refresh();
            break;
        case WebDelete::Outcome::Failed:
            Log::Error("There was an error!");
            Log::Warning("ActivityBrowser: " + why);
            break;
    }
    ShowWait(false);
}

}  // namespace nolvi
