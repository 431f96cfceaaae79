#pragma once

#include <vector>

#include "app/ScrollViewElement.h"
#include "platform/Node.h"

namespace nolvi {

// A row of an avatar list: its "selected" mark shows the record's "selected" flag until the
// list deselects every avatar.
class AvatarProductElement : public Cloneable<AvatarProductElement, ScrollViewElement> {
public:
    NodeRef selected;

    void Setup(int placement, const std::vector<ScrollviewElementData>& allData) override;
    void DeselectAvatar();
    void RemapReferences(const CloneMap& map) override;
};

}  // namespace nolvi
