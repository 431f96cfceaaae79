/*
 * Reads the managers and the scene into two descriptions of the app: a single line of key=value
 * fields and a ScreenView for telling screens apart. Both can be asked before the managers exist;
 * a part that is missing then reads as "-", "no", "none" or empty text. In CurrentView the order
 * of the checks matters, as later page names replace earlier ones and overlay parts are joined in
 * the order they are found. The state kept here is the PIN function, stored by SetScreenPinSource
 * and called by StatusLine.
 */
#include "walk/Status.h"

#include "walk/EventDetailFlows.h"
#include "walk/HomeFlows.h"
#include "walk/OrganizeFlows.h"
#include "walk/OrvaneFlows.h"
#include "walk/QuickRideFlows.h"
#include "walk/RegisterFlows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageTable.h"
#include "app/SidePanel.h"
#include "backend/LoginManager.h"
#include "link/Cat1Screen.h"
#include "link/Keypad.h"
#include "link/ScreenManager.h"
#include "platform/Ascii.h"
#include "platform/Engine.h"
#include "platform/ui/RecyclingList.h"
#include "ride/CatXRiding.h"
#include "ride/RideManager.h"
#include "ride/WorkoutManager.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/MapRenderer.h"
#include "roads_events/RoadsScroll.h"
#include "sensors/IHr.h"
#include "sensors/IPower.h"
#include "sensors/Icadence.h"
#include "sensors/SensorManager.h"
#include "sensors/SensorMenuItem.h"
#include "walk/RideFlows.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// The value of a source's role, none while the role has no source.
template <class Role>
std::optional<int> SourceValue(const Ref<SensorMenuItem>& source, int (Role::*value)() const) {
    const auto* row = source.Get();
    const auto* role = row ? dynamic_cast<const Role*>(row->sensor.get()) : nullptr;
    // A sensor that does not implement the role fails the cast and reads the same as a role
    // without a source.
    if (!role) return std::nullopt;
    return (role->*value)();
}

std::string Text(const std::optional<int>& value) {
    // A reading of zero prints as 0; "-" is kept for a missing source.
    return value ? std::to_string(*value) : "-";
}

// The roads page's carousel stands with a card in its middle (not dragged, not snapping).
bool CarouselAtRest() {
    const auto* pm = PageManager::instance;
    const Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr;
    const auto* carousel = roads ? roads->OR_HorizontalScrollView.Get() : nullptr;
    const auto* list = carousel ? carousel->GetNode().GetComponent<RecyclingList>() : nullptr;
    // No carousel, no cards or no middle card counts as at rest, or a roads page without roads
    // would keep the view from settling.
    if (!list || list->Count() == 0) return true;
    const Node* card = list->RowFor(list->IndexAt(0.5f));
    if (!card) return true;
    const Rect view = carousel->GetNode().WorldRect();
    // The tolerance is one unit: a card centred at 540.4 in a view centred at 540 is at rest, one
    // at 541.2 still moves.
    return std::abs(card->WorldRect().Center().x - view.Center().x) < 1;
}

}  // namespace

std::string RoadShown() {
    const auto* pm = PageManager::instance;
    const Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr;
    if (!roads) return "-";
    const int at = roads->seletedIndex;
    const auto& started = roads->startedRoads;
    // The index and the list are separate fields, so the index is checked against the list on each
    // read.
    if (at < 0 || at >= static_cast<int>(started.size()) || !started[at]) return "-";
    std::string name = started[at]->name;
    // Blanks become underscores to keep the name one word: the second of five roads, "Hill Loop",
    // reads "Hill_Loop 2/5".
    for (char& c : name)
        if (c == ' ') c = '_';
    return name + " " + std::to_string(at + 1) + "/" + std::to_string(started.size());
}

std::string TrainerField(const std::string& address, const std::string& name,
                         const std::string& typeLabel, const DemoTrainer& demo) {
    std::string field;
    // The addresses are compared without regard to case. An empty one is ruled out first, since it
    // would equal an unset demo address.
    if (!demo.kind.empty() && !address.empty() && AsciiUpper(address) == AsciiUpper(demo.address))
        field = demo.kind;
    else
        field = !name.empty() ? name : typeLabel.empty() ? "?" : typeLabel;
    for (char& c : field)
        if (c == ' ') c = '_';
    return field;
}

