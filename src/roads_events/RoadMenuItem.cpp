#include "roads_events/RoadMenuItem.h"

#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "backend/records/AccountRecords.h"
#include "backend/WebImage.h"
#include "backend/records/RoadRecords.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Url.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ride/RideManager.h"

namespace nolvi {

void RoadMenuItem::SetInfo(std::shared_ptr<APIDef::RoadInfo> info) {
    processed = 1;
    roadInfo = std::move(info);
    if (!roadInfo) return;
    Node& card = GetNode();
    if (Node* n = card.FindDeep("Banner"))
        if (WebImage* banner = n->GetComponent<WebImage>()) banner->LoadImage(roadInfo->banner_url);
    if (Node* n = card.FindDeep("Name"))
        if (Text* t = n->GetComponent<Text>()) t->text = roadInfo->label;
    if (Node* n = card.FindDeep("Country"))
        if (Text* t = n->GetComponent<Text>(); t && roadInfo->country)
            t->text = roadInfo->country->name;
    if (Node* n = card.FindDeep("Flag"))
        if (Image* f = n->GetComponent<Image>()) {
            auto sprite = roadInfo->country ? PageManager::GetFlagSprite(roadInfo->country->code1)
                                            : std::optional<std::string>();
            f->sprite = sprite.value_or("");
            n->SetActive(sprite.has_value());
        }

    APIManager* api = APIManager::instance;
    if (!api) return;
    Ref<RoadMenuItem> self(this);
    api->Call<std::shared_ptr<APIDef::SegmentData>>(
        "segment/all?server_uuid=" + url::EncodeQueryValue(roadInfo->uuid), std::nullopt,
        [self](std::shared_ptr<APIDef::SegmentData> data) {
            if (RoadMenuItem* me = self.Get()) me->segmentData = std::move(data);
        },
        [](const std::string&, const std::string&) {});
}

void RoadMenuItem::OnClick() {
    if (RideManager* rides = RideManager::instance) rides->FocusOnRide(this);
}

}  // namespace nolvi
