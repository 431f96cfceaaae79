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
#include "roads_events/KeptRowsList.h"

namespace nolvi::OptimizedScrollViews::ActivityBrowser {

namespace {

// The rows' own sizes: a card over the list's width with its banner on the left and the texts
// beside it.
constexpr float kRowGap = 20;
constexpr float kInset = 20;
constexpr float kBannerW = 280;
constexpr float kTextX = kInset + kBannerW + kInset;  // left edge of the texts
constexpr theme::TextStyle kTitleText{44, theme::kText, true};
constexpr theme::TextStyle kFigureText{theme::kCaptionSize, theme::kText};
constexpr theme::TextStyle kBadgeText{theme::kSmallSize, theme::kText, true};
constexpr Color kBadgeFill = Color::Rgb(40, 100, 230);
constexpr Color kBannerFill = Color::Rgb(36, 38, 46);  // behind a banner still loading
constexpr Color kTpFill = Color::Rgb(0, 150, 200);
constexpr theme::ButtonStyle kRowIcon{theme::kSurfaceRaised, {56, theme::kText}, theme::kTouchMin};

template <class T>
Ref<T> PartAt(Node& row, const char* path) {
    Node* node = row.Find(path);
    return Ref<T>(node ? node->GetComponent<T>() : nullptr);
}

void SetText(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) t->text = text;
}

void SetFlag(const Ref<Image>& ref, const std::shared_ptr<APIDef::CountriesData>& country,
             bool hideWithout) {
    Image* img = ref.Get();
    if (!img) return;
    const auto sprite = country ? PageManager::GetFlagSprite(country->code1) : std::nullopt;
    if (sprite) img->sprite = *sprite;
    if (sprite || hideWithout) img->GetNode().SetActive(sprite.has_value());
}

std::string Riders(long long n) {
    return std::to_string(n) + (n < 2 ? " rider" : " riders");
}

// A text on a child at a rectangle from the row's top-left corner.
Text& Field(Node& parent, const std::string& name, Rect r, const theme::TextStyle& style,
            TextAlign align = TextAlign::Left) {
    NodePtr n = parent.AddChild(name);
    n->SetTopLeftRect(r);
    Text& t = ui::Label(*n, "", style);
    t.alignment = align;
    t.wrap = false;
    return t;
}

NodePtr RowRoot(Node& list, const std::string& name) {
    NodePtr row = list.AddChild(name);
    row->SetTopLeftRect({0, 0, 1000, EventItemHolder::kRowHeight});
    auto& card = row->AddComponent<Image>();
    card.color = theme::kSurface;
    card.cornerRadius = theme::kCardRadius;
    row->AddComponent<Button>();
    row->SetActive(false);
    return row;
}

void Banner(Node& row) {
    NodePtr n = row.AddChild("Image");
    n->SetTopLeftRect({kInset, kInset, kBannerW, EventItemHolder::kRowHeight - 2 * kInset});
    auto& raw = n->AddComponent<RawImage>();
    raw.color = kBannerFill;
    raw.raycastTarget = false;
    n->AddComponent<WebImage>();
}

void Badge(Node& row) {
    NodePtr n = ui::Anchored(row, "TypeBadge", {1, 0}, {-kInset - 60, kInset + 28}, {120, 56});
    auto& fill = n->AddComponent<Image>();
    fill.color = kBadgeFill;
    fill.cornerRadius = theme::kRound;
    fill.raycastTarget = false;
    NodePtr label = ui::Stretched(*n, "type");
    ui::Label(*label, "", kBadgeText).wrap = false;
}

void CountrySlot(Node& row, bool withName) {
    NodePtr slot = row.AddChild("Countryslot");
    slot->SetTopLeftRect({kTextX, 84, 600, 48});
    NodePtr frame = slot->AddChild("Flag");
    frame->SetTopLeftRect({0, 2, 60, 44});
    NodePtr flag = ui::Stretched(*frame, "Flag");
    auto& img = flag->AddComponent<Image>();
    img.preserveAspect = true;
    img.raycastTarget = false;
    if (withName) Field(*slot, "country", {76, 0, 520, 48}, theme::kSecondaryText);
}

void Figures(Node& row) {
    const float y = 210;
    Field(row, "distance", {kTextX, y, 160, 48}, kFigureText);
    Field(row, "elev", {kTextX + 165, y, 150, 48}, kFigureText);
    Field(row, "grade", {kTextX + 320, y, 140, 48}, kFigureText);
    Field(row, "people", {kTextX + 465, y, 195, 48}, kFigureText);
}

NodePtr RoadTemplate(Node& list) {
    NodePtr row = RowRoot(list, "RoadRow");
    Banner(*row);
    Field(*row, "name", {kTextX, kInset, 640, 60}, kTitleText);
    CountrySlot(*row, true);
    Field(*row, "info", {kTextX, 146, 420, 48}, theme::kSecondaryText);
    Field(*row, "time", {kTextX + 440, 146, 200, 48}, theme::kSecondaryText);
    Figures(*row);
    return row;
}

NodePtr EventTemplate(Node& list) {
    NodePtr row = RowRoot(list, "EventRow");
    Banner(*row);
    Field(*row, "name", {kTextX, kInset, 520, 60}, kTitleText);
    Badge(*row);
    CountrySlot(*row, false);
    Field(*row, "info", {kTextX, 146, 440, 48}, theme::kSecondaryText);
    Field(*row, "time", {kTextX + 460, 146, 180, 48}, theme::kSecondaryText, TextAlign::Right);
    Figures(*row);
    return row;
}

// A small caption chip: "IF" or "TSS" and its value.
void Chip(Node& row, const std::string& name, const std::string& valueName, float x,
          const std::string& caption) {
    NodePtr chip = row.AddChild(name);
    chip->SetTopLeftRect({x, 200, 200, 56});
    auto& fill = chip->AddComponent<Image>();
    fill.color = theme::kSurfaceRaised;
    fill.cornerRadius = theme::kControlRadius;
    fill.raycastTarget = false;
    Text& c = Field(*chip, "Caption", {16, 4, 70, 48}, theme::kSecondaryText);
    c.text = caption;
    Field(*chip, valueName, {90, 4, 100, 48}, kFigureText);
    chip->SetActive(false);
}

NodePtr WorkoutTemplate(Node& list) {
    NodePtr row = RowRoot(list, "WorkoutRow");
    Field(*row, "name", {40, kInset, 440, 60}, kTitleText);
    Field(*row, "info", {40, 96, 440, 48}, theme::kSecondaryText);
    Chip(*row, "IF", "IFTxt", 40, "IF");
    Chip(*row, "TSS", "TssTxt", 260, "TSS");
    BuildWorkoutGraph(*row, "WorkoutGraph", {0, 0}, {500 + 170, EventItemHolder::kRowHeight / 2},
                      {340, 220}, false);
    NodePtr del = ui::MakeIconButton(*row, "DeleteBtn", {1, 0.5f}, {-kInset - 60, 0},
                                     {theme::kTouchMin, theme::kTouchMin}, "delete", kRowIcon);
    del->SetActive(false);
    NodePtr tp = ui::Anchored(*row, "tpIcon", {0, 0}, {40 + 28, 170}, {56, 56});
    auto& tpFill = tp->AddComponent<Image>();
    tpFill.color = kTpFill;
    tpFill.cornerRadius = theme::kRound;
    tpFill.raycastTarget = false;
    NodePtr glyph = ui::Stretched(*tp, "Icon");
    auto& g = glyph->AddComponent<Image>();
    g.sprite = "event";
    g.preserveAspect = true;
    g.raycastTarget = false;
    tp->SetActive(false);
    return row;
}

}  // namespace