std::optional<int> CurrentPower() {
    const auto* sensors = SensorManager::instance;
    if (!sensors) return std::nullopt;
    // The trainer is asked just while no power source is chosen. A chosen source without a value
    // gives none and does not fall back to the trainer.
    return SourceValue<IPower>(sensors->powerSource ? sensors->powerSource : sensors->trainerSource,
                               &IPower::power);
}

namespace {

std::function<std::string()>& ScreenPin() {
    // A function-local static is built at first use, so setting it does not depend on the order in
    // which other statics are initialised.
    static std::function<std::string()> source;
    return source;
}

}  // namespace

void SetScreenPinSource(std::function<std::string()> pin) {
    ScreenPin() = std::move(pin);
}

std::string StatusLine(const DemoTrainer& demo) {
    const auto* login = LoginManager::instance;
    const auto* sensors = SensorManager::instance;
    std::string power = Text(CurrentPower()), cadence = "-", hr = "-";
    if (sensors) {
        cadence = Text(SourceValue<Icadence>(sensors->cadenceSource, &Icadence::cadence));
        hr = Text(SourceValue<IHr>(sensors->hrSource, &IHr::hr));
    }
    std::string screen = "none";
    // The source is tested first because calling an empty std::function throws.
    if (const std::string pin = ScreenPin() ? ScreenPin()() : std::string(); !pin.empty())
        screen = "pin-" + pin;
    if (const auto* screens = ScreenManager::instance; screens && screens->connectedScreenApp)
        screen = screens->connectedScreenApp->name +
                 (screens->connectedScreenApp->isTimedOut() ? "(pb)" : "(ok)");
    // The joined road, and the riders the road server reports on it.
    std::string ride = "no";
    std::size_t riders = 0;
    if (sensors && sensors->connectedRoadInfo) ride = sensors->connectedRoadInfo->name;
    if (const auto* rides = RideManager::instance; rides && rides->riderList)
        riders = rides->riderList->size();
    // Slope, cards and road are left out of the line altogether when there is nothing to show,
    // unlike the fields that read "-".
    std::string slope;
    if (const auto* rides = RideManager::instance; rides && rides->myLatestRiderData) {
        char text[32];
        std::snprintf(text, sizeof text, " slope=%.1f%%", rides->myLatestRiderData->m * 100);
        slope = text;
    }
    std::string trainer = "-";
    if (const auto* row = sensors ? sensors->trainerSource.Get() : nullptr)
        trainer = TrainerField(row->ble_Address, row->ble_Name, row->typeLabel, demo);
    std::string cards;
    if (const auto* rides = RideManager::instance; rides && !rides->roadMenuItemList.empty())
        cards = " cards=" + std::to_string(rides->roadMenuItemList.size());
    // A workout ride: the current interval and the trainer's target; else the riders around.
    std::string around;
    const auto& workout = WorkoutManager::WorkoutPlayer::CurrentWorkout;
    if (workout && sensors && sensors->connectedRoadInfo) {
        // The current interval is the first one whose result is still Normal. With two of three
        // finished the index is 2 and the field reads 3/3; with three finished the index is 3 and
        // the min keeps it at 3/3. A workout without intervals reads 0/0.
        std::size_t current = 0;
        while (current < workout->intervals.size() && workout->intervals[current] &&
               workout->intervals[current]->result != APIDef::WorkoutInfo::IntervalResult::Normal)
            ++current;
        around = " interval=" + std::to_string(std::min(current + 1, workout->intervals.size())) +
                 "/" + std::to_string(workout->intervals.size()) + " target=" +
                 (sensors->targetPower >= 0 ? std::to_string(sensors->targetPower.load()) : "-");
    } else if (const auto riders = RidersAroundMe()) {
        around =
            " ahead=" + std::to_string(riders->ahead) + " behind=" + std::to_string(riders->behind);
    }
    const std::string page = PageKey();
    // On the roads page: the road it shows, and its place among the started roads.
    std::string road;
    if (page == "5-0") road = " road=" + RoadShown();
    return "page=" + (page.empty() ? "-" : page) +
           " login=" + (login && login->isLoggedIn ? "yes" : "no") + " screen=" + screen +
           " ride=" + ride + " trainer=" + trainer + " power=" + power + " cadence=" + cadence +
           " hr=" + hr + " riders=" + std::to_string(riders) + around + slope + road + cards;
}

