#include "backend/LoginManager.h"

#include "platform/Engine.h"

namespace nolvi {

void LoginManager::Awake() {
    ClaimInstance();
}

void LoginManager::OnDestroy() {
    ReleaseInstance();
}

}  // namespace nolvi
