#include "roads_events/LocationMenuItem.h"

#include "app/PageManager.h"
#include "backend/records/AccountRecords.h"
#include "backend/records/RoadRecords.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

namespace {
void SetText(Node& row, const char* name, const std::string& text) {
    if (Node* n = row.Find(name))
        if (Text* t = n->GetComponent<Text>()) t->text = text;
}
}  // namespace

void LocationMenuItem::SetTexts(int number, const std::string& name, const std::string& detail) {
    SetText(GetNode(), "Number", std::to_string(number));
    SetText(GetNode(), "Name", name);
    SetText(GetNode(), "Detail", detail);
    SetSelected(false);
}

void LocationMenuItem::SetInfo(int number, std::shared_ptr<APIDef::Landmark> info,
                               std::shared_ptr<StartRideInfo> start, bool roadFlipped) {
    locationType = LocationType::landmark;
    landmark = std::move(info);
    startRideInfo = std::move(start);
    flipped = roadFlipped;
    SetTexts(number, landmark ? landmark->name : "", "Landmark");
}

void LocationMenuItem::SetInfo(int number, std::shared_ptr<APIDef::UserActive> info,
                               std::shared_ptr<StartRideInfo> start, bool roadFlipped) {
    locationType = LocationType::user;
    user = std::move(info);
    startRideInfo = std::move(start);
    flipped = roadFlipped;
    SetTexts(number, user ? user->name : "", "Ride with");
}

void LocationMenuItem::SetInfo(int number, std::shared_ptr<APIDef::Segment> info,
                               std::shared_ptr<StartRideInfo> start, bool roadFlipped) {
    locationType = LocationType::segment;
    segment = std::move(info);
    startRideInfo = std::move(start);
    flipped = roadFlipped;
    std::string detail = "Segment";
    if (segment && segment->length > 0)
        detail += "  " + PageManager::GetKMDistanceStringFromMeters(
                             static_cast<float>(segment->length), true, 1);
    SetTexts(number, segment ? segment->name : "", detail);
}

std::string LocationMenuItem::NumberText() const {
    if (Node* n = GetNode().Find("Number"))
        if (Text* t = n->GetComponent<Text>()) return t->text;
    return "";
}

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

void LocationMenuItem::SetSelected(bool selected) {
    selected_ = selected;
    if (Image* bg = GetNode().GetComponent<Image>())
        bg->color = selected ? theme::kSurfaceRaised : theme::kSurface;
    if (Node* mark = GetNode().Find("Selected")) mark->SetActive(selected);
}

}  // namespace nolvi
