/*
 * Adds and empties the records of a pooled list, and clears the selection on those active rows
 * whose node carries an AvatarProductElement.
 */
#include "app/PScrollView.h"

#include <utility>

#include "home/AvatarProductElement.h"

namespace nolvi {

void PScrollView::AddItem(ScrollviewElementData item) {
    MutableData().push_back(std::move(item));
}

void PScrollView::Clear() {
    MutableData().clear();
    Reset();
}

void PScrollView::DeSelectAllAvatars() {
    for (const Ref<ScrollViewElement>& ref : _activeElements) {
        ScrollViewElement* row = ref.Get();
        if (!row) continue;
        if (auto* avatar = row->GetNode().GetComponent<AvatarProductElement>())
            avatar->DeselectAvatar();
    }
}

}  // namespace nolvi
