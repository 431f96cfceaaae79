#include "backend/LoginManager.h"

#include "platform/Engine.h"

namespace nolvi {

LoginManager* LoginManager::instance = nullptr;

void LoginManager::Awake() {
    if (instance && instance != this) {
        GetEngine().Destroy(&GetNode());
        return;
    }
    instance = this;
}

void LoginManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace nolvi
