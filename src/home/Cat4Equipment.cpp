#include "home/Cat4Equipment.h"

#include <queue>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "platform/Log.h"

namespace nolvi {

std::optional<std::string> Cat4Equipment::SnapshotUrl(const APIDef::Product& product,
                                                      int avatarGender) {
    const char* kind = nullptr;
    switch (product.type) {
        case 0:
            kind = "bike";
            break;
        case 3:
            kind = "helmet";
            break;
        case 4:
            kind = "glasses";
            break;
        case 6:
            kind = "kit";
            break;
        default:
            return std::nullopt;
    }
    std::string url = product.snapshots_url + "/" + kind + "_" + std::to_string(product.asset_id);
    if (product.type == 6) url += avatarGender != 0 ? "_F" : "_M";
    return url + ".jpg";
}

void Cat4Equipment::GetAllItemsForPreloading() {
    const LoginManager* login = LoginManager::instance;
    // Without a session the server would answer 401, which ends the session app-wide.
    if (!login || !login->isLoggedIn) {
        Log::Info("Cat4Equipment: no owned products to preload while not logged in");
        return;
    }
    APIManager* api = APIManager::instance;
    if (!api) return;
    // The preload queue holds an image per job; one of our own serves every job.
    if (!preloadImage) preloadImage = &GetNode().AddComponent<WebImage>();
    Ref<Cat4Equipment> self(this);
    using Products = std::vector<std::shared_ptr<APIDef::Product>>;
    api->Call<Products>(
        "user/owned-products", std::nullopt,
        [self](Products products) {
            Cat4Equipment* me = self.Get();
            PageManager* pm = PageManager::instance;
            if (!me || !pm) return;
            const LoginManager* login = LoginManager::instance;
            const auto& user = login ? login->loggedInUserInfo : nullptr;
            const int gender = user && user->avatar ? user->avatar->gender : 0;
            if (!pm->preloadWebimageQueue) pm->preloadWebimageQueue.emplace();
            for (const auto& product : products) {
                if (!product) continue;
                if (auto url = SnapshotUrl(*product, gender))
                    pm->preloadWebimageQueue->emplace(me->preloadImage, std::move(*url));
            }
        },
        [](const std::string& error, const std::string&) {
            Log::Info("Cat4Equipment: owned products not loaded: " + error);
        });
}

}  // namespace nolvi
