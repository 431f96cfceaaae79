/*
 * Copies another scroll view's normalized position in LateUpdate, doing nothing if either view is
 * missing.
 */
#include "app/MirrorRect.h"

#include "platform/Node.h"

namespace nolvi {

void MirrorRect::LateUpdate() {
    ScrollRect* other = Other.Get();
    ScrollRect* own = GetNode().GetComponent<ScrollRect>();
    if (other && own && own != other) own->SetNormalizedPosition(other->NormalizedPosition());
}

}  // namespace nolvi
