#include "link/ScreenManager.h"

namespace nolvi {

void ScreenManager::Awake() {
    ClaimInstance();
}
void ScreenManager::OnEnable() {}
void ScreenManager::OnDisable() {}
void ScreenManager::OnDestroy() {
    ReleaseInstance();
}
void ScreenManager::CheckScreenApp() {}
void ScreenManager::OnUnauthorized() {}

}  // namespace nolvi
