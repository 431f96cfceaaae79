#include "app/CopyUISize.h"

namespace nolvi {

void CopyUISize::Awake() {
    if (!Alive(_currentRectTransform)) _currentRectTransform = GetNode().Weak();
}

void CopyUISize::Update() {
    auto own = _currentRectTransform.lock();
    auto target = _target.lock();
    if (!own || !target || own->IsDestroyed() || target->IsDestroyed()) return;
    const Vec2 size = target->Size();
    _futurePos = {size.x + _paddingX, size.y + _paddingY};
    // The size is set as it reads at the node's current anchors, as with fixed anchors.
    const Vec2 now = own->Size();
    own->sizeDelta = own->sizeDelta + (_futurePos - now);
}

}  // namespace nolvi
