#pragma once

#include <optional>
#include <string>

#include "app/PageTable.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"

namespace nolvi {

class WebImage;

// The equipment pages (category "4").
class Cat4Equipment : public Component {
public:
    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();
    // Queues the pictures of the rider's owned products for preloading; errors are ignored.
    void GetAllItemsForPreloading();

    // The address of a product's picture: "<snapshots_url>/<kind>_<asset_id>[_F|_M].jpg", the
    // kit's by the avatar's gender (0: "_M"); nothing for a type without pictures.
    static std::optional<std::string> SnapshotUrl(const APIDef::Product& product, int avatarGender);

    // The image the preload jobs name (the preload runs on whichever image is free).
    Ref<WebImage> preloadImage;
};

}  // namespace nolvi
