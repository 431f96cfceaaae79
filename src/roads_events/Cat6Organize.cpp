// The organise form: the four sections, the bots and the start, the workout of a group ride,
// and posting the event. The road selector is in Cat6RoadSelector.cpp.
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/LocalDateTime.h"
#include "app/LocalNotificationsClass.h"
#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/NotificationsManager.h"
#include "app/PageManager.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/records/EventRecords.h"
#include "backend/records/RoadRecords.h"
#include "backend/records/WorkoutRecords.h"
#include "home/ActivityBrowser.h"
#include "home/Cat2Home.h"
#include "home/WorkoutsScroll.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Pickers.h"
#include "platform/Platform.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ride/WorkoutGraph.h"
#include "ride/WorkoutManager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/EventStart.h"
#include "roads_events/RaceParamWidgets.h"
#include "roads_events/RaceParams.h"

namespace nolvi {
namespace {

using Player = WorkoutManager::WorkoutPlayer;

// Seconds in a day of wall time; Midnight uses it to cut a local time down to the start of its
// day.
constexpr std::int64_t kDay = 24 * 3600;
// A workout's name as the form shows and keeps it.
constexpr std::size_t kWorkoutNameChars = 37;
// Shown after any failed post, even when the reply names no field that could be marked.
constexpr const char* kFormError = "There was an error, please check the form and retry!";
constexpr const char* kNoRoad = "Please choose a road for your event.";

// Null when there is no login manager, nobody is logged in or the user record is missing. The
// pointer is borrowed from LoginManager, so callers fetch it again each time instead of keeping
// it.
const LoginManager::UserInfo* User() {
    const auto* login = LoginManager::instance;
    return login && login->isLoggedIn && login->loggedInUserInfo ? login->loggedInUserInfo.get()
                                                                 : nullptr;
}

// A node that is unset or already gone is skipped, so form code can run with parts of the scene
// absent.
void Shown(const NodeRef& ref, bool shown) {
    if (NodePtr node = ref.lock()) node->SetActive(shown);
}

// A missing node counts as hidden. OnCreateEvent relies on this for the laps panel: without the
// panel it posts one lap.
bool IsShown(const NodeRef& ref) {
    NodePtr node = ref.lock();
    return node && node->ActiveSelf();
}

void SetText(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) t->text = text;
}

void Shown(const Ref<Text>& ref, bool shown) {
    if (Text* t = ref.Get()) t->GetNode().SetActive(shown);
}

void ShowWith(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) {
        t->text = text;
        t->GetNode().SetActive(true);
    }
}

// A missing field reads as empty text, which ParseInt then rejects like any other input that is
// not a number.
std::string InputText(const Ref<InputField>& ref) {
    const InputField* f = ref.Get();
    return f ? f->GetText() : std::string();
}

// Writes without notifying, so values set by code, such as the corrected power in
// InputFieldFinishedEdit, are not taken for edits by the rider.
void SetInput(const Ref<InputField>& ref, const std::string& text) {
    if (InputField* f = ref.Get()) f->SetTextWithoutNotify(text);
}

bool ToggleOn(const Ref<Toggle>& ref) {
    const Toggle* t = ref.Get();
    return t && t->IsOn();
}

