/*
 * Fills a list with rows for roads, events and workouts and routes the taps on them. Setup and
 * AddEvent build Data, whose entries pair a row's kind with an index into the parallel eventsList
 * and Workouts; the rows list then gets its rows from CreateViewsHolder. A holder finds its parts
 * by path, fills them and may start requests that finish later, whose callbacks hold it weakly
 * because the row can go first. While the list shows events (type 1), a one-second tick keeps
 * their start texts current.
 */
#include "roads_events/ActivityScroll.h"

#include <cmath>
#include <utility>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/WebImage.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutGraphScene.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat8Manager.h"
#include "roads_events/EventListsScene.h"
#include "roads_events/KeptRowsList.h"

namespace nolvi::OptimizedScrollViews::ActivityBrowser {

namespace {

// A missing node or component gives an empty reference. The row templates differ but share one
// lookup, so empty references are normal and the setters below skip them.
template <class T>
Ref<T> PartAt(Node& row, const char* path) {
    Node* node = row.Find(path);
    return Ref<T>(node ? node->GetComponent<T>() : nullptr);
}

void SetText(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) t->text = text;
}

// Without a sprite, hideWithout decides: true hides the flag, false leaves both its picture and
// its visibility as they were.
void SetFlag(const Ref<Image>& ref, const std::shared_ptr<APIDef::CountriesData>& country,
             bool hideWithout) {
    Image* img = ref.Get();
    if (!img) return;
    const auto sprite = country ? PageManager::GetFlagSprite(country->code1) : std::nullopt;
    if (sprite) img->sprite = *sprite;
    if (sprite || hideWithout) img->GetNode().SetActive(sprite.has_value());
}

// The singular covers 0 as well: "0 rider", "1 rider", "2 riders".
std::string Riders(long long n) {
    return std::to_string(n) + (n < 2 ? " rider" : " riders");
}

}  // namespace

// --- Row views -----------------------------------------------------------------------------------

void EventItemHolder::CollectViews() {
    Node* row = root.lock().get();
    if (!row) return;
    titleTxt = PartAt<Text>(*row, "name");
    typeTxt = PartAt<Text>(*row, "type");
    startsInTxt = PartAt<Text>(*row, "info");
    timeTxt = PartAt<Text>(*row, "time");
    flagImg = PartAt<Image>(*row, "Countryslot/Flag/Flag");
    countryTxt = PartAt<Text>(*row, "Countryslot/country");
    bannerImg = PartAt<WebImage>(*row, "Image");
    distanceTxt = PartAt<Text>(*row, "distance");
    elevTxt = PartAt<Text>(*row, "elev");
    gradeTxt = PartAt<Text>(*row, "grade");
    peopleTxt = PartAt<Text>(*row, "people");
    ifTxt = PartAt<Text>(*row, "IF/IFTxt");
    tssTxt = PartAt<Text>(*row, "TSS/TssTxt");
    deleteBtn = PartAt<Button>(*row, "DeleteBtn");
    // Kept as a node, since only its visibility is switched.
    if (Node* tp = row->Find("tpIcon")) tpIcon = tp->Weak();
    button = Ref<Button>(row->GetComponent<Button>());
}

void EventItemHolder::UpdateSize() {
    if (auto row = root.lock()) row->sizeDelta.y = kRowHeight;
}

// Used by road and event rows alike; a part the row lacks is passed over.
void EventItemHolder::ShowRoad(const APIDef::RoadInfo& road) {
    if (WebImage* banner = bannerImg.Get()) banner->LoadImage(road.banner_url);
    // Laps of 0 count as one round. A length of 5000 is shown as 5000 metres with laps 0 and as
    // 15000 with laps 3, and the elevation is multiplied the same way.
    const int laps = road.laps == 0 ? 1 : road.laps;
    SetText(distanceTxt, PageManagerUnits::GetKMDistanceStringFromMeters(
                             static_cast<float>(road.length) * static_cast<float>(laps), true, 1));
    SetText(elevTxt, PageManagerUnits::GetMeterDistanceStringFromMeters(
                         static_cast<float>(road.elevation) * static_cast<float>(laps), true, 0));
    // avg_slope is a fraction: 0.04 reads "4% Avg".
    SetText(gradeTxt, PageManagerUnits::FormatFixed(road.avg_slope * 100, 0) + "% Avg");
    // Emptied so that no earlier count stands here until the count for this road is known.
    SetText(peopleTxt, "");
}

