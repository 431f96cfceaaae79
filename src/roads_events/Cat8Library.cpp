// The Orvane roads library, its sorts and a road's detail page.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "app/SnapPageDots.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/WebImage.h"
#include "backend/WebNodes.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "link/MobileGateway.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat8Manager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/EventInfo.h"

namespace nolvi {

namespace {

constexpr int kOrvaneRows = 3;  // the list's row kind for user-made roads

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

void SetShown(const NodeRef& node, bool shown) {
    if (auto n = node.lock()) n->SetActive(shown);
}

void WaitOverlay(bool visible) {
    if (PageManager* pm = PageManager::instance) pm->Wait(visible);
}

using OrvaneList = std::vector<std::shared_ptr<APIDef::OrvaneRoadInfo>>;

}  // namespace

void Cat8Manager::Start() {
    nodesDic = std::make_shared<NodesDic>();
    if (Button* import = importORBtn.Get()) {
        import->onClick.RemoveAll();
        Ref<Cat8Manager> self(this);
        import->onClick.Add([self] {
            Cat8Manager* me = self.Get();
        if (!me) return;
        InputField* field = me->importORInputField.Get();
        me->ImportOrvaneRoad(field ? field->GetText() : std::string());
    });
}
}  // namespace nolvi

// Builds a new record in the form the shared road views and the node address need. Later changes
// to the Orvane road's texts do not carry over, so code that edits one must update or rebuild the
// other.
std::shared_ptr<APIDef::RoadInfo> Cat8Manager::MakeRoadInfo(const APIDef::OrvaneRoadInfo& road) {
    auto info = std::make_shared<APIDef::RoadInfo>();
    info->organizer_uuid = road.user_uuid;
    info->id = road.id;
    info->country = road.country;
    info->label = road.label;
    info->description = road.description;
    info->elevation = road.elevation;
    info->length = road.length;
    info->avg_slope = road.avg_slope;
    info->banner_url = road.banner_url;
    info->name = road.name;
    info->nodes_version = road.nodes_version;
    return info;
}

bool Cat8Manager::OwnedByMe(const APIDef::OrvaneRoadInfo& road) {
    // An imported road carries its owner's uuid, and the server refuses anyone else's edits.
    const LoginManager* login = LoginManager::instance;
    const auto& me = login ? login->loggedInUserInfo : nullptr;
    // The empty check matters: without it, a login without a uuid would match a road that has none
    // and be taken for its owner. With nobody logged in the answer is false.
    return me && !me->uuid.empty() && road.user_uuid == me->uuid;
}

// Uses the roads page's own rule, because the address doubles as the key in that page's node
// cache. A different form of it here would miss files already loaded.
std::string Cat8Manager::getNodesUrl(const APIDef::RoadInfo& info) const {
    return Cat5Manager::getNodesUrl(info);
}

// --- Sections -----------------------------------------------------------------------------------

void Cat8Manager::OpenOrvaneRoads() {
    ClearErrors();
    if (MobileGateway* gateway = MobileGateway::instance)
        gateway->SendNav("orvane_roads_generate", "");
}

// Clears what the detail page left behind and hides both messages until the reply decides. The
// list is fetched each time, so coming here is also the way to refresh it after a change such as a
// deletion.
void Cat8Manager::SelectLibrarySection() {
    if (ElevationRenderer* map = OR_ElevationMap.Get()) map->Clear();
    if (SnapPageDots* dots = OR_SnapDots.Get()) dots->Reset();
    SetShown(DefaultMessageContainer, false);
    SetShown(processingRoadInfoContainer, false);
    if (MenuButton* tab = OR_LibraryBtn.Get()) tab->Select();
    SetShown(OR_LibraryContainer, true);
    SetShown(OR_UploadContainer, false);
    getAllOrvaneRoads();
}

void Cat8Manager::SelectUploadSection() {
    if (InputField* field = importORInputField.Get()) field->SetText("");
    // The mail address arrives later and fills its label by itself; the section switches at once,
    // with or without an API.
    if (APIManager* api = APIManager::instance) {
        Ref<Cat8Manager> self(this);
        api->Call<std::shared_ptr<APIDef::StaticDataPhrases>>(
            "user/static-data", std::nullopt,
            [self](std::shared_ptr<APIDef::StaticDataPhrases> data) {
                Cat8Manager* me = self.Get();
                if (!me || !data) return;
                SetText(me->OR_CustomMailAdressTxt,
                        data->urls ? data->urls->orvane_roads_email : std::string());
            },
            [](const std::string& error, const std::string&) { Log::Warning(error); });
    }
    if (MenuButton* tab = OR_UploadBtn.Get()) tab->Select();
    SetShown(OR_UploadContainer, true);
    SetShown(OR_LibraryContainer, false);
}

// --- The library --------------------------------------------------------------------------------

void Cat8Manager::getAllOrvaneRoads() {
    // Replaces the rows in one go when the reply arrives. Until then, and after a failure, the old
    // rows and libraryLoaded stay as they were.
    APIManager* api = APIManager::instance;
    if (!api) return;
    WaitOverlay(true);
    // Numbers the fetches so that only the latest counts. If fetches 4 and 5 overlap, the reply to
    // 4 finds libraryFetch at 5 and leaves, whichever arrives first, and the overlay stays up for
    // fetch 5 to lower.
    const int fetch = ++libraryFetch;
    Ref<Cat8Manager> self(this);
    api->Call<OrvaneList>(
        "roads/orvane?processed=1", std::nullopt,
        [self, fetch](OrvaneList roads) {
            Cat8Manager* me = self.Get();
            if (!me) return;
            if (fetch != me->libraryFetch) return;  // a newer fetch is on its way
            SetShown(me->DefaultMessageContainer, roads.empty());
            std::vector<std::shared_ptr<EventInfo>> rows;
            for (const auto& road : roads) {
                if (!road) continue;
                auto row = std::make_shared<EventInfo>();
                row->roadInfo = MakeRoadInfo(*road);
                // The row keeps the record itself beside the converted copy, because the sorts
                // read their keys from it.
                row->orvaneRoadInfo = road;
                row->name = NolviUtils::ToUpper(road->label);
                row->activityType = 3;
                rows.push_back(std::move(row));
            }
            me->events = std::move(rows);
            me->libraryLoaded = true;
            // All directions start at descending again, so SortLibraryByCreated below puts the
            // highest created_at first, in step with the first filter button selected here.
            me->dirCreated = me->dirLength = me->dirElevation = false;
            if (!me->filterButtons.empty())
                if (MenuButton* first = me->filterButtons.front().Get()) first->Select();
            me->SortLibraryByCreated();
            WaitOverlay(false);
        },
        [self, fetch](const std::string&, const std::string&) {
            Cat8Manager* me = self.Get();
            if (!me || fetch != me->libraryFetch) return;
            Log::Warning("Error receiving the Orvane Roads!");
            SetShown(me->DefaultMessageContainer, true);
            WaitOverlay(false);
        });
}

namespace {

// Sorts by a key read from each row's Orvane record. A row without one gets the key type's default
// value, 0 for a number, so it is still placed and never dereferenced.
template <class Key>
void SortRows(std::vector<std::shared_ptr<EventInfo>>& rows, bool ascending, Key key) {
    using K = std::invoke_result_t<Key, const APIDef::OrvaneRoadInfo&>;
    auto keyOf = [&](const std::shared_ptr<EventInfo>& row) {
        return row && row->orvaneRoadInfo ? key(*row->orvaneRoadInfo) : K{};
    };
    // Rows with equal keys keep their order.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        // Descending swaps the operands instead of negating the result. Equal keys then give false
        // both ways, which std::stable_sort requires of its comparison.
        return ascending ? keyOf(a) < keyOf(b) : keyOf(b) < keyOf(a);
    });
}

}  // namespace

