#pragma once

#include <any>
#include <map>
#include <string>
#include <vector>

#include "app/PooledScrollRect.h"

namespace nolvi {

// One row's data of a pooled list: values by key, as the list's filler chose them.
struct ScrollviewElementData {
    std::map<std::string, std::any> data;
    // The text under key, or "" when the key is missing or holds no text.
    std::string Text(const std::string& key) const;
};

// The base of the rows of a PScrollView: each row is bound to the record at its position
// through Setup.
class ScrollViewElement : public PooledScrollRectElement<ScrollviewElementData> {
public:
    // The data the row shows, and its position in the list.
    ScrollviewElementData elem;
    int index = 0;

    // Binds the row to item placement of allData (index and lastIndex); a placement outside
    // the data keeps the row's earlier data.
    void Setup(int placement, const std::vector<ScrollviewElementData>& allData) override;
};

}  // namespace nolvi
