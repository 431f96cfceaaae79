/*
 * Shows a road as a card with its banner and shortened name, and builds the template such slots
 * are cloned from. AssignRoad passes the record's values to two child components, which the
 * template function creates and RemapReferences points at the clone's own.
 */
#include "roads_events/RoadForEventSlot.h"

#include "app/NolviUtils.h"
#include "backend/WebImage.h"
#include "backend/records/RoadRecords.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

namespace {

constexpr Vec2 kSlotSize{1000, 300};
constexpr float kNameBandHeight = 100;

}  // namespace

void RoadForEventSlot::AssignRoad(std::shared_ptr<APIDef::RoadForEvent> road) {
    CurrentRoadAssigned = std::move(road);
    // A null road is stored too, but the name and banner already shown stay as they were.
    if (!CurrentRoadAssigned) return;
    // The record keeps the shortened name, so every view of it agrees.
    NolviUtils::CutName(CurrentRoadAssigned->label, kNameCharacters);
    if (Text* t = Name.Get()) t->text = CurrentRoadAssigned->label;
    if (WebImage* picture = Image.Get()) picture->LoadImage(CurrentRoadAssigned->banner_url);
}

void RoadForEventSlot::RemapReferences(const CloneMap& map) {
    RemapComponent(Name, map);
    RemapComponent(Image, map);
}

RoadForEventSlot& MakeRoadForEventSlotTemplate(Node& parent, const std::string& name) {
    NodePtr slot =
        ui::Card(parent, name, {0.5f, 0}, {0, kSlotSize.y / 2}, kSlotSize, theme::kSurface);
    auto& component = slot->AddComponent<RoadForEventSlot>();
    NodePtr banner = ui::Stretched(*slot, "Banner");
    banner->AddComponent<RawImage>().color = Color::Clear();
    component.Image = &banner->AddComponent<WebImage>();
    // Anchored to the foot and added after the banner, the band covers y 200 to 300 of the
    // 300-high slot, over the picture.
    NodePtr band = ui::Anchored(*slot, "NameBand", {0.5f, 1}, {0, -kNameBandHeight / 2},
                                {kSlotSize.x, kNameBandHeight});
    band->AddComponent<RawImage>().color = theme::kScrim;
    component.Name = &ui::TextAt(*band, "Name", {0.5f, 0.5f}, {0, 0},
                                 {kSlotSize.x - 2 * theme::kPadding, kNameBandHeight},
                                 theme::kBodyText, TextAlign::Left);
    return component;
}

}  // namespace nolvi