// --- Row views -----------------------------------------------------------------------------------

void EventItemHolder::CollectViews() {
    Node* row = root.lock().get();
    if (!row) return;
    titleTxt = PartAt<Text>(*row, "name");
    typeTxt = PartAt<Text>(*row, "TypeBadge/type");
    if (!typeTxt) typeTxt = PartAt<Text>(*row, "type");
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
    if (Node* tp = row->Find("tpIcon")) tpIcon = tp->Weak();
    button = Ref<Button>(row->GetComponent<Button>());
}

void EventItemHolder::UpdateSize() {
    if (auto row = root.lock()) row->sizeDelta.y = kRowHeight;
}

void EventItemHolder::ShowRoad(const APIDef::RoadInfo& road) {
    if (WebImage* banner = bannerImg.Get()) banner->LoadImage(road.banner_url);
    const int laps = road.laps == 0 ? 1 : road.laps;
    SetText(distanceTxt, PageManagerUnits::GetKMDistanceStringFromMeters(
                             static_cast<float>(road.length) * static_cast<float>(laps), true, 1));
    SetText(elevTxt, PageManagerUnits::GetMeterDistanceStringFromMeters(
                         static_cast<float>(road.elevation) * static_cast<float>(laps), true, 0));
    SetText(gradeTxt, PageManagerUnits::FormatFixed(road.avg_slope * 100, 0) + "% Avg");
    SetText(peopleTxt, "");
}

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
    std::weak_ptr<EventItemHolder> self = weak_from_this();
    api->Call<std::shared_ptr<APIDef::UserActiveData>>(
        "user/active-core?server_uuid=" + url::EncodeQueryValue(road->uuid) + "&page=1&limit=1000",
        std::nullopt,
        [self, road](std::shared_ptr<APIDef::UserActiveData> data) {
            // Only a row that still exists takes the count; the record keeps it for the next.
            auto holder = self.lock();
            if (!holder || !holder->peopleTxt.Get()) return;
            const long long n = data ? static_cast<long long>(data->list.size()) : 0;
            road->gotUser = true;
            road->users = std::to_string(n);
            SetText(holder->peopleTxt, Riders(n));
        },
        [](const std::string& error, const std::string&) {
            Log::Error("ActivityScroll: rider count failed: " + error);
        });
}