// The whole text must be one decimal int. "20" gives 20 and "-5" gives -5, while "", "20 ", "+5"
// and "99999999999" give nothing.
std::optional<int> ParseInt(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// Both ends are inclusive, and low must not be above high.
int Clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

void WaitOverlay(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

// Wall seconds of the device's local time, not UTC, so the result can be compared and combined
// with selectedEventDate and selectedEventTime.
std::int64_t LocalNow(Engine& engine) {
    const Clock& clock = engine.GetClock();
    return LocalDateTime::At(clock.UtcSeconds(), clock).WallSeconds();
}

// Local times of a running app are after 1970, so the remainder is the time of day.
std::int64_t Midnight(std::int64_t local) {
    // For example 90061, which is 01:01:01 on the second day, has a remainder of 3661 and gives
    // 86400.
    return local - local % kDay;
}

// The start as the rider entered it: the day of the date, the hour and minute of the time.
LocalDateTime EnteredStart(std::int64_t date, std::int64_t time) {
    const LocalDateTime day = LocalDateTime::FromWallSeconds(date);
    const LocalDateTime clock = LocalDateTime::FromWallSeconds(time);
    // Seconds are set to zero, so a start prefilled from the current time falls on a full minute:
    // 12:07:42 becomes 12:07:00.
    return {day.year, day.month, day.day, clock.hour, clock.minute, 0};
}

// Null when any link of the chain is missing: the page manager, the home page or its browser.
ActivityBrowser* HomeBrowser() {
    PageManager* pm = PageManager::instance;
    Cat2Home* home = pm ? pm->cat2Home.Get() : nullptr;
    return home ? home->browser.Get() : nullptr;
}

}  // namespace

// --- Starting and resetting ---------------------------------------------------------------------

void Cat6Manager::OpenOrganizeEventBtn(bool group) {
    if (RaceParams* params = raceParams.Get()) params->Reset();
    // The kind must be set before the form is reset, because the reset reads it for the default
    // name and for whether the workout section's button shows.
    currentEventTypeSelected = group ? 3 : 1;
    OpenOrganizeEvent();
    // The scenes are needed only for the "gen_scene" field of orvane roads, so the selector opens
    // without waiting for them.
    if (!haveORScene) LoadOrvaneScenes();
}

// A new event starts at the road selector with a freshly reset form. Going back from there leads
// to the organise choice, since the rider has not been on the form yet.
void Cat6Manager::OpenOrganizeEvent() {
    resetOrganizeEventScreen();
    if (MAPage* selector = roadSelectorPage.Get()) selector->backPageOverride = organizeChoicePage;
    OpenRoadSelector();
}

// Changes the road of a form already being filled in: nothing is reset, and going back returns to
// the form with its entries intact.
void Cat6Manager::SelecRoadButton() {
    if (MAPage* selector = roadSelectorPage.Get()) selector->backPageOverride = organizeFormPage;
    OpenRoadSelector();
}

// Runs on a reset and at the start of each post, so marks from an earlier refusal do not stay
// beside fields that have since been corrected.
void Cat6Manager::HideOrganizeErrors() {
    for (const Ref<Text>* label :
         {&organizeErrorGeneral, &organizeErrorDate, &organizeErrorTime, &organizeErrorName,
          &organizeErrorMinPower, &organizeErrorMaxPower, &organizeErrorDescription,
          &organizeErrorLaps})
        Shown(*label, false);
}

// Expects currentEventTypeSelected to be set already. The chosen workout is a static of the player
// and outlives the form, so it has to be cleared here, or a workout picked for an earlier form
// would be posted with this one. The race parameters are reset by OpenOrganizeEventBtn instead.
void Cat6Manager::resetOrganizeEventScreen() {
    // 1. The details section, and no workout.
    GroupRideCreateSelectSection(0);
    Shown(organizeWorkoutDetails, false);
    if (WorkoutGraph* graph = organizeWorkoutGraph.Get()) graph->ResetGraph();
    SetText(organizeWorkoutDuration, "00:00:00");
    SetText(organizeWorkoutTSS, "0");
    SetText(organizeWorkoutIF, "0");
    SetText(organizeWorkoutName, "");
    SetText(organizeWorkoutFTP, "Current: ");
    // 2. Direction, laps and bots.
    if (Toggle* t = organizeEventDirectionToggle.Get()) t->SetIsOnWithoutNotify(true);
    SetInput(organizeEventLaps, "1");
    SetInput(organizeEventBots, "20");
    SetInput(organizeEventMinPower, "70");
    SetInput(organizeEventMaxPower, "310");
    // The bots field was filled without notifying, so InputFieldFinishedEdit does not run for it.
    // The panels that go with a bot count above zero must be shown by hand.
    Shown(organizeMinPowerPanel, true);
    Shown(organizeMaxPowerPanel, true);
    Shown(organizeDistributionPanel, true);
    setDistributionToggle(true);
    // 3. Name and description; private.
    const LoginManager::UserInfo* user = User();
    // The name needs the kind as well as the user: a short_name of "Rider" gives "Rider's Race"
    // for kind 1 and "Rider's Group Ride" otherwise.
    const std::string owner = user ? user->short_name : std::string();
    SetInput(organizeEventName,
             owner + "'s " + (currentEventTypeSelected == 1 ? "Race" : "Group Ride"));
    SetInput(organizeEventDescription, "");
    setPrivateToggle(false);
    // 4. No workout chosen, no errors.
    Player::MenuSelectedWorkout = nullptr;
    HideOrganizeErrors();
    // 5. and 6.
    setupDateTime();
    setupCategory(false);
}

void Cat6Manager::setupDateTime() {
    const LoginManager::UserInfo* user = User();
    // Staff start test events soon; everyone else gets time to invite riders.
    const std::int64_t ahead = user && user->team == 1 ? 5 * 60 : 2 * 3600;
    // Both fields get the same full moment, so a start past midnight also moves the date: at 23:00
    // the two hours give 01:00 on the following day.
    selectedEventDate = selectedEventTime = LocalNow(GetEngine()) + ahead;
    SetText(organizeDateLabel, RaceParamDate::DateText(selectedEventDate));
    SetText(organizeTimeLabel, RaceParamDate::TimeText(selectedEventTime));
}

// --- Sections, toggles, bots --------------------------------------------------------------------

void Cat6Manager::GroupRideCreateSelectSection(int nr) {
    // Without a logged-in user the sections and buttons stay as they were.
    const LoginManager::UserInfo* user = User();
    if (!user) return;
    for (int i = 0; i < static_cast<int>(GroupRideSections.size()); ++i)
        Shown(GroupRideSections[static_cast<std::size_t>(i)], i == nr);
    // Buttons and sections are separate lists, each walked by its own size, so a missing button
    // does not keep its section from showing.
    for (int i = 0; i < static_cast<int>(GroupRideSectionsBtns.size()); ++i) {
        MenuButton* b = GroupRideSectionsBtns[static_cast<std::size_t>(i)].Get();
        if (!b) continue;
        if (i == nr)
            b->Select();
        else
            b->Deselect();
    }
    // The workout section's button is for group rides only. It is set on each call because the
    // kind can differ from one form to the next.
    if (GroupRideSectionsBtns.size() > 2)
        if (MenuButton* workout = GroupRideSectionsBtns[2].Get())
            workout->GetNode().SetActive(currentEventTypeSelected == 3);
    Log::Info("race param access level:" + std::to_string(user->race_params_access_level));
}

// The toggle reads the opposite way to the field posted: on is a promoted event, off a private
// one. The note below it has to be switched here because the toggle is set without notifying.
void Cat6Manager::setPrivateToggle(bool on) {
    if (Toggle* t = organizeEventPrivateToggle.Get()) t->SetIsOnWithoutNotify(on);
    Shown(promotedDetails, on);
    Shown(privateDetails, !on);
}

// On spreads the bots' powers at random and is posted as "bots_random" 1; the two notes swap with
// it.
void Cat6Manager::setDistributionToggle(bool on) {
    if (Toggle* t = organizeEventDistributionToggle.Get()) t->SetIsOnWithoutNotify(on);
    Shown(randomDetails, on);
    Shown(distributedDetails, !on);
}

void Cat6Manager::InputFieldFinishedEdit(int nr) {
    // Both power errors go first, whichever field was edited, since a change to one bound can
    // settle a complaint about the other.
    Shown(organizeErrorMinPower, false);
    Shown(organizeErrorMaxPower, false);
    if (nr == 0) {
        const auto bots = ParseInt(InputText(organizeEventBots));
        if (!bots) {
            Log::Warning("Error parsing the bots input field!");
            return;
        }
        // The clamped count only decides about the panels: 0 or a negative number hides the power
        // and distribution settings, anything above shows them.
        const bool any = Clamp(*bots, 0, kMaxBots) > 0;
        Shown(organizeMinPowerPanel, any);
        Shown(organizeMaxPowerPanel, any);
        Shown(organizeDistributionPanel, any);
        return;
    }
    // 1 the minimum, 2 the maximum.
    const bool max = nr == 2;
    // From here on "own" is the field just edited and "other" its counterpart, so one path serves
    // both. Only the edited field is ever corrected.
    const auto own = ParseInt(InputText(max ? organizeEventMaxPower : organizeEventMinPower));
    const auto other = ParseInt(InputText(max ? organizeEventMinPower : organizeEventMaxPower));
    // Both numbers are needed, because each field limits the other. If either cannot be read, the
    // edited field keeps its text.
    if (!own || !other) {
        Log::Warning(max ? "Error parsing the max power input field!"
                         : "Error parsing the min power input field!");
        return;
    }
    const Ref<Text>& error = max ? organizeErrorMaxPower : organizeErrorMinPower;
    // The range is applied before the comparison with the other field. With a minimum of 100, a
    // typed maximum of 50 is first raised to 70 and the range error shown; 70 is still below 100,
    // so the second error replaces the first and the field ends at 100.
    int value = Clamp(*own, kMinBotPower, kMaxBotPower);
    if (value != *own) ShowWith(error, organizeEventPowerErrorOutOfRange);
    // The other value is clamped for the comparison alone and not written back, so a bound outside
    // the range cannot push the edited field out of it.
    const int bound = Clamp(*other, kMinBotPower, kMaxBotPower);
    if (max && value < bound) {
        ShowWith(error, organizeEventMaxPowerErrorUnderMin);
        value = bound;
    } else if (!max && bound < value) {
        ShowWith(error, organizeEventMinPowerErrorOverMax);
        value = bound;
    }
    // Written back even when nothing was corrected, which also tidies the text: "0100" becomes
    // "100".
    SetInput(max ? organizeEventMaxPower : organizeEventMinPower, std::to_string(value));
}

// --- Date and time ------------------------------------------------------------------------------

void Cat6Manager::ClickDateButton() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    const LocalDateTime day = LocalDateTime::FromWallSeconds(selectedEventDate);
    // The picker answers later, when this component may be gone, so the callback holds a Ref and
    // looks it up again instead of capturing this.
    Ref<Cat6Manager> self(this);
    pickers->PickDate({day.year, day.month, day.day}, [self](bool ok, Pickers::Date picked) {
        Cat6Manager* me = self.Get();
        // A cancelled picker leaves the date and its label as they were.
        if (!me || !ok) return;
        // Converting to seconds and back exposes impossible dates: 31 February would return as a
        // day in early March, differ from what was picked and be refused.
        const LocalDateTime date{picked.year, picked.month, picked.day, 0, 0, 0};
        // A date the calendar does not have would come back as another day.
        if (LocalDateTime::FromWallSeconds(date.WallSeconds()) != date) {
            Log::Warning("Cat6Manager: the date picker gave no calendar date");
            return;
        }
        // This is midnight of the picked day. Losing the time of day does no harm, because
        // EnteredStart takes the hour and minute from selectedEventTime.
        me->selectedEventDate = date.WallSeconds();
        SetText(me->organizeDateLabel, RaceParamDate::DateText(me->selectedEventDate));
    });
}