// The road record doubles as the cache: gotUser says that users holds a fetched count, and then no
// request is made. The model must have a roadInfo, which UpdateView checks.
void EventItemHolder::CountRiders(const std::shared_ptr<EventInfo>& model) {
    auto road = model->roadInfo;
    if (road->gotUser) {
        if (road->users == "0")
            SetText(peopleTxt, "");
        else if (road->users == "1")
            SetText(peopleTxt, "1 rider");
        else
            SetText(peopleTxt, road->users + " riders");
        return;
    }
    APIManager* api = APIManager::instance;
    if (!api) return;
    // The request holds the row weakly, so it does not keep a cleared row's holder alive, but it
    // holds the road strongly, so the record is still there to take the count.
    std::weak_ptr<EventItemHolder> self = weak_from_this();
    api->Call<std::shared_ptr<APIDef::UserActiveData>>(
        "user/active-core?server_uuid=" + url::EncodeQueryValue(road->uuid) + "&page=1&limit=1000",
        std::nullopt,
        [self, road](std::shared_ptr<APIDef::UserActiveData> data) {
            // Only a row that still exists takes the count; the record keeps it for the next.
            auto holder = self.lock();
            // When the row has gone, gotUser stays false and the next row for this road asks
            // again.
            if (!holder || !holder->peopleTxt.Get()) return;
            // An empty reply counts as 0 riders and is kept as a fetched count.
            const long long n = data ? static_cast<long long>(data->list.size()) : 0;
            road->gotUser = true;
            road->users = std::to_string(n);
            SetText(holder->peopleTxt, Riders(n));
        },
        [](const std::string& error, const std::string&) {
            Log::Error("ActivityScroll: rider count failed: " + error);
        });
}

// Works like CountRiders, with the event's subscribers as the figure. A failed request leaves
// gotUser false, so a later row tries again.
void EventItemHolder::CountSubscribers(const std::shared_ptr<EventInfo>& model) {
    auto road = model->roadInfo;
    if (road->gotUser) {
        // Uses the singular for 0 and 1, the same wording that Riders gives right after a fetch.
        SetText(peopleTxt,
                road->users + (road->users == "1" || road->users == "0" ? " rider" : " riders"));
        return;
    }
    APIManager* api = APIManager::instance;
    if (!api) return;
    std::weak_ptr<EventItemHolder> self = weak_from_this();
    api->Call<std::shared_ptr<APIDef::FullEventData>>(
        "race/" + std::to_string(road->event_id) + "?results_limit=1", std::nullopt,
        [self, road](std::shared_ptr<APIDef::FullEventData> data) {
            // The record keeps the count even when its row has gone.
            const long long n = data ? static_cast<long long>(data->subscribers.size()) : 0;
            road->users = std::to_string(n);
            road->gotUser = true;
            if (auto holder = self.lock()) SetText(holder->peopleTxt, Riders(n));
        },
        // A missing subscriber count leaves the rider text empty; nothing to report.
        [](const std::string&, const std::string&) {});
}

