/*
 * Shows a shared list of workouts in recycled rows. Build makes the recycling list and a hidden
 * row template, Awake hooks Bind into that list, and Setup filters the workouts and sets the row
 * count. For each row to fill, Bind finds or makes the holder of its views and UpdateViewsHolder
 * writes the workout into them and wires the buttons anew. Data holds positions into
 * parameters.WorkoutsList, so the two have to change together. Names, and textures once painted,
 * are written back into the shared records.
 */
#include "home/WorkoutsScroll.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "backend/WebImage.h"
#include "backend/records/WorkoutRecords.h"
#include "home/Cat9Manager.h"
#include "home/WorkoutTexts.h"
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
#include "ride/WorkoutGraphTexture.h"
#include "roads_events/Cat6Manager.h"

namespace nolvi::OptimizedScrollViews::Workouts {

namespace {

constexpr float kInset = 20;
constexpr float kIconSize = 110;
constexpr float kTextX = kInset + kIconSize + kInset;
constexpr theme::TextStyle kNameText{38, theme::kText, true};
constexpr theme::TextStyle kFigureText{theme::kCaptionSize, theme::kText};
constexpr theme::TextStyle kDayText{theme::kSmallSize, theme::kText, true};
constexpr Color kIconFill = Color::Rgb(36, 38, 46);  // behind an icon still loading
constexpr Color kCalendarFill = Color::Rgb(0, 110, 150);
constexpr theme::ButtonStyle kDeleteStyle{
    theme::kSurfaceRaised, {56, theme::kText}, theme::kTouchMin};

template <class T>
Ref<T> PartAt(Node& row, const char* path) {
    // A missing node or component gives an empty Ref, which the code filling the row skips instead
    // of failing.
    Node* node = row.Find(path);
    return Ref<T>(node ? node->GetComponent<T>() : nullptr);
}

Text& Field(Node& parent, const std::string& name, Rect r, const theme::TextStyle& style,
            TextAlign align = TextAlign::Left) {
    NodePtr n = parent.AddChild(name);
    n->SetTopLeftRect(r);
    Text& t = ui::Label(*n, "", style);
    t.alignment = align;
    t.wrap = false;
    return t;
}

// "IF" or "TSS" with its value on a chip.
void Chip(Node& row, const char* name, const char* valueName, float x, const char* caption) {
    NodePtr chip = row.AddChild(name);
    chip->SetTopLeftRect({x, 76, 190, 50});
    auto& fill = chip->AddComponent<Image>();
    fill.color = theme::kSurfaceRaised;
    fill.cornerRadius = theme::kControlRadius;
    fill.raycastTarget = false;
    Field(*chip, "Caption", {14, 2, 70, 46}, theme::kSecondaryText).text = caption;
    Field(*chip, valueName, {86, 2, 100, 46}, kFigureText);
}

// The node names given here are the paths that CollectViews searches for, such as "IF/IFTxt" or
// "mask/Icon". Renaming or moving a node means changing the path there too, or that part of the
// row stays unfilled.
NodePtr BuildRowTemplate(Node& list, float width) {
    const float h = WorkoutsScroll::kRowHeight - theme::kGap;
    NodePtr row = list.AddChild("WorkoutRowTemplate");
    row->SetTopLeftRect({0, 0, width, WorkoutsScroll::kRowHeight});
    row->AddComponent<Button>();
    // The card leaves a gap to the next row; the row's root takes the taps over both.
    row->AddComponent<Image>().color = Color::Clear();
    NodePtr card = row->AddChild("Card");
    card->SetTopLeftRect({0, 0, width, h});
    auto& fill = card->AddComponent<Image>();
    fill.color = theme::kSurface;
    fill.cornerRadius = theme::kCardRadius;
    // The card and the other decorations refuse raycasts so that a tap on them reaches the button
    // on the row's root.
    fill.raycastTarget = false;

    NodePtr mask = row->AddChild("mask");
    mask->SetTopLeftRect({kInset, kInset, kIconSize, kIconSize});
    auto& back = mask->AddComponent<Image>();
    back.color = kIconFill;
    back.cornerRadius = theme::kControlRadius;
    back.raycastTarget = false;
    mask->AddComponent<RectMask>();
    NodePtr icon = ui::Stretched(*mask, "Icon");
    auto& picture = icon->AddComponent<RawImage>();
    picture.color = kIconFill;
    picture.raycastTarget = false;
    icon->AddComponent<WebImage>();

    // The name ends at width - 260, 10 short of the calendar pill, which starts at width - 250.
    Field(*row, "NameTxt", {kTextX, 14, width - kTextX - 260, 56}, kNameText);
    Field(*row, "DurationTxt", {kTextX, 76, 220, 50}, theme::kSecondaryText);
    // The duration ends at 370, this chip covers 380 to 570 and the next one 580 to 770, which
    // leaves gaps of 10.
    Chip(*row, "IF", "IFTxt", kTextX + 230, "IF");
    Chip(*row, "TSS", "TssTxt", kTextX + 430, "TSS");
    BuildWorkoutGraph(*row, "WorkoutGraph", {0, 0}, {width / 2, 140 + 40}, {width - 2 * kInset, 80},
                      true);

    NodePtr calendar = row->AddChild("Calendar");
    calendar->SetTopLeftRect({width - kInset - 230, kInset, 230, 56});
    auto& pill = calendar->AddComponent<Image>();
    pill.color = kCalendarFill;
    pill.cornerRadius = theme::kRound;
    pill.raycastTarget = false;
    NodePtr day = ui::Stretched(*calendar, "Text");
    ui::Label(*day, "", kDayText).wrap = false;
    calendar->SetActive(false);

    // The button shares the top right corner with the calendar pill. They don't collide because
    // UpdateViewsHolder shows the pill for source 3 and the button for source 1.
    NodePtr del = ui::MakeIconButton(*row, "DeleteBtn", {1, 0}, {-kInset - 60, kInset + 60},
                                     {theme::kTouchMin, theme::kTouchMin}, "delete", kDeleteStyle);
    del->SetActive(false);
    // The template itself stays hidden.
    row->SetActive(false);
    return row;
}

using workout_texts::Fixed;
using workout_texts::SetText;
using workout_texts::ShowGroup;

}  // namespace

void WorkoutItemHolder::CollectViews() {
    NodePtr row = root.lock();
    // The holder refers to its row weakly; if the row is gone, the view references stay empty.
    if (!row) return;
    nameTxt = PartAt<Text>(*row, "NameTxt");
    durationTxt = PartAt<Text>(*row, "DurationTxt");
    ifTxt = PartAt<Text>(*row, "IF/IFTxt");
    tssTxt = PartAt<Text>(*row, "TSS/TssTxt");
    iconImg = PartAt<WebImage>(*row, "mask/Icon");
    graph = PartAt<WorkoutGraphTexture>(*row, "WorkoutGraph");
    if (Node* calendar = row->Find("Calendar")) calendarObj = calendar->Weak();
    calendarDateTxt = PartAt<Text>(*row, "Calendar/Text");
    deleteBtn = PartAt<Button>(*row, "DeleteBtn");
    btn = Ref<Button>(row->GetComponent<Button>());
}

Node& WorkoutsScroll::Build(Node& parent) {
    NodePtr node = ui::Stretched(parent, "WorkoutsScroll");
    node->AddComponent<RectMask>();
    auto& scroll = node->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    // The content and the row template take their width from parent now, so parent needs its final
    // size before Build runs.
    NodePtr content = ui::Anchored(*node, "Content", {0.5f, 0}, {0, 0}, {parent.Size().x, 0});
    content->pivot = {0.5f, 0};
    scroll.content = content->Weak();
    auto& rows = node->AddComponent<RecyclingList>();
    rows.vertical = true;
    rows.rowSize = kRowHeight;
    rows.rowTemplate = BuildRowTemplate(*node, parent.Size().x)->Weak();
    return *node;
}

RecyclingList* WorkoutsScroll::List() {
    // The list is looked up on first use and again whenever the reference is empty. It sits on the
    // same node, where Build adds it before Make adds this component, so Awake can already find
    // it.
    if (!list_) list_ = GetNode().GetComponent<RecyclingList>();
    return list_.Get();
}

void WorkoutsScroll::Awake() {
    if (RecyclingList* l = List()) {
        parameters.rowTemplate = l->rowTemplate;
        Ref<WorkoutsScroll> self(this);
        l->bind = [self](Node& row, int index) {
            // Bind is reached through a Ref, so a row filled after this component is gone is left
            // alone.
            if (WorkoutsScroll* me = self.Get()) me->Bind(row, index);
        };
    }
}

void WorkoutsScroll::Start() {
    Data.clear();
    List();
}

void WorkoutsScroll::Setup(SharedWorkoutList list) {
    // A null list is shown as an empty one, which keeps parameters.WorkoutsList non-null after
    // Setup.
    if (!list) list = std::make_shared<WorkoutList>();
    // Handed the list it shows already, it keeps it: only the rows go.
    if (list == parameters.WorkoutsList)
        RemoveAllItems();
    else
        Clear();
    // This takes the entries out of the caller's own list. It has to run before the rows are
    // counted, so that positions match what is left: five workouts, two without intervals, give
    // positions 0 to 2.
    std::erase_if(*list, [](const WorkoutPtr& w) { return !w || w->intervals.empty(); });
    parameters.WorkoutsList = std::move(list);
    // The size is read through parameters because list was moved from on the line above.
    AddNewItems(static_cast<int>(parameters.WorkoutsList->size()));
}

void WorkoutsScroll::Clear() {
    // Anyone else holding this list sees it emptied as well.
    if (parameters.WorkoutsList) parameters.WorkoutsList->clear();
    RemoveAllItems();
}

void WorkoutsScroll::RemoveAllItems() {
    // With no rows there is no count to reset, so the list isn't touched.
    if (Data.empty()) return;
    Data.clear();
    if (RecyclingList* l = List()) l->SetCount(0);
}

void WorkoutsScroll::AddNewItems(int n) {
    // Places the positions 0 to n - 1 at the front of Data. Setup calls this on an emptied Data,
    // so three workouts give 0, 1, 2 and each row's position equals its workout's place in the
    // list.
    for (int i = 0; i < n; ++i)
        Data.insert(Data.begin() + std::min<std::ptrdiff_t>(i, std::ssize(Data)),
                    CreateNewElement(i));
    // The count is set after Data is complete, since a row filled from now on looks up its
    // position there.
    if (RecyclingList* l = List()) l->SetCount(static_cast<int>(Data.size()));
}

WorkoutItemHolder& WorkoutsScroll::CreateViewsHolder(Node& row, int itemIndex) {
    // Holders are kept by shared pointer, so the returned reference stays valid when the vector
    // grows and moves its elements.
    auto& holder = *holders.emplace_back(std::make_shared<WorkoutItemHolder>(row));
    holder.itemIndex = itemIndex;
    holder.CollectViews();
    return holder;
}

void WorkoutsScroll::Bind(Node& row, int index) {
    WorkoutItemHolder* holder = nullptr;
    // A row is recognised by its node, not its index, because a recycled row comes back with
    // another index. Locking the weak reference also keeps a destroyed row's holder from matching
    // a new node at the same address.
    for (const auto& h : holders)
        if (h->root.lock().get() == &row) holder = h.get();
    if (!holder)
        holder = &CreateViewsHolder(row, index);
    else
        holder->itemIndex = index;
    UpdateViewsHolder(*holder);
}

WorkoutPtr WorkoutsScroll::WorkoutAt(int modelIndex) const {
    // There are two lookups, from row to Data and from Data to the workout list, and each is
    // checked. The list is shared and may have shrunk since Data was filled; the answer is then
    // null.
    if (modelIndex < 0 || modelIndex >= std::ssize(Data) || !parameters.WorkoutsList)
        return nullptr;
    const int at = Data[static_cast<std::size_t>(modelIndex)].index;
    if (at < 0 || at >= std::ssize(*parameters.WorkoutsList)) return nullptr;
    return (*parameters.WorkoutsList)[static_cast<std::size_t>(at)];
}

std::string WorkoutsScroll::UtcDayText(std::int64_t unixSeconds) {
    using namespace std::chrono;
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Floor, not truncation, keeps moments before 1970 on the right day: 0 gives "Thu, 01 Jan",
    // and -1 gives "Wed, 31 Dec" instead of the day after.
    const sys_days day = floor<days>(sys_seconds{seconds{unixSeconds}});
    const year_month_day date{day};
    const weekday wd{day};
    char buf[32];
    // c_encoding counts from Sunday as 0 and so fits kDays directly, while months count from 1 and
    // need the - 1.
    std::snprintf(buf, sizeof buf, "%s, %02u %s", kDays[wd.c_encoding()],
                  static_cast<unsigned>(date.day()),
                  kMonths[static_cast<unsigned>(date.month()) - 1]);
    return buf;
}

void WorkoutsScroll::UpdateViewsHolder(WorkoutItemHolder& holder) {
    const WorkoutPtr workout = WorkoutAt(holder.itemIndex);
    // Without a workout the row is left exactly as it was, including its earlier listeners.
    if (!workout) return;
    APIDef::WorkoutInfo& w = *workout;
    // The cut changes the shared record, so other places showing it get the short name too.
    // Calendar entries are cut shorter, at 25 instead of 37.
    if (w.name) NolviUtils::CutName(*w.name, w.source == 3 ? kCalendarNameChars : kNameChars);
    SetText(holder.nameTxt, w.name.value_or(""));
    SetText(holder.durationTxt, NolviUtils::TimeUntilSeconds(w.duration));
    SetText(holder.ifTxt, Fixed(w.ifs, 2));
    SetText(holder.tssTxt, Fixed(w.tss, 0));
    ShowGroup(holder.ifTxt, w.ifs != 0);
    ShowGroup(holder.tssTxt, w.tss != 0);
    if (WebImage* icon = holder.iconImg.Get()) icon->LoadImage(w.icon_url.value_or(""));
    if (WorkoutGraphTexture* graph = holder.graph.Get()) {
        // This path is for a workout with no texture yet. Once one is stored in the record, later
        // fillings take the branch below even when the FTP is still 0.
        if (!w.texture && WorkoutGraph::UserFtp() == 0) {
            // Without an FTP the painting would write 0 W into the shared record: paint a copy
            // at the graphs' stand-in FTP and keep only its texture.
            auto copy = std::make_shared<APIDef::WorkoutInfo>();
            for (const auto& interval : w.intervals) {
                if (!interval) continue;
                auto i = std::make_shared<APIDef::WorkoutInfo::Interval>();
                i->AssignInterval(*interval);
                // A power of up to 10 is taken as a multiple of the FTP and turned into watts:
                // 0.75 becomes 0.75 * kDefaultFtp, while 150 stays 150.
                if (i->power <= 10) i->power *= WorkoutGraph::kDefaultFtp;
                copy->intervals.push_back(std::move(i));
            }
            // A null result must not overwrite a texture the record already has.
            if (TexturePtr painted = graph->SetupGraph(copy)) w.texture = painted;
        } else if (TexturePtr painted = graph->SetupGraph(workout)) {
            w.texture = painted;
        }
    }
    if (NodePtr calendar = holder.calendarObj.lock()) calendar->SetActive(w.source == 3);
    if (Button* del = holder.deleteBtn.Get()) {
        // Rows are reused, so the listener of the workout shown before has to go first, or one tap
        // would ask about both. This also runs for rows whose button is then hidden.
        del->onClick.RemoveAll();
        del->GetNode().SetActive(w.source == 1);
        if (w.source == 1) {
            // The id is copied, so the question doesn't depend on the row, which may show another
            // workout by then.
            const int id = w.id;
            del->onClick.Add([id] { AskDelete(id); });
        }
    }
    // The day is written for every source, but only source 3 shows the pill around it.
    SetText(holder.calendarDateTxt, UtcDayText(w.start_at));
    if (holder.itemIndex >= 0 && holder.itemIndex < std::ssize(Data))
        elementOnClick(holder, Data[static_cast<std::size_t>(holder.itemIndex)]);
}

void WorkoutsScroll::AskDelete(int id) {
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    pm->ShowCustomPopup("", "Are you sure you want to delete this workout?",
                        {PageManager::CustomPopupButton(
                             "Yes",
                             [id] {
                                 // The page manager is looked up again when the answer comes, as
                                 // it may have changed while the popup was open. The row isn't
                                 // removed here; the deletion is left to the workouts page.
                                 PageManager* p = PageManager::instance;
                                 if (Cat9Manager* w = p ? p->Cat9Manager.Get() : nullptr)
                                     w->DeleteUploadedWorkout(std::to_string(id));
                             },
                             true),
                         PageManager::CustomPopupButton(
                             "No", [] {}, true)},
                        "", false, 200);
}

void WorkoutsScroll::elementOnClick(WorkoutItemHolder& holder, const WorkoutItem& item) {
    Button* button = holder.btn.Get();
    if (!button) return;
    // Each filling wires the row again, so without this a reused row would open several workouts
    // on one tap.
    button->onClick.RemoveAll();
    Ref<WorkoutsScroll> self(this);
    // The tap keeps the position, not the workout, and resolves it in the list current at that
    // time. If that list has become shorter, the check on at drops the tap.
    const int at = item.index;
    button->onClick.Add([self, at] {
        WorkoutsScroll* me = self.Get();
        if (!me || !me->parameters.WorkoutsList || at >= std::ssize(*me->parameters.WorkoutsList))
            return;
        WorkoutPtr workout = (*me->parameters.WorkoutsList)[static_cast<std::size_t>(at)];
        PageManager* pm = PageManager::instance;
        if (Cat9Manager* w = pm ? pm->Cat9Manager.Get() : nullptr) w->OpenDetailWorkout(workout);
    });
}

// The same wiring as in the base class, with the workout going to the events page instead of the
// detail page. Changes to the listener handling or range check there belong here too.
void WorkoutsScrollGroupRides::elementOnClick(WorkoutItemHolder& holder, const WorkoutItem& item) {
    Button* button = holder.btn.Get();
    if (!button) return;
    button->onClick.RemoveAll();
    Ref<WorkoutsScroll> self(this);
    const int at = item.index;
    button->onClick.Add([self, at] {
        WorkoutsScroll* me = self.Get();
        if (!me || !me->parameters.WorkoutsList || at >= std::ssize(*me->parameters.WorkoutsList))
            return;
        WorkoutPtr workout = (*me->parameters.WorkoutsList)[static_cast<std::size_t>(at)];
        PageManager* pm = PageManager::instance;
        if (::nolvi::Cat6Manager* events = pm ? pm->Cat6Manager.Get() : nullptr)
            events->WorkoutSelected(workout);
    });
}

}  // namespace nolvi::OptimizedScrollViews::Workouts