void Cat6Manager::ClickTimeButton() {
    auto pickers = GetEngine().GetPlatform().pickers;
    if (!pickers) return;
    const LocalDateTime at = LocalDateTime::FromWallSeconds(selectedEventTime);
    Ref<Cat6Manager> self(this);
    pickers->PickTime({at.hour, at.minute}, [self](bool ok, Pickers::Time picked) {
        Cat6Manager* me = self.Get();
        if (!me || !ok) return;
        // A value outside the day would carry the sum below into another day and change the hour
        // shown, so it is refused and the old time stays.
        if (picked.hour < 0 || picked.hour > 23 || picked.minute < 0 || picked.minute > 59) {
            Log::Warning("Cat6Manager: the time picker gave no time of day");
            return;
        }
        // Today only serves as a base, as EnteredStart ignores the day of this value. Picking
        // 18:30 adds 66600 seconds to today's midnight.
        me->selectedEventTime =
            Midnight(LocalNow(me->GetEngine())) + picked.hour * 3600 + picked.minute * 60;
        SetText(me->organizeTimeLabel, RaceParamDate::TimeText(me->selectedEventTime));
    });
}

// --- Workout of a group ride --------------------------------------------------------------------

void Cat6Manager::OpenSelectWorkoutPage() {
    // The picker opens on the library tab each time, whichever tab was used last.
    if (PageManager* pm = PageManager::instance) pm->JumpToPage(workoutPickerPage.Get());
    Shown(noLibraryWorkoutsNote, false);
    Shown(noUploadsWorkoutsNote, false);
    getLibraryWorkouts();
}

