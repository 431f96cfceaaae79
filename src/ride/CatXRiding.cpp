#include "ride/CatXRiding.h"

namespace nolvi {

bool CatXRiding::IsCurrentlyRiding() const {
    auto area = ridingArea.lock();
    return area && !area->IsDestroyed() && area->ActiveSelf();
}

void CatXRiding::DisableRidingMode() {}

}  // namespace nolvi
