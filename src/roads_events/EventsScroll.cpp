/*
 * Fills the event, sign-up and result lists and the featured event tiles. Each static Make builds
 * the nodes and gives the row list or button callbacks that reach the component through a Ref
 * tested at the call. The Setup methods store their data before they set the row count, because
 * the row callbacks read that data by index. Event rows are built once and keep a holder that
 * finds their parts, while sign-up and result rows are filled by index on each bind. A one-second
 * routine lowers the countdowns in the shared event records and rewrites the start texts of the
 * rows made so far.
 */
#include "roads_events/EventsScroll.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/WebImage.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutGraphScene.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventListsScene.h"
#include "roads_events/KeptRowsList.h"

namespace nolvi {

namespace {

// A missing node or component gives an empty Ref, so callers test the pointer from Get() before
// they write through it.
template <class T>
Ref<T> PartAt(Node& row, const char* path) {
    Node* node = row.Find(path);
    return Ref<T>(node ? node->GetComponent<T>() : nullptr);
}

// Empty when nobody is logged in. Code that looks for the user's own row tests for that first, or
// a rider with an empty uuid would pass for the user.
std::string LoggedInUuid() {
    LoginManager* login = LoginManager::instance;
    return login && login->loggedInUserInfo ? login->loggedInUserInfo->uuid : std::string();
}

// The node is switched both ways: off when the country is missing or has no sprite, and on again
// when a row is filled with a rider who has a flag.
void SetFlag(Image* img, const std::shared_ptr<APIDef::CountriesData>& country) {
    if (!img) return;
    const auto sprite = country ? PageManager::GetFlagSprite(country->code1) : std::nullopt;
    img->sprite = sprite.value_or("");
    img->GetNode().SetActive(sprite.has_value());
}

}  // namespace

namespace OptimizedScrollViews::Events {

// --- Row views -----------------------------------------------------------------------------------

void EventItemHolder::CollectViews() {
    // The pointer outlives the lock taken here, so the caller must hold the row during the call,
    // as CreateViewsHolder does.
    Node* row = root.lock().get();
    if (!row) return;
    nameTxt = PartAt<Text>(*row, "name");
    ownerTxt = PartAt<Text>(*row, "UserSlot/OwnerName");
    startTxt = PartAt<Text>(*row, "info");
    ownerFlag = PartAt<Image>(*row, "UserSlot/Flag/Flag");
    banner = PartAt<WebImage>(*row, "mask/Image");
    if (Node* n = row->Find("TT")) ttIcon = n->Weak();
    if (Node* n = row->Find("ELI")) eliIcon = n->Weak();
    button = Ref<Button>(row->GetComponent<Button>());
}

// The plain row ignores the workout. A null event stops after the assignment, leaving the texts
// and the button as they were.
void EventItemHolder::UpdateView(const std::shared_ptr<EventInfo>& event,
                                 const std::shared_ptr<APIDef::WorkoutInfo>&) {
    eventInfo = event;
    if (!event) return;
    if (Text* t = nameTxt.Get()) t->text = event->name;
    // Without road info the organiser, flag, banner and icons stay as the template has them. A
    // params_preset of 1 shows only the TT icon, 2 only the ELI icon, and another value hides
    // both.
    if (const auto& road = event->roadInfo) {
        if (Text* t = ownerTxt.Get()) t->text = road->organizer;
        if (road->organizer_country) SetFlag(ownerFlag.Get(), road->organizer_country);
        if (WebImage* b = banner.Get()) b->LoadImage(road->banner_url);
        if (auto tt = ttIcon.lock()) tt->SetActive(road->params_preset == 1);
        if (auto eli = eliIcon.lock()) eli->SetActive(road->params_preset == 2);
    }
    if (Button* b = button.Get()) {
        // A second UpdateView on the same row would otherwise add a second handler, and one tap
        // would open the event twice.
        b->onClick.RemoveAll();
        // Held weakly, so the handler does not keep the holder alive: once Clear has dropped the
        // holder, a late tap does nothing.
        std::weak_ptr<EventItemHolder> self = weak_from_this();
        b->onClick.Add([self] {
            auto holder = self.lock();
            if (!holder || !holder->eventInfo) return;
            const auto& info = holder->eventInfo;
            // An upcoming event opens only once its raceStatusData is there; an event in another
            // status opens without it.
            const bool isEvent =
                info->raceStatusData || info->status != EventInfo::Status::upcoming;
            // A workout row opens only once its workout has arrived.
            if (!isEvent || (holder->IsWorkoutView() && !holder->assignedWorkout)) return;
            // The list's own callback comes first, and the Cat6Manager's detail page is used only
            // when none is set. Both are read at the tap, so a callback set after the row was made
            // still counts.
            EventsScroll* list = holder->owner.Get();
            PageManager* pm = PageManager::instance;
            if (list && list->openEventDetail)
                list->openEventDetail(info, holder->assignedWorkout);
            else if (::nolvi::Cat6Manager* events = pm ? pm->Cat6Manager.Get() : nullptr)
                events->OpenDetailEvent(info, true, holder->assignedWorkout);
        });
    }
}

void EventItemHolderWorkout::CollectViews() {
    EventItemHolder::CollectViews();
    if (auto row = root.lock()) graph = PartAt<WorkoutGraph>(*row, "WorkoutGraph");
}

// There are three cases. A null workout draws nothing and leaves assignedWorkout unset, so a new
// row does not open. A record with an id was filled before and is drawn at once. A record with id
// 0 is still empty and is fetched, and the row opens only after the answer.
void EventItemHolderWorkout::UpdateView(const std::shared_ptr<EventInfo>& event,
                                        const std::shared_ptr<APIDef::WorkoutInfo>& workout) {
    EventItemHolder::UpdateView(event, workout);
    if (!workout) return;
    if (workout->id != 0) {
        if (WorkoutGraph* g = graph.Get()) g->SetupGraph(workout, false);
        assignedWorkout = workout;
        return;
    }
    // The list keeps the record, so a row made again reuses it; only a row that still exists
    // draws it.
    std::weak_ptr<EventItemHolder> self = weak_from_this();
    // The callback shares ownership of the record, which therefore outlives a Clear that empties
    // Workouts, but it holds the row's holder only weakly.
    EventInfo::FetchWorkoutInto(
        event, workout,
        [self, workout] {
            // The cast needs no check at run time, because self was taken from this very object.
            auto holder = std::static_pointer_cast<EventItemHolderWorkout>(self.lock());
            if (!holder) return;
            if (WorkoutGraph* g = holder->graph.Get()) g->SetupGraph(workout, false);
            holder->assignedWorkout = workout;
        },
        "EventsScroll");
}

// --- The list ------------------------------------------------------------------------------------

EventsScroll& EventsScroll::Make(Node& parent) {
    NodePtr view = event_lists::BuildListView(parent, "EventsScroll");
    auto& rows = view->AddComponent<KeptRowsList>();
    rows.spacing = event_lists::kRowGap;
    auto& list = view->AddComponent<EventsScroll>();
    list.list_ = &rows;
    list.parameters.simplePrefab = event_lists::BuildEventsRow(*view, "EventRow", false)->Weak();
    list.parameters.workoutPrefab =
        event_lists::BuildEventsRow(*view, "EventWorkoutRow", true)->Weak();
    Ref<EventsScroll> self(&list);
    rows.make = [self](Node& c, int index) -> NodePtr {
        EventsScroll* me = self.Get();
        return me ? me->CreateViewsHolder(c, index) : nullptr;
    };
    // KeptRowsList asks for the height of every row on each layout pass, also of rows not made
    // yet, so the answer comes from Data and not from a holder. An index outside Data gets the
    // plain height.
    rows.heightOf = [self](int index) {
        EventsScroll* me = self.Get();
        const bool normal = !me || index < 0 || index >= static_cast<int>(me->Data.size()) ||
                            me->Data[static_cast<std::size_t>(index)].normalSlot;
        return normal ? EventItemHolder::kHeight : EventItemHolderWorkout::kHeight;
    };
    return list;
}

// KeptRowsList calls this for a row in view that has no node. Returning nullptr leaves the slot
// empty, so the next layout pass asks again.
NodePtr EventsScroll::CreateViewsHolder(Node& content, int itemIndex) {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(Data.size())) return nullptr;
    const EventItem item = Data[static_cast<std::size_t>(itemIndex)];
    auto templ = (item.normalSlot ? parameters.simplePrefab : parameters.workoutPrefab).lock();
    // The row's place in Data and the event's place in eventsList are separate figures, though
    // Setup gives both the same value.
    const auto index = static_cast<std::size_t>(item.index);
    if (!templ || index >= parameters.eventsList.size()) return nullptr;
    NodePtr row = GetEngine().Instantiate(*templ, &content);
    row->SetName("Row" + std::to_string(itemIndex));
    row->SetActive(true);
    // The holder must be owned by a shared_ptr before UpdateView runs, since weak_from_this gives
    // an empty reference otherwise and taps would do nothing.
    std::shared_ptr<EventItemHolder> holder = item.normalSlot
                                                  ? std::make_shared<EventItemHolder>(*row)
                                                  : std::make_shared<EventItemHolderWorkout>(*row);
    holder->owner = this;
    // Must come before UpdateView, which writes only through the Refs collected here.
    holder->CollectViews();
    items.push_back(holder);
    holder->UpdateView(parameters.eventsList[index],
                       index < parameters.Workouts.size() ? parameters.Workouts[index] : nullptr);
    // Written at once, or the row would show the template's text until the next tick, up to a
    // second later.
    if (const auto& info = parameters.eventsList[index])
        checkRaceStatus(*info, holder->startTxt.Get());
    return row;
}

Node* EventsScroll::RowFor(int itemIndex) const {
    KeptRowsList* l = list_.Get();
    return l ? l->RowFor(itemIndex) : nullptr;
}

void EventsScroll::Setup(std::vector<std::shared_ptr<EventInfo>> events) {
    // The events are the caller's, taken before the list empties: handing back the list shown
    // keeps it.
    Clear();
    // The old rows are gone by now, and OnEnable does nothing while Data is empty. A caller who
    // set up a hidden list must call Setup again once it shows.
    if (!IsActiveAndEnabled()) return;
    parameters.eventsList = std::move(events);
    // Keeps eventsList, Workouts and Data parallel: i equals the size of Data on each pass, so the
    // insert appends. Each event gets its own empty record, whose id 0 tells the workout row to
    // fetch.
    for (std::size_t i = 0; i < parameters.eventsList.size(); ++i) {
        const auto& info = parameters.eventsList[i];
        parameters.Workouts.push_back(std::make_shared<APIDef::WorkoutInfo>());
        Data.insert(Data.begin() + static_cast<std::ptrdiff_t>(i),
                    EventItem{static_cast<int>(i),
                              !info || !info->roadInfo || info->roadInfo->workout_id.empty()});
    }
    // Comes after the three vectors are filled, because the list lays out at once and its
    // callbacks read them for heights and visible rows.
    if (KeptRowsList* l = list_.Get()) l->SetCount(static_cast<int>(Data.size()));
    StartTick();
}

// Dropping the holders also cuts off workout fetches still under way, whose weak references then
// find no row to draw. The tick is stopped first and starts again only with a new Setup.
void EventsScroll::Clear() {
    StopCoroutine(kTick);
    items.clear();
    parameters.eventsList.clear();
    parameters.Workouts.clear();
    Data.clear();
    if (KeptRowsList* l = list_.Get()) l->Clear();
}

// The order of the tests differs with the status data. With it, a start still ahead wins even over
// a completed status and shows the countdown; without it, completed wins, and a start ahead shows
// just the date. An event neither ahead nor completed is in progress in both cases.
void EventsScroll::checkRaceStatus(const EventInfo& eventInfo, Text* startTxt) {
    if (!startTxt || !eventInfo.roadInfo) return;
    const auto start = static_cast<double>(eventInfo.roadInfo->start_at);
    // The clock picks the branch while the countdown text comes from start_in, so a start_in that
    // reaches zero does not by itself change the text to "In Progress".
    const bool ahead = eventInfo.roadInfo->start_at > NolviUtils::GetTimestamp();
    const bool done = eventInfo.status == EventInfo::Status::completed;
    const std::string date = NolviUtils::GetHumanReadableDate(start);
    if (eventInfo.raceStatusData) {
        if (ahead)
            startTxt->text = "Starts in " +
                             NolviUtils::TimeUntilSeconds(eventInfo.raceStatusData->start_in) +
                             "\n" + date;
        else if (done)
            startTxt->text = "This event has finished.\n" + date;
        else
            startTxt->text = "In Progress";
    } else if (done) {
        startTxt->text = "This event has finished.\n" + date;
    } else if (ahead) {
        startTxt->text = date;
    } else {
        startTxt->text = "In Progress";
    }
}

// Lowers the figure for all the events and not just those with a row, so a row made later starts
// from the current number. The records are shared, so other holders of the same EventInfo see the
// change. There is no stop at zero.
void EventsScroll::CountDown(int seconds) {
    for (const auto& info : parameters.eventsList)
        if (info && info->raceStatusData) info->raceStatusData->start_in -= seconds;
}

void EventsScroll::RewriteAll() {
    // The root is tested because a holder stays in items until Clear, even if its row node is gone
    // sooner.
    for (const auto& h : items)
        if (h->eventInfo && Alive(h->root)) checkRaceStatus(*h->eventInfo, h->startTxt.Get());
}

// Has no exit of its own: StopCoroutine with kTick ends it. It waits before it counts, as the
// texts are fresh when it starts.
Routine EventsScroll::waitCheckData() {
    for (;;) {
        co_await Wait(1);
        CountDown(1);
        RewriteAll();
    }
}

void EventsScroll::StartTick() {
    // Stopping first keeps a single tick running; two would take two seconds off the countdowns
    // every second.
    StopCoroutine(kTick);
    if (IsActiveAndEnabled()) StartCoroutine(waitCheckData(), kTick);
}

// Notes the time so that OnEnable can make up for the seconds missed while the tick is stopped.
void EventsScroll::OnDisable() {
    disabledTime = GetEngine().GetClock().UnscaledTime();
    StopCoroutine(kTick);
}

void EventsScroll::OnEnable() {
    if (Data.empty()) return;
    // The countdowns went on while the list was hidden, in whole seconds.
    const double away = GetEngine().GetClock().UnscaledTime() - disabledTime;
    // Hidden at 100.0 and shown at 103.7 takes off 3 seconds; the fraction is dropped. The lower
    // bound of 0 keeps the countdowns from growing.
    CountDown(static_cast<int>(std::trunc(std::max(0.0, away))));
    RewriteAll();
    StartTick();
}

// --- Sign-ups ------------------------------------------------------------------------------------

SignedUsersScroll& SignedUsersScroll::Make(Node& parent) {
    NodePtr view = event_lists::BuildListView(parent, "SignedUsersScroll");
    auto& rows = view->AddComponent<RecyclingList>();
    rows.rowSize = event_lists::kPeopleRowHeight;
    rows.spacing = event_lists::kPeopleRowGap;
    rows.rowTemplate = event_lists::BuildSignUpRow(*view)->Weak();
    auto& list = view->AddComponent<SignedUsersScroll>();
    list.list_ = &rows;
    Ref<SignedUsersScroll> self(&list);
    rows.bind = [self](Node& r, int index) {
        if (SignedUsersScroll* me = self.Get()) me->Fill(r, index);
    };
    return list;
}

RecyclingList* SignedUsersScroll::List() const {
    return list_.Get();
}

// Merges the new list into the shown one instead of replacing it: new riders go to the end,
// whatever their place in the input. With Ann, Bob and Cy shown, the input Cy, Ann, Dee gives Ann,
// Cy, Dee.
void SignedUsersScroll::Setup(const std::vector<std::shared_ptr<LoginManager::UserInfo>>& riders) {
    if (!GetNode().ActiveInHierarchy()) return;
    // The riders of this list; the shown ones not in it have left.
    std::set<std::string> ridersIds;
    for (const auto& rider : riders) {
        if (!rider) continue;
        // usersIds_ holds the uuids of the riders in shown_, and the two must change together. A
        // uuid given twice is added once, and a rider already shown keeps the record first given.
        if (usersIds_.contains(rider->uuid)) {
            ridersIds.insert(rider->uuid);
            continue;
        }
        usersIds_.insert(rider->uuid);
        ridersIds.insert(rider->uuid);
        shown_.push_back(rider);
    }
    // Riders who left go; those who stay keep their place.
    for (std::size_t i = 0; i < shown_.size();) {
        // The index moves on only past a rider who stays, since erase shifts the next one into the
        // same place. No null test is needed, as null riders were skipped above.
        if (ridersIds.contains(shown_[i]->uuid)) {
            ++i;
            continue;
        }
        usersIds_.erase(shown_[i]->uuid);
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (RecyclingList* l = List()) l->SetCount(static_cast<int>(shown_.size()));
}

void SignedUsersScroll::Clear() {
    shown_.clear();
    usersIds_.clear();
    if (RecyclingList* l = List()) l->SetCount(0);
}

// A hidden list holds no riders, so the next Setup after it shows takes the order of its input
// afresh.
void SignedUsersScroll::OnDisable() {
    Clear();
}

// The cast to an unsigned type turns a negative index into a huge one, so the single test covers
// both ends.
void SignedUsersScroll::Fill(Node& row, int index) {
    // The list binds only rows below its count, which is the riders'.
    if (static_cast<std::size_t>(index) >= shown_.size()) return;
    const auto& rider = shown_[static_cast<std::size_t>(index)];
    if (Text* name = PartAt<Text>(row, "Panel/Panel/name").Get()) {
        name->text = rider->short_name;
        const std::string me = LoggedInUuid();
        name->color = !me.empty() && rider->uuid == me ? selectedTxtColor : defaultTxtColor;
    }
    SetFlag(PartAt<Image>(row, "Panel/Panel/flag").Get(), rider->country);
}

}  // namespace OptimizedScrollViews::Events

// --- Results -------------------------------------------------------------------------------------

namespace OptimizedScrollViews::Results {

ResultsScroll& ResultsScroll::Make(Node& parent) {
    NodePtr view = event_lists::BuildListView(parent, "ResultsScroll");
    auto& rows = view->AddComponent<RecyclingList>();
    rows.rowSize = event_lists::kPeopleRowHeight;
    rows.spacing = event_lists::kPeopleRowGap;
    rows.rowTemplate = event_lists::BuildResultRow(*view, defaultBgColor)->Weak();
    auto& list = view->AddComponent<ResultsScroll>();
    list.list_ = &rows;
    Ref<ResultsScroll> self(&list);
    rows.bind = [self](Node& r, int index) {
        if (ResultsScroll* me = self.Get()) me->Fill(r, index);
    };
    return list;
}

RecyclingList* ResultsScroll::List() const {
    return list_.Get();
}

// For example, 5025678 gives 1 hour, 83 % 60 = 23 minutes, 5025 % 60 = 45 seconds and 678
// milliseconds: "01:23:45.678". The hours wrap at 24, so 90000000, which is 25 hours, gives
// "01:00:00.000".
std::string ResultsScroll::FormatTime(int milliseconds) {
    const long long ms = milliseconds;
    char out[32];
    std::snprintf(out, sizeof out, "%02lld:%02lld:%02lld.%03lld", ms / 3600000 % 24,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return out;
}

void ResultsScroll::Setup(std::vector<std::shared_ptr<APIDef::EventResult>> riders, int t) {
    type = t;
    // The row models are the new results' own: no row reads past them.
    RidersList = std::move(riders);
    RecyclingList* l = List();
    if (!l) return;
    // Follows the move above, because Fill reads RidersList by the index the list binds.
    l->SetCount(static_cast<int>(RidersList.size()));
    scrollPending_ = !GetNode().ActiveInHierarchy();
    if (!scrollPending_) ScrollToOwnRow();
}

void ResultsScroll::OnEnable() {
    if (!scrollPending_) return;
    // Cleared so that the scroll happens once per Setup; hiding and showing the list again leaves
    // the position alone.
    scrollPending_ = false;
    ScrollToOwnRow();
}

void ResultsScroll::ScrollToOwnRow() {
    RecyclingList* l = List();
    if (!l) return;
    const std::string me = LoggedInUuid();
    int mine = -1;
    // The test on mine ends the loop at the first match. Null results and results without a user
    // are passed over.
    for (std::size_t i = 0; i < RidersList.size() && mine < 0; ++i)
        if (RidersList[i] && RidersList[i]->user && !me.empty() && RidersList[i]->user->uuid == me)
            mine = static_cast<int>(i);
    // A user who is not among the results, or nobody logged in, gets the list from its top.
    if (mine < 0) {
        l->ScrollToIndex(0, 0);
        return;
    }
    // The own row's top at the middle of the view.
    const ScrollRect* s = l->Scroll();
    const float view = s ? s->ViewRect().h : 0;
    const float room = view - l->rowSize;
    // The fraction applies to the room the row leaves free in the view. A view of 620 with rows of
    // 120 leaves 500; 310 / 500 = 0.62 puts the row's top at 310, the middle. A view no taller
    // than a row would divide by zero or turn negative, so 0.5 stands in.
    l->ScrollToIndex(mine, room > 0 ? 0.5f * view / room : 0.5f);
}

void ResultsScroll::Clear() {
    RidersList.clear();
    if (RecyclingList* l = List()) l->SetCount(0);
}

void ResultsScroll::Fill(Node& row, int index) {
    if (index < 0 || index >= static_cast<int>(RidersList.size())) return;
    const auto& result = RidersList[static_cast<std::size_t>(index)];
    if (!result) return;
    const std::string me = LoggedInUuid();
    const bool mine = result->user && !me.empty() && result->user->uuid == me;
    const Color text = mine ? selectedTxtColor : defaultTxtColor;
    // Sets text and colour together, so the highlight covers the whole row. For type 1 the time is
    // set to an empty string and not skipped, which wipes what a reused row showed before.
    const auto set = [&](const char* path, const std::string& value) {
        if (Text* t = PartAt<Text>(row, path).Get()) {
            t->text = value;
            t->color = text;
        }
    };
    if (Text* name = PartAt<Text>(row, "Panel/Panel/name").Get()) {
        name->text = result->user ? result->user->short_name : "";
        name->color = text;
    }
    SetFlag(PartAt<Image>(row, "Panel/Panel/flag").Get(),
            result->user ? result->user->country : nullptr);
    set("Panel/position", std::to_string(index + 1));
    set("Panel/Panel/time", type == 1 ? "" : FormatTime(result->time));
    // One decimal: 3.46 becomes "3.5". The buffer bounds the length, and snprintf cuts off a
    // longer figure.
    char wkg[32];
    std::snprintf(wkg, sizeof wkg, "%.1f", static_cast<double>(result->avg_wpk));
    set("Panel/Panel/wkg", wkg);
    // The default is written too, or a row that once showed the user would stay highlighted for
    // another rider.
    if (Image* bg = PartAt<Image>(row, "bg").Get())
        bg->color = mine ? selectedBgColor : defaultBgColor;
}

}  // namespace OptimizedScrollViews::Results

// --- Featured tile -------------------------------------------------------------------------------

FeaturedMenuItem& FeaturedMenuItem::Make(Node& carousel) {
    NodePtr tile = carousel.AddChild("FeaturedMenuItem");
    const event_lists::FeaturedTile parts = event_lists::BuildFeaturedTile(*tile);
    auto& item = tile->AddComponent<FeaturedMenuItem>();
    item.nameLabel = parts.name;
    item.dateLabel = parts.date;
    item.webImage = parts.banner;
    // The button must exist, being the one part used without a null test.
    auto& button = *parts.button;
    Ref<FeaturedMenuItem> self(&item);
    // Added once for the tile's life. OnClick reads eventInfo at the tap, so Set can change the
    // event without touching the button.
    button.onClick.Add([self] {
        if (FeaturedMenuItem* me = self.Get()) me->OnClick();
    });
    return item;
}

// A null event makes taps do nothing, but the old name, date and banner stay on the tile.
void FeaturedMenuItem::Set(std::shared_ptr<EventInfo> info) {
    eventInfo = std::move(info);
    if (!eventInfo) return;
    if (Text* t = nameLabel.Get()) t->text = eventInfo->name;
    if (WebImage* w = webImage.Get(); w && eventInfo->roadInfo)
        w->LoadImage(eventInfo->roadInfo->banner_url);
    // Fills in the date now if the status is already there; otherwise the date label waits for a
    // later call.
    onRaceStatusDownloaded(eventInfo->raceStatusData);
}

// The argument is not read: the status must be stored in eventInfo before the call, or the date
// stays unset.
void FeaturedMenuItem::onRaceStatusDownloaded(const std::shared_ptr<APIDef::RaceStatusData>&) {
    if (!eventInfo || !eventInfo->raceStatusData || !eventInfo->roadInfo) return;
    if (Text* t = dateLabel.Get())
        t->text =
            NolviUtils::GetHumanReadableDate(static_cast<double>(eventInfo->roadInfo->start_at));
}

// The tile's own callback wins over the Cat6Manager, which is given no workout. With neither
// present the tap does nothing.
void FeaturedMenuItem::OnClick() {
    if (!eventInfo) return;
    if (openEventDetail) {
        openEventDetail(eventInfo);
        return;
    }
    PageManager* pm = PageManager::instance;
    if (::nolvi::Cat6Manager* events = pm ? pm->Cat6Manager.Get() : nullptr)
        events->OpenDetailEvent(eventInfo, true, nullptr);
}

void FeaturedMenuItem::OnDestroy() {
    if (WebImage* w = webImage.Get()) w->Clear();
}

}  // namespace nolvi
