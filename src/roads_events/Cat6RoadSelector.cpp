// The organise form's road: the selector with its two tabs and sorts, the scenes of user-made
// roads, applying a road to the form, and a form opened for a given road.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/WebImage.h"
#include "backend/WebNodes.h"
#include "backend/records/RoadRecords.h"
#include "link/MobileGateway.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat8Manager.h"
#include "roads_events/EventInfo.h"
#include "roads_events/OrganizeEventRoadsScroll.h"
#include "roads_events/RaceParams.h"

namespace nolvi {
namespace {

using OptimizedScrollViews::ActivityBrowser::ActivityScroll;

using Rows = std::vector<std::shared_ptr<EventInfo>>;

// Locks the weak reference just for this call, so a node that is unset or already destroyed is
// skipped and callers need no check of their own.
void Shown(const NodeRef& ref, bool shown) {
    if (NodePtr node = ref.lock()) node->SetActive(shown);
}

void SetText(const Ref<Text>& ref, const std::string& text) {
    if (Text* t = ref.Get()) t->text = text;
}

void WaitOverlay(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

// Visits every button instead of tracking the previous choice. An index outside the list, such as
// -1, therefore deselects them all, and a button that no longer exists is skipped.
void SelectOnly(const std::vector<Ref<MenuButton>>& buttons, int chosen) {
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
        if (MenuButton* b = buttons[static_cast<std::size_t>(i)].Get()) {
            if (i == chosen)
                b->Select();
            else
                b->Deselect();
        }
}

// The selector's row of a road offered for an event.
std::shared_ptr<EventInfo> SelectorRow(const std::shared_ptr<APIDef::RoadForEvent>& road) {
    // The road must not be null; the reply handler in OpenRoadSelector filters nulls out before
    // calling. The row keeps the road itself as well as the copied fields, because sorting and tab
    // filtering read roadForEvent later.
    auto row = std::make_shared<EventInfo>();
    row->roadForEvent = road;
    auto info = std::make_shared<APIDef::RoadInfo>();
    info->id = road->id;
    info->country = road->country;
    info->label = road->label;
    info->elevation = road->elevation;
    info->length = road->length;
    info->avg_slope = road->avg_slope;
    info->banner_url = road->banner_url;
    info->name = road->name;
    info->nodes_version = road->nodes_version;
    row->roadInfo = std::move(info);
    row->name = NolviUtils::ToUpper(road->label);
    row->activityType = 4;
    // An empty record marks a user-made road.
    if (road->is_orvane_road == 1) row->orvaneRoadInfo = std::make_shared<APIDef::OrvaneRoadInfo>();
    return row;
}

// The meaning of a filter number depends on the tab. For user-made roads 0 is creation time, 1
// length and 2 elevation; for the others 0 is length and 1 elevation. A road without a creation
// time gets key 0, so it comes before later dates when ascending.
std::int64_t SortKey(const APIDef::RoadForEvent& road, bool orvane, int filter) {
    if (orvane && filter == 0) return road.created_at ? road.created_at->unix : 0;
    const bool byLength = orvane ? filter == 1 : filter == 0;
    return byLength ? road.length : road.elevation;
}

}  // namespace

// The page is opened before the roads are known. Once a reply has been stored in events, even an
// empty one, later openings show those rows without another request. A failed request leaves
// events unset, so the next opening asks again.
void Cat6Manager::OpenRoadSelector() {
    if (RaceParams* params = raceParams.Get()) params->Init();
    if (PageManager* pm = PageManager::instance) pm->JumpToPage(roadSelectorPage.Get());
    if (events) {
        ShowRoadTab(currentNolviFilter);
        return;
    }
    // Without this the list could show rows from earlier while the request is still running.
    if (ActivityScroll* list = roadSelectorList.Get()) list->Clear();
    APIManager* api = APIManager::instance;
    if (!api) return;
    // The reply may arrive after this manager is gone, so the handler holds a reference it can
    // test instead of the bare this pointer.
    Ref<Cat6Manager> self(this);
    api->Call<std::vector<std::shared_ptr<APIDef::RoadForEvent>>>(
        "roads/available-for-events", std::nullopt,
        [self](std::vector<std::shared_ptr<APIDef::RoadForEvent>> roads) {
            Cat6Manager* me = self.Get();
            if (!me) return;
            Rows rows;
            for (const auto& road : roads)
                if (road) rows.push_back(SelectorRow(road));
            me->events = std::move(rows);
            if (MenuButton* tab = me->roadTabButton.Get()) tab->Select();
            me->ShowRoadTab(me->currentNolviFilter);
        },
        [](const std::string& error, const std::string&) {
            Log::Warning("failed to get road info " + error);
        });
}

void Cat6Manager::ShowRoadTab(int filter) {
    ShowSelectorRows(false, filter);
}

void Cat6Manager::ShowOrvaneTab(int filter) {
    ShowSelectorRows(true, filter);
}

// Both tabs end up here. The sort buttons, the bars and the remembered filter are updated even
// when no roads have arrived yet; only the rows wait for the reply, which then uses the stored
// filter.
void Cat6Manager::ShowSelectorRows(bool orvane, int filter) {
    SelectOnly(orvane ? orvaneSortButtons : nolviSortButtons, filter);
    Shown(orvaneSortBar, orvane);
    Shown(nolviSortBar, !orvane);
    (orvane ? currentOrvaneFilter : currentNolviFilter) = filter;
    if (!events) return;
    Rows rows;
    // The presence of orvaneRoadInfo decides which tab a row belongs to. Rows without roadForEvent
    // are dropped here because the comparison below dereferences it unchecked.
    for (const auto& row : *events)
        if (row && row->roadForEvent && (row->orvaneRoadInfo != nullptr) == orvane)
            rows.push_back(row);
    // The number of sorts per tab, which also bounds the index into the direction flags. A filter
    // outside the range leaves the rows in reply order and turns no direction.
    const int sorts = orvane ? 3 : 2;
    if (filter >= 0 && filter < sorts) {
        bool& dir = orvane ? orfilterDir[filter] : nolvifilterDir[filter];
        // Each pass turns the direction, so the first one of a sort is ascending.
        dir = !dir;
        const bool ascending = dir;
        // A stable sort of the tab's own copy: equal roads keep the reply's order.
        std::stable_sort(rows.begin(), rows.end(),
                         [orvane, filter, ascending](const auto& a, const auto& b) {
                             const std::int64_t ka = SortKey(*a->roadForEvent, orvane, filter);
                             const std::int64_t kb = SortKey(*b->roadForEvent, orvane, filter);
                             // Descending swaps the operands rather than negating the result. Two
                             // roads with key 5000 must compare false both ways, as
                             // std::stable_sort requires; a negated test would call each of them
                             // smaller than the other.
                             return ascending ? ka < kb : kb < ka;
                         });
    }
    if (ActivityScroll* list = roadSelectorList.Get()) list->Setup(std::move(rows), orvane ? 4 : 3);
}

// Fills the scene dropdown and keeps the scenes in the same order, so option 2 in the dropdown is
// orvaneScenes[2].
void Cat6Manager::LoadOrvaneScenes() {
    APIManager* api = APIManager::instance;
    if (!api) return;
    Ref<Cat6Manager> self(this);
    api->Call<std::vector<std::shared_ptr<APIDef::OrvaneScenes>>>(
        "road/orvane-roads-scenes", std::nullopt,
        [self](std::vector<std::shared_ptr<APIDef::OrvaneScenes>> scenes) {
            Cat6Manager* me = self.Get();
            if (!me) return;
            std::vector<std::string> names;
            for (const auto& scene : scenes) {
                // A null scene still adds an empty name. Skipping it would shift every later
                // option away from its scene.
                names.push_back(scene ? scene->name : "");
                Log::Info("Cat6Manager: scene " + names.back());
            }
            // The scenes are moved only after their names have been copied out, since the loop
            // above still reads them.
            me->orvaneScenes = std::move(scenes);
            me->haveORScene = true;
            if (Dropdown* dropdown = me->organizeSceneDropdown.Get()) {
                dropdown->ClearOptions();
                dropdown->AddOptions(names);
            }
        },
        // The form then posts the default scene.
        [](const std::string&, const std::string&) {});
}

// Applies a chosen road to the whole form. currentEventTypeSelected must be set beforehand,
// because the visible sections, the default description and the navigation message all depend on
// it. A null road leaves the form as it was.
void Cat6Manager::ChangedRoadForEvent(std::shared_ptr<APIDef::RoadForEvent> road) {
    if (!road) return;
    const bool orvane = road->is_orvane_road == 1;
    // 1. Scene and race parameters.
    if (Dropdown* dropdown = organizeSceneDropdown.Get()) dropdown->SetValueWithoutNotify(0);
    RaceParams* params = raceParams.Get();
    if (params) params->GetNode().SetActive(true);
    Shown(organizeSceneContainer, orvane);
    Log::Info("Cat6Manager: organising kind " + std::to_string(currentEventTypeSelected));
    // 2. The advanced section: races always; group rides only for a scene to choose.
    if (GroupRideSectionsBtns.size() > 3)
        if (MenuButton* advanced = GroupRideSectionsBtns[3].Get())
            advanced->GetNode().SetActive(currentEventTypeSelected == 1 || orvane);
    // This undoes the activation above for one case. A race (kind 1) keeps the parameters and the
    // advanced button on any road; kind 3 on a user-made road keeps the button but hides the
    // parameters; kind 3 on another road hides the button only.
    if (currentEventTypeSelected != 1 && orvane && params) params->GetNode().SetActive(false);
    // 3. The road's card.
    selectedRoadForEvent = road;
    SetText(organizeRoadLabel, NolviUtils::ToUpper(road->label));
    if (Image* flag = organizeRoadFlag.Get()) {
        const auto sprite = road->country ? PageManager::GetFlagSprite(road->country->code1)
                                          : std::optional<std::string>();
        // A road without a country and a country without a sprite end the same way: the picture is
        // emptied and the flag hidden, so the previous road's flag cannot linger.
        flag->sprite = sprite.value_or("");
        flag->GetNode().SetActive(sprite.has_value());
    }
    SetText(organizeRoadLength,
            PageManager::GetKMDistanceStringFromMeters(static_cast<float>(road->length), true, 1));
    SetText(organizeRoadElevation, PageManager::GetMeterDistanceStringFromMeters(
                                       static_cast<float>(road->elevation), true, 0));
    // avg_slope is a fraction, so 0.05 is shown as "5% AVG".
    SetText(organizeRoadGrade, PageManager::FormatFixed(road->avg_slope * 100.0f, 0) + "% AVG");
    // 4. Node file and banner.
    std::string base;
    if (APIManager* api = APIManager::instance) base = api->CurrentAPI().value_or("");
    // This address is also the key looked up in nodesDic below, so its parameters and their order
    // must stay the same for a loaded road to be found again. The name is encoded because it may
    // hold spaces or an ampersand.
    const std::string nodesUrl = base + "road/get-nodes?name=" + url::EncodeQueryValue(road->name) +
                                 "&type=race&direction=normal";
    PageManager* pm = PageManager::instance;
    // The nodes are requested only when nodesDic has no entry for this address, so choosing the
    // same road again need not load them twice.
    if (Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr)
        if (WebNodes* loader = roads->webNodes.Get())
            if (!roads->nodesDic->Contains(nodesUrl))
                loader->LoadNodes(nodesUrl, road->nodes_version);
    if (WebImage* banner = organizeRoadBanner.Get()) banner->LoadImage(road->banner_url);
    if (auto* carousel = organizeRoadsScroll.Get()) carousel->Setup({road});
    // 5. A description that says where.
    if (InputField* description = organizeEventDescription.Get();
        description && description->GetText().empty()) {
        // Reached only when the description is empty, so words already there are kept. For short
        // name "Rider1", kind 3 and label "Lake Loop" the text becomes "Rider1's Group Ride on
        // Lake Loop".
        const LoginManager* login = LoginManager::instance;
        const std::string owner =
            login && login->loggedInUserInfo ? login->loggedInUserInfo->short_name : std::string();
        description->SetTextWithoutNotify(owner + "'s " +
                                          (currentEventTypeSelected == 1 ? "Race" : "Group Ride") +
                                          " on " + road->label);
    }
    // 6. The Screen App follows.
    if (MobileGateway* gateway = MobileGateway::instance)
        gateway->SendNav("event_organize_details",
                         std::to_string(road->id) + "_" + std::to_string(currentEventTypeSelected));
    // 7. Promotion, direction (never offered), laps.
    if (Toggle* promote = organizeEventPrivateToggle.Get()) promote->interactable = true;
    Shown(organizeDirectionPanel, false);
    if (params) params->SetLaps();
    setPrivateToggle(false);
    // A road of shape 0 gets no laps panel; any other shape does.
    Shown(organizeLapsPanel, road->shape != 0);
}

// Opens the form for one road, given as its id in decimal text. The reply is used only to find
// that road and is not stored in events, so the selector still makes its own request.
void Cat6Manager::OpenPreOrganizeEvent(const std::string& preOrganize, bool forRaces) {
    // Set before the request goes out, because ChangedRoadForEvent reads it when the reply is
    // applied.
    currentEventTypeSelected = forRaces ? 1 : 3;
    resetOrganizeEventScreen();
    PageManager* pm = PageManager::instance;
    if (pm) pm->JumpToPage(organizeFormPage.Get());
    APIManager* api = APIManager::instance;
    // The wait overlay has to come down on every way out: here, in the reply and in the error
    // handler. Otherwise it would stay over the page.
    if (!api) return WaitOverlay(false);
    Ref<Cat6Manager> self(this);
    api->Call<std::vector<std::shared_ptr<APIDef::RoadForEvent>>>(
        "roads/available-for-events", std::nullopt,
        [self, preOrganize](std::vector<std::shared_ptr<APIDef::RoadForEvent>> roads) {
            // Done before the check on the manager, so the overlay goes even if the manager no
            // longer exists.
            WaitOverlay(false);
            Cat6Manager* me = self.Get();
            if (!me) return;
            // Ids are compared as text, so an argument that is not a number simply matches nothing
            // and needs no parsing. The first match ends the search.
            for (const auto& road : roads)
                if (road && std::to_string(road->id) == preOrganize) {
                    // The form organises the road it was opened for.
                    me->ChangedRoadForEvent(road);
                    return;
                }
            // No road had the wanted id, so the user is taken from the unfilled form to page 8-0
            // with its library section selected.
            if (PageManager* p = PageManager::instance) p->JumpToPage("8", "0");
            if (PageManager* p = PageManager::instance)
                if (Cat8Manager* orvane = p->Cat8Manager.Get()) orvane->SelectLibrarySection();
            Log::Warning("ERROR! Fail retreving the targeted road.");
        },
        [](const std::string& error, const std::string&) {
            Log::Warning("failed to get road info " + error);
            WaitOverlay(false);
        });
}

}  // namespace nolvi