// Both tabs ask for the same "workouts/library" reply, which carries the library and the uploads;
// onLists picks its part. It gets null when the reply is empty, and it must take the wait overlay
// down itself, since a second request may have to follow first.
void Cat6Manager::FetchPickerTab(
    int section, std::function<void(Cat6Manager&, const APIDef::WorkoutPlansLists*)> onLists) {
    WaitOverlay(true);
    Shown(noLibraryWorkoutsNote, false);
    Shown(noUploadsWorkoutsNote, false);
    // The list and pickerWorkouts share one vector, so clearing through the list empties both.
    // Without a list the vector is cleared directly.
    if (auto* list = workoutsScroll.Get())
        list->Clear();
    else
        pickerWorkouts->clear();
    if (MenuButton* tab = (section == 0 ? workoutLibraryTab : workoutUploadsTab).Get())
        tab->Select();
    sectionSelected = section;
    APIManager* api = APIManager::instance;
    // No request means no callback, so the overlay raised above has to come down here.
    if (!api) return WaitOverlay(false);
    // Each fetch takes a new number. If the library is fetch 1 and the rider switches to uploads,
    // fetch 2, the late library reply finds 2 in pickerFetch_ and is dropped instead of filling
    // the wrong tab.
    const int fetch = ++pickerFetch_;
    Ref<Cat6Manager> self(this);
    api->Call<std::shared_ptr<APIDef::WorkoutPlansLists>>(
        "workouts/library", std::nullopt,
        [self, fetch, section, onLists](std::shared_ptr<APIDef::WorkoutPlansLists> lists) {
            // A dropped reply leaves the overlay alone, because the newer fetch is still using it.
            Cat6Manager* me = self.Get();
            // A reply for a tab left meanwhile belongs to nobody.
            if (!me || fetch != me->pickerFetch_ || me->sectionSelected != section) return;
            onLists(*me, lists.get());
        },
        [self, section](const std::string& error, const std::string&) {
            Log::Warning(std::string("Cat6Manager: the ") +
                         (section == 0 ? "workout library" : "uploaded workouts") +
                         " did not load: " + error);
            // A failed load shows the same note as an empty list, so the tab does not stay blank.
            if (Cat6Manager* me = self.Get())
                Shown(section == 0 ? me->noLibraryWorkoutsNote : me->noUploadsWorkoutsNote, true);
            WaitOverlay(false);
        });
}

