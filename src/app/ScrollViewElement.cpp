/*
 * Reads a row's text by key and ties a row to its list position, keeping its own copy of the
 * record.
 */
#include "app/ScrollViewElement.h"

namespace nolvi {

std::string ScrollviewElementData::Text(const std::string& key) const {
    const auto it = data.find(key);
    if (it == data.end()) return {};
    // The pointer form of any_cast yields null for another type instead of throwing.
    if (const auto* text = std::any_cast<std::string>(&it->second)) return *text;
    return {};
}

void ScrollViewElement::Setup(int placement, const std::vector<ScrollviewElementData>& allData) {
    index = placement;
    lastIndex = placement;
    if (placement >= 0 && static_cast<std::size_t>(placement) < allData.size())
        elem = allData[static_cast<std::size_t>(placement)];
}

}  // namespace nolvi