// Kinds 0, 3 and 4 are filled as roads and kind 1 as an event. For kind 2 this sets just the
// record and the tap handler, and the workout holder's override does the rest. A road or event
// without roadInfo keeps its texts but still gets the handler.
void EventItemHolder::UpdateView(ActivityScroll& list, const std::shared_ptr<EventInfo>& model,
                                 const std::shared_ptr<APIDef::WorkoutInfo>& workout) {
    eventInfo = model;
    if (!model) return;
    const int kind = model->activityType;
    if (model->roadInfo && (kind == 0 || kind == 3 || kind == 4)) {
        const APIDef::RoadInfo& road = *model->roadInfo;
        SetText(startsInTxt, "");
        SetText(titleTxt, model->name);
        ShowRoad(road);
        SetText(countryTxt, road.country ? road.country->name : "");
        SetFlag(flagImg, road.country, true);
        // Kinds 3 and 4 ask for no count, so their people text stays as ShowRoad left it, empty.
        if (kind == 0) CountRiders(model);
    } else if (model->roadInfo && kind == 1) {
        const APIDef::RoadInfo& road = *model->roadInfo;
        // Has to be set before the badge, which reads it to choose between "WGR" and "GR"; a tap
        // later passes it on to the detail page.
        assignedWorkout = workout;
        SetText(titleTxt, model->name);
        SetFlag(flagImg, road.country, false);
        ShowRoad(road);
        if (Text* badge = typeTxt.Get()) {
            // The preset is tested before the type, so params_preset 1 with type 1 reads "TT", not
            // "RR". The challenge test comes last and replaces whatever was chosen. When nothing
            // matches, the badge keeps its text.
            if (road.params_preset == 2)
                badge->text = "ELI";
            else if (road.params_preset == 1)
                badge->text = "TT";
            else if (road.type == 1)
                badge->text = "RR";
            else if (road.type == 3)
                badge->text = assignedWorkout ? "WGR" : "GR";
            if (road.event_type == "challenge") badge->text = "CH";
        }
        CountSubscribers(model);
    }
    // The row's one tap handler routes by the record's kind.
    if (Button* b = button.Get()) {
        // Without this a second UpdateView would add another handler, and one tap would be handled
        // twice.
        b->onClick.RemoveAll();
        Ref<ActivityScroll> owner(&list);
        // The handler holds the holder and the record weakly; once either has gone, a tap does
        // nothing.
        std::weak_ptr<EventItemHolder> self = weak_from_this();
        std::weak_ptr<EventInfo> record = model;
        b->onClick.Add([owner, self, record] {
            auto holder = self.lock();
            auto info = record.lock();
            if (ActivityScroll* l = owner.Get(); l && holder && info) l->OnRowTapped(info, holder);
        });
    }
}

void EventItemHolderWorkout::CollectViews() {
    EventItemHolder::CollectViews();
    if (auto row = root.lock()) graph = PartAt<WorkoutGraph>(*row, "WorkoutGraph");
}

void EventItemHolderWorkout::UpdateSize() {
    if (auto row = root.lock()) row->sizeDelta.y = size;
}

// Expects a workout that is not null. With withTexts false the title and the duration text stay as
// they are, which is how a workout fetched later is shown.
void EventItemHolderWorkout::ShowWorkout(const std::shared_ptr<APIDef::WorkoutInfo>& workout,
                                         bool withTexts) {
    if (WorkoutGraph* g = graph.Get()) g->SetupGraph(workout, false);
    assignedWorkout = workout;
    if (withTexts) {
        SetText(titleTxt, workout->name.value_or(""));
        SetText(startsInTxt, NolviUtils::TimeUntilSeconds(workout->duration));
    }
    // A value of 0 counts as absent: the text and its parent are left untouched. Any other value
    // also turns the parent on, so the figure appears together with what surrounds it.
    const auto detail = [](const Ref<Text>& ref, float value) {
        Text* t = ref.Get();
        if (!t || value == 0) return;
        t->text = PageManagerUnits::FormatFixed(value, 0);
        if (Node* parent = t->GetNode().Parent()) parent->SetActive(true);
    };
    detail(ifTxt, workout->ifs);
    detail(tssTxt, workout->tss);
    if (Button* del = deleteBtn.Get()) {
        // Only workouts of source 1 can be deleted. Old handlers are removed in either case, so a
        // row filled again neither asks twice nor keeps a handler for another workout.
        del->GetNode().SetActive(workout->source == 1);
        del->onClick.RemoveAll();
        if (workout->source == 1) {
            // Holds the workout strongly, because the popup can stay open after the row has gone
            // and its answer still needs the id.
            del->onClick.Add([workout] {
                PageManager* pm = PageManager::instance;
                if (!pm) return;
                pm->ShowCustomPopup(
                    "", "Are you sure you want to delete this workout?",
                    {PageManager::CustomPopupButton(
                         "Yes",
                         [workout] {
                             // Looked up again instead of captured, since the answer comes later
                             // and the pages may have gone by then.
                             PageManager* p = PageManager::instance;
                             Cat2Home* home = p ? p->cat2Home.Get() : nullptr;
                             if (::nolvi::ActivityBrowser* browser =
                                     home ? home->browser.Get() : nullptr)
                                 browser->DeleteUploadedWorkout(std::to_string(workout->id));
                         },
                         true),
                     PageManager::CustomPopupButton("No", std::function<void()>(), true)},
                    "", false, 200);
            });
        }
    }
    if (auto tp = tpIcon.lock()) tp->SetActive(workout->source == 3);
}