// A new vector replaces the old one and the list is then handed that same pointer, which keeps the
// two sharing one vector as FetchPickerTab expects.
void Cat6Manager::ShowPickerList(std::vector<std::shared_ptr<APIDef::WorkoutInfo>> workouts) {
    pickerWorkouts =
        std::make_shared<std::vector<std::shared_ptr<APIDef::WorkoutInfo>>>(std::move(workouts));
    if (auto* list = workoutsScroll.Get()) list->Setup(pickerWorkouts);
}

void Cat6Manager::getLibraryWorkouts() {
    FetchPickerTab(0, [](Cat6Manager& me, const APIDef::WorkoutPlansLists* lists) {
        // A null reply is treated like an empty library.
        if (lists && !lists->library.empty())
            me.ShowPickerList(lists->library);
        else
            Shown(me.noLibraryWorkoutsNote, true);
        WaitOverlay(false);
    });
}

void Cat6Manager::getUploadsWorkouts() {
    FetchPickerTab(1, [](Cat6Manager& me, const APIDef::WorkoutPlansLists* lists) {
        if (lists && !lists->uploads.empty()) {
            me.ShowPickerList(lists->uploads);
            WaitOverlay(false);
            return;
        }
        // No uploads yet: the note says where to send them.
        APIManager* client = APIManager::instance;
        // Without a client the address cannot be fetched, but the note still shows and the overlay
        // still comes down.
        if (!client) {
            Shown(me.noUploadsWorkoutsNote, true);
            return WaitOverlay(false);
        }
        // The reference is good only during this callback. The second request answers later, so it
        // needs a Ref of its own.
        Ref<Cat6Manager> self(&me);
        client->Call<std::shared_ptr<APIDef::StaticDataPhrases>>(
            "user/static-data", std::nullopt,
            [self](std::shared_ptr<APIDef::StaticDataPhrases> phrases) {
                Cat6Manager* m = self.Get();
                if (!m) return WaitOverlay(false);
                // The address label is emptied when the reply has no address, so it cannot show an
                // old one. The overlay has stayed up since the first request and ends here.
                SetText(m->uploadsWorkoutsAddress,
                        phrases && phrases->urls ? phrases->urls->workouts_email : "");
                Shown(m->noUploadsWorkoutsNote, true);
                WaitOverlay(false);
            },
            [self](const std::string& error, const std::string&) {
                Log::Warning("Cat6Manager: the static texts did not load: " + error);
                if (Cat6Manager* m = self.Get()) Shown(m->noUploadsWorkoutsNote, true);
                WaitOverlay(false);
            });
    });
}