void Cat8Manager::SortLibraryByCreated() {
    // The sort buttons do nothing until a fetch has succeeded, so they cannot put an empty list on
    // screen before the first reply.
    if (!libraryLoaded) return;
    SortRows(events, dirCreated, [](const APIDef::OrvaneRoadInfo& r) { return r.created_at; });
    // Flipped after sorting, so the flag holds the direction for the next press. After a fetch
    // this sort has run once, descending, and pressing it again gives ascending.
    dirCreated = !dirCreated;
    currentFilter = 0;
    // The list keeps a copy of its own: a later sort here never reorders rows it shows.
    if (auto* list = eventsScroll.Get()) list->Setup(std::vector(events), kOrvaneRows);
}

// Each sort has a direction of its own, kept while another is in use. After a fetch the first
// press gives the longest road first; going back to the created sort then continues with
// ascending, not descending.
void Cat8Manager::SortLibraryByLength() {
    if (!libraryLoaded) return;
    SortRows(events, dirLength, [](const APIDef::OrvaneRoadInfo& r) { return r.length; });
    dirLength = !dirLength;
    currentFilter = 1;
    if (auto* list = eventsScroll.Get()) list->Setup(std::vector(events), kOrvaneRows);
}

void Cat8Manager::SortLibraryByElevation() {
    if (!libraryLoaded) return;
    SortRows(events, dirElevation, [](const APIDef::OrvaneRoadInfo& r) { return r.elevation; });
    dirElevation = !dirElevation;
    currentFilter = 2;
    if (auto* list = eventsScroll.Get()) list->Setup(std::vector(events), kOrvaneRows);
}

