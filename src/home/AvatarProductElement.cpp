#include "home/AvatarProductElement.h"

#include <any>

#include "platform/ui/RemapRefs.h"

namespace nolvi {

void AvatarProductElement::Setup(int placement, const std::vector<ScrollviewElementData>& allData) {
    ScrollViewElement::Setup(placement, allData);
    if (placement < 0 || static_cast<std::size_t>(placement) >= allData.size()) return;
    const auto& data = allData[static_cast<std::size_t>(placement)].data;
    const auto it = data.find("selected");
    const bool* on = it == data.end() ? nullptr : std::any_cast<bool>(&it->second);
    if (auto mark = selected.lock()) mark->SetActive(on && *on);
}

void AvatarProductElement::DeselectAvatar() {
    if (auto mark = selected.lock()) mark->SetActive(false);
}

void AvatarProductElement::RemapReferences(const CloneMap& map) {
    RemapNode(selected, map);
}

}  // namespace nolvi