void EventItemHolder::CountSubscribers(const std::shared_ptr<EventInfo>& model) {
    auto road = model->roadInfo;
    if (road->gotUser) {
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
            auto holder = self.lock();
            if (!holder) return;
            const long long n = data ? static_cast<long long>(data->subscribers.size()) : 0;
            road->users = std::to_string(n);
            road->gotUser = true;
            SetText(holder->peopleTxt, Riders(n));
        },
        // A missing subscriber count leaves the rider text empty; nothing to report.
        [](const std::string&, const std::string&) {});
}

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
        if (kind == 0) CountRiders(model);
    } else if (model->roadInfo && kind == 1) {
        const APIDef::RoadInfo& road = *model->roadInfo;
        assignedWorkout = workout;
        SetText(titleTxt, model->name);
        SetFlag(flagImg, road.country, false);
        ShowRoad(road);
        if (Text* badge = typeTxt.Get()) {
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
        b->onClick.RemoveAll();
        Ref<ActivityScroll> owner(&list);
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

void EventItemHolderWorkout::ShowWorkout(const std::shared_ptr<APIDef::WorkoutInfo>& workout,
                                         bool withTexts) {
    if (WorkoutGraph* g = graph.Get()) g->SetupGraph(workout, false);
    assignedWorkout = workout;
    if (withTexts) {
        SetText(titleTxt, workout->name.value_or(""));
        SetText(startsInTxt, NolviUtils::TimeUntilSeconds(workout->duration));
    }
    const auto detail = [](const Ref<Text>& ref, float value) {
        Text* t = ref.Get();
        if (!t || value == 0) return;
        t->text = PageManagerUnits::FormatFixed(value, 0);
        if (Node* parent = t->GetNode().Parent()) parent->SetActive(true);
    };
    detail(ifTxt, workout->ifs);
    detail(tssTxt, workout->tss);
    if (Button* del = deleteBtn.Get()) {
        del->GetNode().SetActive(workout->source == 1);
        del->onClick.RemoveAll();
        if (workout->source == 1) {
            del->onClick.Add([workout] {
                PageManager* pm = PageManager::instance;
                if (!pm) return;
                pm->ShowCustomPopup(
                    "", "Are you sure you want to delete this workout?",
                    {PageManager::CustomPopupButton(
                         "Yes",
                         [workout] {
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
    EventItemHolder::UpdateView(list, model, workout);
    if (!workout) return;
    if (workout->id != 0) {
        ShowWorkout(workout, true);
        return;
    }
    APIManager* api = APIManager::instance;
    const auto path = model && model->roadInfo ? EventInfo::WorkoutPath(model->roadInfo->workout_id)
                                               : std::nullopt;
    if (!api || !path) return;
    std::weak_ptr<EventItemHolder> self = weak_from_this();
    api->Call<std::shared_ptr<APIDef::WorkoutInfo>>(
        *path, std::nullopt,
        [self, workout](std::shared_ptr<APIDef::WorkoutInfo> reply) {
            if (!reply) return;
            workout->AssignWorkoutInfo(*reply);
            // The record keeps the workout; only a row that still exists shows it.
            if (auto holder = std::static_pointer_cast<EventItemHolderWorkout>(self.lock()))
                holder->ShowWorkout(workout, false);
        },
        [](const std::string& error, const std::string&) {
            Log::Error("ActivityScroll: workout failed: " + error);
        });
}

// --- The list ------------------------------------------------------------------------------------

ActivityScroll& ActivityScroll::Make(Node& parent) {
    NodePtr view = ui::Stretched(parent, "ActivityScroll");
    view->AddComponent<Image>().color = Color{0, 0, 0, 0};  // takes the drags between rows
    view->AddComponent<RectMask>();
    auto& scroll = view->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr content = view->AddChild("Content");
    scroll.content = content->Weak();
    auto& rows = view->AddComponent<KeptRowsList>();
    rows.spacing = kRowGap;
    auto& list = view->AddComponent<ActivityScroll>();
    list.list_ = &rows;
    list.parameters.roadPrefab = RoadTemplate(*view)->Weak();
    list.parameters.eventPrefab = EventTemplate(*view)->Weak();
    list.parameters.workoutPrefab = WorkoutTemplate(*view)->Weak();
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

NodePtr ActivityScroll::CreateViewsHolder(Node& content, int itemIndex) {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(Data.size())) return nullptr;
    const int kind = Data[static_cast<std::size_t>(itemIndex)].type;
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
    holder->itemIndex = itemIndex;
    holder->CollectViews();
    items.push_back(holder);
    UpdateViewsHolder(*holder);
    return row;
}

void ActivityScroll::UpdateViewsHolder(EventItemHolder& holder) {
    const int item = holder.itemIndex;
    if (item < 0 || item >= static_cast<int>(Data.size())) return;
    const auto index = static_cast<std::size_t>(Data[static_cast<std::size_t>(item)].index);
    if (index >= parameters.eventsList.size()) return;
    holder.UpdateView(*this, parameters.eventsList[index],
                      index < parameters.Workouts.size() ? parameters.Workouts[index] : nullptr);
    holder.UpdateSize();
}

EventItemHolder* ActivityScroll::HolderFor(int itemIndex) const {
    for (const auto& h : items)
        if (h->itemIndex == itemIndex && Alive(h->root)) return h.get();
    return nullptr;
}

void ActivityScroll::Setup(std::vector<std::shared_ptr<EventInfo>> events, int type, bool) {
    // The records are the caller's list, taken before the list is emptied: a caller handing
    // back the list shown keeps its rows.
    Clear();
    _type = type;
    if (!IsActiveAndEnabled()) return;
    parameters.eventsList = std::move(events);
    for (const auto& info : parameters.eventsList)
        parameters.Workouts.push_back(info ? info->workout : nullptr);
    for (int i = 0; i < static_cast<int>(parameters.eventsList.size()); ++i)
        Data.insert(Data.begin() + i, EventItem{i, _type});
    if (KeptRowsList* l = List()) l->SetCount(static_cast<int>(Data.size()));
    StopTick();
    if (_type == 1) StartTick();
}

void ActivityScroll::AddEvent(std::shared_ptr<EventInfo> info) {
    parameters.Workouts.push_back(info ? info->workout : nullptr);
    parameters.eventsList.push_back(std::move(info));
    Data.push_back({static_cast<int>(parameters.eventsList.size()) - 1, _type});
    if (KeptRowsList* l = List()) l->SetCount(static_cast<int>(Data.size()));
}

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
    for (const auto& h : items)
        if (h->eventInfo && Alive(h->root))
            checkRaceStatus(*h->eventInfo, h->startsInTxt.Get(), h->timeTxt.Get());
}

Routine ActivityScroll::waitCheckData() {
    for (;;) {
        co_await Wait(1);
        CheckAll();
    }
}

void ActivityScroll::StartTick() {
    if (!IsActiveAndEnabled()) return;
    StopCoroutine(kTick);
    StartCoroutine(waitCheckData(), kTick);
}

void ActivityScroll::StopTick() {
    StopCoroutine(kTick);
}

void ActivityScroll::OnEnable() {
    if (_type != 1 || Data.empty()) return;
    CheckAll();
    StartTick();
}

void ActivityScroll::OnDisable() {
    StopTick();
}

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
            if (!holder->assignedWorkout) return;
            if (openWorkoutDetail)
                openWorkoutDetail(holder->assignedWorkout);
            else
                Log::Warning("ActivityScroll: no workout detail page to open");
            return;
        case 3:
            pm->JumpToPage("8", "2");
            return;
        case 4:
            pm->JumpToPage("6", "2");
            return;
        default:
            break;
    }
    const bool isEvent = model->raceStatusData || model->status != EventInfo::Status::upcoming;
    if (!isEvent || (holder->IsWorkoutView() && !holder->assignedWorkout)) return;
    if (openEventDetail)
        openEventDetail(model, holder->assignedWorkout);
    else if (::nolvi::Cat6Manager* events = pm->Cat6Manager.Get())
        events->OpenDetailEvent(model, true, holder->assignedWorkout);
}

}  // namespace nolvi::OptimizedScrollViews::ActivityBrowser
