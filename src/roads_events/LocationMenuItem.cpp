/*
 * Fills one start-point row of the roads page and keeps its numbered markers on the road views in
 * step with it. The three setters store their record and pass through Fill, which writes the
 * shared parts and leaves the row unselected. Selecting, showing, hiding and destroying the row
 * are passed on to its markers, which hang under a view and not under the row. PlaceMarkers is a
 * coroutine to run over rows already filled, since it needs each row's startRideInfo and a drawn
 * view.
 */
#include "roads_events/LocationMenuItem.h"

#include "app/PageManager.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/MapMarker.h"

namespace nolvi {

namespace {

// The unselected row's fill.
constexpr Color kUnselectedColor = Color::Rgb(30, 40, 55);

void SetText(const Ref<Text>& label, const std::string& text) {
    if (Text* t = label.Get()) t->text = text;
}

void Show(Component* c, bool shown) {
    if (c) c->GetNode().SetActive(shown);
}

Cat5Manager* Roads() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->cat5Manager.Get() : nullptr;
}

// The roads page's elevation view that shows start points of a kind.
ElevationRenderer* ViewFor(Cat5Manager& roads, StartLocationType type) {
    switch (type) {
        case StartLocationType::user:
            return roads.elev2.Get();
        case StartLocationType::segment:
            return roads.elev3.Get();
        case StartLocationType::landmark:
            break;
    }
    return roads.elev.Get();
}

// Takes the marker's whole node, not just the component. A marker that a new drawing already
// removed reads as null and is skipped.
void DestroyMarker(const Ref<MapMarker>& marker) {
    if (MapMarker* m = marker.Get()) m->GetEngine().Destroy(&m->GetNode());
}

}  // namespace

void LocationMenuItem::Awake() {
    // Each copy of the row answers its own taps (a copied button keeps no listeners).
    if (Button* b = GetNode().GetComponent<Button>()) {
        Ref<LocationMenuItem> self(this);
        b->onClick.Add([self] {
            if (LocationMenuItem* me = self.Get()) me->OnPointerClick();
        });
    }
}

// Shared by the three setters, which store their record first to have a name to pass and write
// their own labels afterwards. info1 is hidden for every kind of row; flag and info2 are turned on
// for riders only.
void LocationMenuItem::Fill(LocationType type, int position, const std::string& name,
                            std::shared_ptr<StartRideInfo> start, bool roadFlipped) {
    locationType = type;
    startRideInfo = std::move(start);
    flipped = roadFlipped;
    SetText(numberLabel, std::to_string(position));
    SetText(nameLabel, name);
    const bool user = type == LocationType::user;
    Show(flag.Get(), user);
    Show(info1.Get(), false);
    Show(info2.Get(), user);
    // The arrow points the way the start point rides, against the road's own direction.
    if (Image* arrow = DirectionImage.Get()) {
        arrow->GetNode().SetActive(true);
        // The arrow is mirrored when exactly one of the two holds: reversed true with flipped
        // false gives true, reversed true with flipped true gives false. A row without start info
        // counts as not reversed.
        const bool reversed = startRideInfo && startRideInfo->reversed;
        arrow->flipHorizontal = reversed != flipped;
    }
    // A refilled row loses the highlight of its former content, so a caller that still wants it
    // chosen has to select it again.
    SetUnselected();
}

void LocationMenuItem::SetLandmarkInfo(int position, std::shared_ptr<APIDef::Landmark> info,
                                       std::shared_ptr<StartRideInfo> start, bool roadFlipped) {
    landmark = std::move(info);
    Fill(LocationType::landmark, position, landmark ? landmark->name : "", std::move(start),
         roadFlipped);
    SetText(kindLabel, "Landmark");
}

void LocationMenuItem::SetUserInfo(int position, std::shared_ptr<APIDef::UserActive> info,
                                   std::shared_ptr<StartRideInfo> start, bool roadFlipped) {
    user = std::move(info);
    Fill(LocationType::user, position, user ? user->name : "", std::move(start), roadFlipped);
    SetText(kindLabel, "Ride with");
    SetText(info2,
            PageManager::FormatFixed(static_cast<float>(user ? user->avg_wpk : 0), 1) + " W/kg");
    // Runs after Fill, which turned the flag on for a rider; in the other order Fill would show
    // the flag again for an unknown country.
    if (Image* f = flag.Get()) {
        const auto sprite = user ? PageManager::GetFlagSprite(user->country) : std::nullopt;
        f->sprite = sprite.value_or("");
        // No flag for a country code that names none.
        f->GetNode().SetActive(sprite.has_value());
    }
}

void LocationMenuItem::SetSegmentInfo(int position, std::shared_ptr<APIDef::Segment> info,
                                      std::shared_ptr<StartRideInfo> start, bool roadFlipped) {
    segment = std::move(info);
    Fill(LocationType::segment, position, segment ? segment->name : "", std::move(start),
         roadFlipped);
    std::string kind = "Segment";
    if (segment && segment->length > 0)
        kind += "  " + PageManager::GetKMDistanceStringFromMeters(
                           static_cast<float>(segment->length), true, 1);
    SetText(kindLabel, kind);
}

void LocationMenuItem::OnClick() {
    if (Cat5Manager* roads = Roads()) roads->SetStartButton(this);
}