// Fills the form's workout card and makes the workout the one OnCreateEvent posts. The record is
// shared with the picker's list, so the type and the shortened name set here show up there too.
void Cat6Manager::WorkoutSelected(std::shared_ptr<APIDef::WorkoutInfo> workout) {
    if (!workout) return;
    if (PageManager* pm = PageManager::instance) pm->JumpToPage(organizeFormPage.Get());
    GroupRideCreateSelectSection(2);
    Player::MenuSelectedWorkout = workout;
    workout->type = APIDef::WorkoutInfo::WorkoutType::GroupRideWorkout;
    Shown(organizeWorkoutDetails, true);
    if (WorkoutGraph* graph = organizeWorkoutGraph.Get()) graph->SetupGraph(workout, false);
    std::string name = workout->name.value_or("");
    // The record keeps the cut name too, as everything showing it later does.
    if (NolviUtils::CutName(name, kWorkoutNameChars)) workout->name = name;
    SetText(organizeWorkoutName, name);
    SetText(organizeWorkoutDuration, NolviUtils::TimeUntilSeconds(workout->duration));
    const LoginManager::UserInfo* user = User();
    // The rider's own FTP, not a value of the workout; 0 when nobody is logged in.
    SetText(organizeWorkoutFTP, "Current: " + std::to_string(user ? user->ftp : 0));
    SetText(organizeWorkoutIF, PageManager::FormatFixed(workout->ifs, 0));
    SetText(organizeWorkoutTSS, PageManager::FormatFixed(workout->tss, 0));
}

// --- Posting ------------------------------------------------------------------------------------