void EventItemHolderWorkout::UpdateView(ActivityScroll& list,
                                        const std::shared_ptr<EventInfo>& model,
                                        const std::shared_ptr<APIDef::WorkoutInfo>& workout) {
    // Runs first so that the record and the tap handler are set even when there is no workout to
    // show.
    EventItemHolder::UpdateView(list, model, workout);
    if (!workout) return;
    // An id of 0 marks a workout whose details are not loaded yet; they are fetched into the same
    // record and shown when they arrive. Until then assignedWorkout stays unset for a workout row,
    // so a tap on it opens nothing.
    if (workout->id != 0) {
        ShowWorkout(workout, true);
        return;
    }
    // weak_from_this gives the base type. The static cast in the callback is valid because the
    // pointer comes from this very object, which is a workout holder.
    std::weak_ptr<EventItemHolder> self = weak_from_this();
    EventInfo::FetchWorkoutInto(
        model, workout,
        [self, workout] {
            // The record keeps the workout; only a row that still exists shows it.
            if (auto holder = std::static_pointer_cast<EventItemHolderWorkout>(self.lock()))
                holder->ShowWorkout(workout, false);
        },
        "ActivityScroll");
}

// --- The list ------------------------------------------------------------------------------------

ActivityScroll& ActivityScroll::Make(Node& parent) {
    NodePtr view = event_lists::BuildListView(parent, "ActivityScroll");
    auto& rows = view->AddComponent<KeptRowsList>();
    rows.spacing = event_lists::kRowGap;
    auto& list = view->AddComponent<ActivityScroll>();
    list.list_ = &rows;
    // The three templates live under the view itself, and CreateViewsHolder clones one of them for
    // each row.
    list.parameters.roadPrefab = event_lists::BuildRoadRow(*view)->Weak();
    list.parameters.eventPrefab = event_lists::BuildEventRow(*view)->Weak();
    list.parameters.workoutPrefab = event_lists::BuildWorkoutRow(*view)->Weak();
    // The callback is stored on the rows list, so it refers to this component through a Ref and
    // gives no row once the component has gone.
    Ref<ActivityScroll> self(&list);
    rows.make = [self](Node& c, int index) -> NodePtr {
        ActivityScroll* me = self.Get();
        return me ? me->CreateViewsHolder(c, index) : nullptr;
    };
    rows.heightOf = [](int) { return EventItemHolder::kRowHeight; };
    return list;
}

KeptRowsList* ActivityScroll::List() const {
    return list_.Get();
}

// Gives no row for an index outside Data or when the template has gone. Otherwise it clones the
// template, wraps the clone in a holder and fills it before handing it to the rows list.
NodePtr ActivityScroll::CreateViewsHolder(Node& content, int itemIndex) {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(Data.size())) return nullptr;
    const int kind = Data[static_cast<std::size_t>(itemIndex)].type;
    // This choice has to agree with the choice of holder class below: a kind outside 0, 1, 3 and 4
    // takes the workout template and the workout holder, which looks for the graph.
    const NodeRef& prefab = kind == 0 || kind == 3 || kind == 4 ? parameters.roadPrefab
                            : kind == 1                         ? parameters.eventPrefab
                                                                : parameters.workoutPrefab;
    auto templ = prefab.lock();
    if (!templ) return nullptr;
    NodePtr row = GetEngine().Instantiate(*templ, &content);
    row->SetName("Row" + std::to_string(itemIndex));
    row->SetActive(true);
    std::shared_ptr<EventItemHolder> holder;
    if (kind == 0 || kind == 1 || kind == 3 || kind == 4)
        holder = std::make_shared<EventItemHolder>(*row);
    else
        holder = std::make_shared<EventItemHolderWorkout>(*row);
    // The index and the parts are read by UpdateViewsHolder, so both have to be in place before it
    // runs. The holder must also be owned by a shared_ptr by then, since filling it calls
    // weak_from_this.
    holder->itemIndex = itemIndex;
    holder->CollectViews();
    // This list is what keeps the holder alive: once it is dropped here, pending replies and tap
    // handlers find nothing to act on.
    items.push_back(holder);
    UpdateViewsHolder(*holder);
    return row;
}