// --- A road's detail page -----------------------------------------------------------------------

void Cat8Manager::ShowDetailOR(std::shared_ptr<APIDef::OrvaneRoadInfo> info) {
    // Makes a road the current one and fills the detail page and the edit form from it.
    // GenerateOrvaneRoad calls it again after a save, so it must be able to run repeatedly on the
    // same road.
    if (!info) return;
    // The edit tab's button shows only for the user's own roads, since the server would refuse
    // edits to an imported one.
    SetShown(editTabButton, OwnedByMe(*info));
    OpenDetailTab();

    // Both records are set before anything below uses them: the node address is made from
    // currentOR, while editing, sharing and deleting work on currentM.
    currentOR = MakeRoadInfo(*info);
    currentM = info;
    const APIDef::OrvaneRoadInfo& road = *info;

    // The old profile is wiped at once, so the previous road's climb does not stand beside the new
    // road's figures until Display is called.
    if (ElevationRenderer* e = elev.Get()) e->Clear();
    if (WebImage* banner = bgImage.Get()) banner->LoadImage(road.banner_url);
    if (!detailButtons.empty())
        if (MenuButton* first = detailButtons.front().Get()) first->Select();
    if (MobileGateway* gateway = MobileGateway::instance)
        gateway->SendNav("orvane_road_details", road.name);

    const std::string url = getNodesUrl(*currentOR);
    Log::Info("Cat8Manager: nodes " + url);
    SetText(selectedRoadInfo_lenghtLabel,
            PageManager::GetKMDistanceStringFromMeters(static_cast<float>(road.length), true, 1));
    SetText(selectedRoadInfo_elevationLabel, PageManager::GetMeterDistanceStringFromMeters(
                                                 static_cast<float>(road.elevation), true, 0));
    // avg_slope is a fraction: 0.05 is multiplied to 5 and shown as "5% AVG".
    SetText(selectedRoadInfo_gradeLabel,
            PageManager::FormatFixed(static_cast<float>(road.avg_slope * 100.0), 0) + "% AVG");
    SetText(infoLabel, road.description);
    SetText(nameLabel, NolviUtils::ToUpper(road.label));
    // A road without a country takes the same path as a code without a sprite: the image is
    // emptied and its node hidden.
    if (Image* f = flag.Get()) {
        auto sprite = road.country ? PageManager::GetFlagSprite(road.country->code1)
                                   : std::optional<std::string>();
        f->sprite = sprite.value_or("");
        f->GetNode().SetActive(sprite.has_value());
    }

    // The node file comes through the roads page's cache, which every road view reads.
    PageManager* pm = PageManager::instance;
    if (Cat5Manager* roads = pm ? pm->cat5Manager.Get() : nullptr)
        if (WebNodes* loader = roads->webNodes.Get())
            if (!roads->nodesDic->Contains(url)) loader->LoadNodes(url, road.nodes_version);
    if (ElevationRenderer* e = elev.Get()) e->Display(url, false);

    // Comes last and resets the form to this road, so text typed for another road cannot be saved
    // under this one.
    FillEditForm(road);
}

// The two tabs share the page, so each opener shows its own and hides the other. ShowDetailOR
// starts here, which means a newly shown road never opens on the edit tab.
void Cat8Manager::OpenDetailTab() {
    SetShown(orDetailTab, true);
    SetShown(orEditTab, false);
}

void Cat8Manager::OpenEditTab() {
    SetShown(orDetailTab, false);
    SetShown(orEditTab, true);
}

}  // namespace nolvi