void Cat6Manager::OnCreateEvent() {
    // Checks, collects the form as text fields and posts it to "race". Most inputs go out as
    // typed, and the server's refusal marks the fields. The chosen workout and the entries survive
    // a refusal, so the rider can correct and send again.
    HideOrganizeErrors();
    const std::shared_ptr<APIDef::RoadForEvent> road = selectedRoadForEvent;
    // Without a road there is nothing to organise on.
    if (!road) {
        Log::Warning("Cat6Manager: no road chosen for the event; nothing posted");
        GroupRideCreateSelectSection(0);
        ShowWith(organizeErrorGeneral, kNoRoad);
        return;
    }
    APIManager* api = APIManager::instance;
    if (!api) return;
    // Raised only after the early returns above, so from here on the two reply callbacks are what
    // takes it down.
    WaitOverlay(true);

    const Clock& clock = GetEngine().GetClock();
    const LocalDateTime start = EnteredStart(selectedEventDate, selectedEventTime);
    // The server gets the start together with its time zone, both derived from the same local
    // time. The reminder below uses the local time itself.
    const EventStart when = EventStart::FromLocal(start, clock);
    const bool orvane = road->is_orvane_road == 1;
    // Kept apart from the form because the reminder needs the name as it was posted, even if the
    // input changes before the reply.
    const std::string name = InputText(organizeEventName);
    FormFields form;
    form.emplace_back("name", name);
    form.emplace_back("description", InputText(organizeEventDescription));
    form.emplace_back("start_at", when.startAt);
    form.emplace_back("road_id", std::to_string(road->id));
    form.emplace_back("start_section", "0");
    // With the laps panel hidden the input may still hold an old number, so one lap is sent
    // instead.
    form.emplace_back("laps", IsShown(organizeLapsPanel) ? InputText(organizeEventLaps) : "1");
    form.emplace_back("timezone", when.timezone);
    // Inverted: the toggle switched off means private and sends "1".
    form.emplace_back("private", ToggleOn(organizeEventPrivateToggle) ? "0" : "1");
    form.emplace_back("bots_random", ToggleOn(organizeEventDistributionToggle) ? "1" : "0");
    // The server counts kinds differently: races are 1 here and "0" there, group rides 3 here and
    // "1" there.
    form.emplace_back("type", currentEventTypeSelected == 1 ? "0" : "1");
    form.emplace_back("banner_link", "");
    form.emplace_back("bots_num", InputText(organizeEventBots));
    form.emplace_back("bots_min_pwr", InputText(organizeEventMinPower));
    form.emplace_back("bots_max_pwr", InputText(organizeEventMaxPower));
    // The workout stays chosen until the event is made, so a refused form still has it.
    if (Player::MenuSelectedWorkout)
        form.emplace_back("workout_id", std::to_string(Player::MenuSelectedWorkout->id));
    if (orvane) {
        form.emplace_back("direction", ToggleOn(organizeEventDirectionToggle) ? "0" : "1");
        // The default stays when no scenes are loaded, the option is out of range or its entry is
        // null. With three scenes loaded, option 2 takes the third and option 3 keeps "gen01".
        // Without a dropdown the option is 0, the first scene.
        std::string scene = "gen01";
        const Dropdown* dropdown = organizeSceneDropdown.Get();
        const int option = dropdown ? dropdown->Value() : 0;
        if (orvaneScenes && option >= 0 && option < static_cast<int>(orvaneScenes->size()) &&
            (*orvaneScenes)[static_cast<std::size_t>(option)])
            scene = (*orvaneScenes)[static_cast<std::size_t>(option)]->scene;
        form.emplace_back("gen_scene", scene);
    }
    const RaceParams* params = raceParams.Get();
    // Without the panel the preset is "0" and no "params" field is sent.
    const std::string preset = params ? params->PresetText() : "0";
    if (params && params->selectedPreset) Log::Info("creating event with preset :" + preset);
    form.emplace_back("params_preset", preset);
    const std::optional<std::string> json = params ? params->ParamsJson() : std::nullopt;
    if (json) form.emplace_back("params", *json);
    Log::Info("Cat6Manager: race params " + json.value_or("{}"));

    using Reply = std::shared_ptr<APIDef::OrganizeEventError>;
    Ref<Cat6Manager> self(this);
    // The error texts come as an object per field; a success carries none, in whatever form.
    api->Call<Reply, Json>(
        "race", std::move(form),
        [self, start, name](Reply made) {
            Cat6Manager* me = self.Get();
            // The overlay belongs to the page manager, so it comes down even when this component
            // is gone.
            if (!me) return WaitOverlay(false);
            Player::MenuSelectedWorkout = nullptr;
            // Opens the events page's list on the registered tab next time.
            me->view = 1;
            if (PageManager* pm = PageManager::instance) pm->JumpToPage("2", "0");
            if (ActivityBrowser* browser = HomeBrowser()) {
                // Set before the tab opens and refreshes, so both run with the new filter.
                browser->eventFilter = 1;
                browser->OpenEventTab();
                browser->Refresh();
            }
            // The reminder carries the new event's id, the one leaving or cancelling removes.
            const auto id = made ? ParseInt(made->id) : std::nullopt;
            // The id comes as text. A missing or non-numeric one costs only the reminder: the
            // event exists and the rider has already been taken to the home page.
            if (!id)
                Log::Warning("Cat6Manager: the new event came without an id; no reminder");
            else if (NotificationsManager* notes = NotificationsManager::instance)
                notes->SchedulePredefineLocalNotification(
                    LocalNotificationsClass::NotificationTypes::Events,
                    me->currentEventTypeSelected, name, start, *id);
            WaitOverlay(false);
        },
        [self](const std::string& error, const Json& details) {
            WaitOverlay(false);
            Cat6Manager* me = self.Get();
            if (!me) return;
            // A refusal goes back to the details section whichever section the rider posted from.
            me->GroupRideCreateSelectSection(0);
            ShowWith(me->organizeErrorGeneral, kFormError);
            Log::Warning("Cat6Manager: the event was refused: " + error + " " + details.dump());
            APIDef::OrganizeEventError fields;
            std::string why;
            // Details that are not an object carry no field errors, so the general message has to
            // do. An object that does not fit the record is logged with the reason, and no field
            // is marked.
            if (!details.is_object() || !TryReadRecord(details, fields, &why)) {
                if (details.is_object())
                    Log::Warning("Cat6Manager: field errors that do not fit: " + why);
                return;
            }
            if (!fields.name.empty()) Shown(me->organizeErrorName, true);
            if (!fields.description.empty()) Shown(me->organizeErrorDescription, true);
            // The laps label takes the first message of the server, while the name, description
            // and power labels are shown with the text they already have.
            if (!fields.laps.empty()) ShowWith(me->organizeErrorLaps, fields.laps.front());
            if (!fields.bots_min_pwr.empty()) Shown(me->organizeErrorMinPower, true);
            if (!fields.bots_max_pwr.empty()) Shown(me->organizeErrorMaxPower, true);
            // The start is one field for the server but two inputs on the form, so both are
            // marked.
            if (!fields.start_at.empty()) {
                Shown(me->organizeErrorDate, true);
                Shown(me->organizeErrorTime, true);
            }
        });
}

}  // namespace nolvi