// Goes through two indexes: itemIndex picks the entry in Data, and that entry's index picks the
// record. A record index past the end leaves the row unfilled, and a missing workout is passed as
// null.
void ActivityScroll::UpdateViewsHolder(EventItemHolder& holder) {
    // Made only for an existing row model (CreateViewsHolder checks).
    const auto index =
        static_cast<std::size_t>(Data[static_cast<std::size_t>(holder.itemIndex)].index);
    if (index >= parameters.eventsList.size()) return;
    holder.UpdateView(*this, parameters.eventsList[index],
                      index < parameters.Workouts.size() ? parameters.Workouts[index] : nullptr);
    holder.UpdateSize();
}

void ActivityScroll::Setup(std::vector<std::shared_ptr<EventInfo>> events, int type, bool) {
    // The records are the caller's list, taken before the list is emptied: a caller handing
    // back the list shown keeps its rows.
    Clear();
    _type = type;
    // An inactive list does not keep the records: it stays empty, and Setup has to be called again
    // once it is active.
    if (!IsActiveAndEnabled()) return;
    parameters.eventsList = std::move(events);
    // A null record still adds an entry, so position i in Workouts belongs to position i in
    // eventsList.
    for (const auto& info : parameters.eventsList)
        parameters.Workouts.push_back(info ? info->workout : nullptr);
    // Data is empty here, so inserting at i appends, and the rows keep the order of the records.
    // Every entry gets the one type passed in.
    for (int i = 0; i < static_cast<int>(parameters.eventsList.size()); ++i)
        Data.insert(Data.begin() + i, EventItem{i, _type});
    // Comes after the records, the workouts and Data are complete, because making a row reads all
    // three.
    if (KeptRowsList* l = List()) l->SetCount(static_cast<int>(Data.size()));
    StopTick();
    if (_type == 1) StartTick();
}

// The new row takes the type of the last Setup and goes to the end: with four records listed, it
// gets index 4.
void ActivityScroll::AddEvent(std::shared_ptr<EventInfo> info) {
    // Has to read the workout before the next line moves info away.
    parameters.Workouts.push_back(info ? info->workout : nullptr);
    parameters.eventsList.push_back(std::move(info));
    Data.push_back({static_cast<int>(parameters.eventsList.size()) - 1, _type});
    if (KeptRowsList* l = List()) l->SetCount(static_cast<int>(Data.size()));
}

// Dropping the holders expires the weak references in pending requests, so a late reply cannot
// write into a removed row. The type stays as it was.
void ActivityScroll::Clear() {
    StopTick();
    items.clear();
    parameters.eventsList.clear();
    parameters.Workouts.clear();
    Data.clear();
    if (KeptRowsList* l = List()) l->Clear();
}

float ActivityScroll::NormalizedPosition() const {
    KeptRowsList* l = List();
    return l ? l->NormalizedPosition() : 1;
}

// Writes a start text from the start time, the status and the presence of raceStatusData; either
// text may be null. With raceStatusData a start still ahead wins over a completed status, while
// without it the completed status is tested first. The separate time text is written only for a
// start ahead with raceStatusData. An event without roadInfo leaves both texts alone.
void ActivityScroll::checkRaceStatus(const EventInfo& eventInfo, Text* startsInTxt, Text* timeTxt) {
    if (!eventInfo.roadInfo) return;
    const auto start = static_cast<double>(eventInfo.roadInfo->start_at);
    const bool ahead = eventInfo.roadInfo->start_at > NolviUtils::GetTimestamp();
    const bool done = eventInfo.status == EventInfo::Status::completed;
    std::string startsIn;
    if (eventInfo.raceStatusData) {
        if (ahead) {
            if (timeTxt) timeTxt->text = NolviUtils::GetHumanReadableTime(start);
            startsIn = NolviUtils::GetNiceDate(start);
        } else if (done) {
            startsIn = "Finished - " + NolviUtils::GetShortDate(start);
        } else {
            startsIn = "In Progress";
        }
    } else if (done) {
        startsIn = "Finished - " + NolviUtils::GetShortDate(start);
    } else if (ahead) {
        startsIn = NolviUtils::GetHumanReadableDate(start);
    } else {
        startsIn = "In Progress";
    }
    if (startsInTxt) startsInTxt->text = startsIn;
}

