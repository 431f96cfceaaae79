#pragma once

#include "app/PooledScrollRect.h"
#include "app/ScrollViewElement.h"

namespace nolvi {

// A pooled list of property-bag records, one ScrollViewElement row each. A page fills it with
// Clear, AddItem per record, then ScrollToElement(0, rows wanted).
class PScrollView : public PooledScrollRect<ScrollviewElementData, ScrollViewElement> {
public:
    // Appends a record; nothing is drawn until the next ScrollToElement or scroll movement.
    void AddItem(ScrollviewElementData item);
    // Empties the data and goes back to "not initialised".
    void Clear();
    // Hides the "selected" mark of every avatar row; other rows are left as they are.
    void DeSelectAllAvatars();
};

}  // namespace nolvi