ScreenView CurrentView() {
    ScreenView view;
    auto* pm = PageManager::instance;
    if (!pm) return view;
    const std::string key = PageKey();
    // An entry without a title falls back to its key, so an untitled K reads "page K"; 3-5 is the
    // exception.
    if (const PageEntry* entry = key.empty() ? nullptr : FindPageEntry(key))
        view.page = !entry->title.empty() ? entry->title : key == "3-5" ? "login" : "page " + key;
    if (const std::string organise = OrganiseView(); !organise.empty()) view.page = organise;
    std::string overlay;
    // Parts are joined with a blank, so an open panel on its settings reads "side panel settings".
    const auto add = [&overlay](const std::string& part) {
        overlay += (overlay.empty() ? "" : " ") + part;
    };
    const SidePanel* panel = pm->sidePanel.Get();
    if (panel && panel->isOpen) add("side panel");
    if (panel && panel->isOpen && panel->isSettingsPanelActive()) add("settings");
    // The name is optional: unset means no popup, empty means a popup without a name.
    if (pm->currentPopupName)
        add(pm->currentPopupName->empty() ? "popup" : "popup " + *pm->currentPopupName);
    if (pm->verticalOptionsPopup.Get()) add("options");
    if (Shown(pm->NoInternetPopUp)) add("no internet");
    if (const auto* login = LoginManager::instance; login && Shown(login->mainView))
        add("test panel");
    if (const CatXRiding* riding = pm->CatXRiding.Get(); riding && key == "10-0") {
        // What a rider scrolled to or brought up on the riding page.
        if (Shown(riding->endBar)) add("end bar");
        const auto onScreen = [](const NodeRef& ref) {
            auto node = ref.lock();
            // Shown runs first, so the node is not dereferenced when it is gone. The limit is 0.6
            // of the canvas height: on a canvas 1000 high a panel at 590 counts and one at 610
            // does not.
            return Shown(ref) && node->WorldRect().y < Engine::kCanvasHeight * 0.6f;
        };
        // When both panels are in view, the intervals are named.
        if (onScreen(riding->intervalList))
            add("intervals");
        else if (onScreen(riding->ridersPanel))
            add("riders");
    }
    if (const CatXRiding* riding = pm->CatXRiding.Get(); riding && key == "10-1") {
        // The route card scrolled into view.
        const MapRenderer* map = riding->summaryMap.Get();
        if (map && map->GetNode().ActiveInHierarchy() &&
            map->GetNode().WorldRect().y < Engine::kCanvasHeight * 0.6f)
            add("route");
    }
    // The keypad's error line changes the page as a rider sees it.
    if (const Cat1Screen* screen = pm->Cat1Screen.Get(); screen && key == "1-0")
        if (const Keypad* pad = screen->keypad.Get(); pad && pad->ErrorShown()) add("pin error");
    if (RegistrationErrorsShown()) add("field errors");
    if (EventResultsShown()) add("results");
    if (OrvaneUploadShown()) add("upload");
    // Runs after the title and the organise name and therefore replaces either.
    if (auto name = OrvanePageName(key)) view.page = *name;
    if (OrvaneActionsPresented()) add("orvane actions");
    if (QuickRideReadyShown()) add("quick ride ready");
    if (DashboardFeedPresented()) add("feed");
    view.overlay = overlay;
    if (key == "5-0") view.road = RoadShown();
    if (const CatXRiding* riding = pm->CatXRiding.Get()) view.riding = riding->ridingModeEnabled;
    if (const auto* sensors = SensorManager::instance)
        for (const SensorMenuItem* row : sensors->Rows())
            view.sensors += row->state == SensorMenuItem::State::connected;
    // The carousel matters on 5-0 alone; elsewhere a card left off centre does not hold back the
    // rest state.
    view.atRest = !pm->switchingBetweenScreens && !(panel && Shown(panel->BlockingImg)) &&
                  (key != "5-0" || CarouselAtRest());
    return view;
}

}  // namespace nolvi::walk