void ActivityScroll::CheckAll() {
    // A holder can outlive its row's node, so rows that are no longer alive are passed over, as
    // are those without a record.
    for (const auto& h : items)
        if (h->eventInfo && Alive(h->root))
            checkRaceStatus(*h->eventInfo, h->startsInTxt.Get(), h->timeTxt.Get());
}

// Runs until it is stopped by name. The wait comes first, so a caller that needs the texts at once
// calls CheckAll itself, as OnEnable does.
Routine ActivityScroll::waitCheckData() {
    for (;;) {
        co_await Wait(1);
        CheckAll();
    }
}

void ActivityScroll::StartTick() {
    if (!IsActiveAndEnabled()) return;
    // Stops the running tick first, so repeated starts never leave two of them side by side.
    StopCoroutine(kTick);
    StartCoroutine(waitCheckData(), kTick);
}

void ActivityScroll::StopTick() {
    StopCoroutine(kTick);
}

// Times have moved on while the list was disabled, so the texts are refreshed at once instead of
// after the first second. Other types and an empty list need no tick.
void ActivityScroll::OnEnable() {
    if (_type != 1 || Data.empty()) return;
    CheckAll();
    StartTick();
}

void ActivityScroll::OnDisable() {
    StopTick();
}

// Goes by the record's own activityType, not by the type the list was set up with. For kinds 0, 3
// and 4 the page is opened first and its manager is then told what to show; if the road is
// missing, the page opens without it. Other kinds, events among them, leave the switch and go on
// to the event detail.
void ActivityScroll::OnRowTapped(const std::shared_ptr<EventInfo>& model,
                                 const std::shared_ptr<EventItemHolder>& holder) {
    PageManager* pm = PageManager::instance;
    if (!pm || !model) return;
    switch (model->activityType) {
        case 0:
            pm->JumpToPage("5", "0");
            if (Cat5Manager* roads = pm->cat5Manager.Get(); roads && model->roadInfo)
                roads->OpenCatAndShowRoad(model->roadInfo->uuid);
            return;
        case 2:
            // A workout row whose details are still loading has none assigned, so the tap is
            // ignored.
            if (!holder->assignedWorkout) return;
            if (openWorkoutDetail)
                openWorkoutDetail(holder->assignedWorkout);
            else
                Log::Warning("ActivityScroll: no workout detail page to open");
            return;
        case 3:
            pm->JumpToPage("8", "2");
            if (Cat8Manager* orvane = pm->Cat8Manager.Get(); orvane && model->orvaneRoadInfo)
                orvane->ShowDetailOR(model->orvaneRoadInfo);
            return;
        case 4:
            pm->JumpToPage("6", "2");
            if (::nolvi::Cat6Manager* events = pm->Cat6Manager.Get(); events && model->roadForEvent)
                events->ChangedRoadForEvent(model->roadForEvent);
            return;
        default:
            break;
    }
    // An upcoming record without raceStatusData opens nothing, while any other status is enough by
    // itself. A workout view also needs its workout to be loaded.
    const bool isEvent = model->raceStatusData || model->status != EventInfo::Status::upcoming;
    if (!isEvent || (holder->IsWorkoutView() && !holder->assignedWorkout)) return;
    // A callback set from outside takes precedence; the events manager is asked only when there is
    // none.
    if (openEventDetail)
        openEventDetail(model, holder->assignedWorkout);
    else if (::nolvi::Cat6Manager* events = pm->Cat6Manager.Get())
        events->OpenDetailEvent(model, true, holder->assignedWorkout);
}

}  // namespace nolvi::OptimizedScrollViews::ActivityBrowser