// selected_ is recorded even when the image, mark or markers are missing, because PlaceMarkers
// reads it later to highlight a marker made after the choice.
void LocationMenuItem::SetSelected() {
    selected_ = true;
    if (Image* bg = image.Get())
        if (PageManager* pm = PageManager::instance) bg->color = pm->buttonSelectedColor;
    if (auto mark = selectedMark.lock()) mark->SetActive(true);
    for (const Ref<MapMarker>* marker : {&mapMarker, &elevMarker})
        if (MapMarker* m = marker->Get()) m->SetSelected();
}

void LocationMenuItem::SetUnselected() {
    selected_ = false;
    if (Image* bg = image.Get()) bg->color = kUnselectedColor;
    if (auto mark = selectedMark.lock()) mark->SetActive(false);
    for (const Ref<MapMarker>* marker : {&mapMarker, &elevMarker})
        if (MapMarker* m = marker->Get()) m->SetUnselected();
}

std::string LocationMenuItem::NumberText() const {
    const Text* t = numberLabel.Get();
    return t ? t->text : "";
}

// locationType decides, not which record is set: a row refilled with another kind keeps its
// earlier record, as the setters do not clear the others.
std::string LocationMenuItem::Name() const {
    switch (locationType) {
        case LocationType::landmark:
            return landmark ? landmark->name : "";
        case LocationType::user:
            return user ? user->name : "";
        case LocationType::segment:
            return segment ? segment->name : "";
    }
    return "";
}

void LocationMenuItem::ShowMarkers(bool shown) {
    for (const Ref<MapMarker>* marker : {&mapMarker, &elevMarker})
        if (MapMarker* m = marker->Get()) m->GetNode().SetActive(shown);
}

void LocationMenuItem::OnEnable() {
    ShowMarkers(true);
}

void LocationMenuItem::OnDisable() {
    ShowMarkers(false);
}

void LocationMenuItem::OnDestroy() {
    DestroyMarker(mapMarker);
    DestroyMarker(elevMarker);
}

// rows is taken by value so that the list lives in the coroutine across frames, while the Refs let
// single rows vanish in the meantime.
Routine LocationMenuItem::PlaceMarkers(std::vector<Ref<LocationMenuItem>> rows) {
    // The views the rows go on, once the roads page's first view is drawn; a view that started
    // a drawing of its own is waited for as well, so no marker lands before its plot is there.
    const auto ready = [&rows] {
        Cat5Manager* roads = Roads();
        ElevationRenderer* first = roads ? roads->elev.Get() : nullptr;
        if (!first || !first->ready) return false;
        for (const auto& row : rows)
            if (LocationMenuItem* item = row.Get()) {
                const ElevationRenderer* view = ViewFor(*roads, item->locationType);
                if (view && !view->ready && !view->url.empty()) return false;
            }
        return true;
    };
    while (!ready()) co_await NextFrame();

    // Dereferenced without a test: ready() has just found the page and its first view, and no
    // frame passes from here to the end.
    Cat5Manager& roads = *Roads();
    MapMarker* templ = roads.elev->mapMarkerPrefab.Get();
    if (!templ) co_return;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LocationMenuItem* item = rows[i].Get();
        // A skipped row still uses up its number: with rows[1] of three gone, the remaining
        // markers read 1 and 3.
        if (!item || !item->startRideInfo) continue;
        ElevationRenderer* view = ViewFor(roads, item->locationType);
        if (!view) continue;
        // Under the view's plot, so a new drawing's Clear takes the marker with it.
        Node* plot = view->uiPlotGraph ? &view->uiPlotGraph->GetNode() : &view->GetNode();
        NodePtr node = roads.GetEngine().Instantiate(templ->GetNode(), plot);
        // The row's OnEnable or OnDisable may have run before this marker existed, so it takes
        // over the row's current visibility here.
        node->SetActive(item->GetNode().ActiveInHierarchy());
        // The copy of a marker's node carries its marker.
        auto* marker = node->GetComponent<MapMarker>();
        // Done before the reference is overwritten, or the earlier marker would stay on the plot
        // with no row left to remove it.
        DestroyMarker(item->elevMarker);
        marker->Set(std::to_string(i + 1), item->startRideInfo->section,
                    item->startRideInfo->reversed, view);
        item->elevMarker = marker;
    }
    // Once all are there, so the chosen row's marker ends up in front of the others.
    for (const auto& row : rows)
        if (LocationMenuItem* item = row.Get(); item && item->selected_)
            if (MapMarker* marker = item->elevMarker.Get()) marker->SetSelected();
}

// After a copy the references still name the original row's parts, and the map swaps them for the
// copied ones. Were the markers kept as well, hiding or destroying the copy would hide or destroy
// the original's.
void LocationMenuItem::RemapReferences(const CloneMap& map) {
    RemapComponent(numberLabel, map);
    RemapComponent(nameLabel, map);
    RemapComponent(image, map);
    RemapComponent(flag, map);
    RemapComponent(info1, map);
    RemapComponent(info2, map);
    RemapComponent(DirectionImage, map);
    RemapComponent(kindLabel, map);
    RemapNode(selectedMark, map);
    // The markers stand for the original row on the views; a copy gets its own.
    mapMarker.Reset();
    elevMarker.Reset();
}

}  // namespace nolvi
