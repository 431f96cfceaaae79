/*
 * Binds an avatar tile to its list entry and handles taps on it. Setup takes the record from the
 * entry, clears the mark and loads the picture, while the listener added in Awake clears the marks
 * of the list, hands the avatar to the page and then marks this tile.
 */
#include "home/AvatarProductElement.h"

#include <any>

#include "app/PScrollView.h"
#include "backend/WebImage.h"
#include "backend/records/AccountRecords.h"
#include "home/Cat4Equipment.h"
#include "platform/ui/Button.h"
#include "platform/ui/RemapRefs.h"
#include "platform/ui/Text.h"

namespace nolvi {

void AvatarProductElement::Setup(int placement, const std::vector<ScrollviewElementData>& allData) {
    ScrollViewElement::Setup(placement, allData);
    if (placement < 0 || static_cast<std::size_t>(placement) >= allData.size()) return;
    const auto it = elem.data.find("avatar");
    // The pointer form of any_cast gives null for another stored type instead of throwing, so a
    // wrong entry ends like a missing one: no avatar and an empty name.
    const auto* avatar = it == elem.data.end()
                             ? nullptr
                             : std::any_cast<std::shared_ptr<APIDef::AvatarClass>>(&it->second);
    currentAvatar = avatar ? *avatar : nullptr;
    if (Text* t = nameTxt.Get()) t->text = currentAvatar ? currentAvatar->name : "";
    DeselectAvatar();
    if (Text* t = equippedTxt.Get()) t->text = elem.Text("selected") == "true" ? kEquippedText : "";
    if (WebImage* img = image.Get()) {
        // Without a render address the tile shows no picture, not a recycled one.
        const std::string link = elem.Text("avatarLink");
        if (link.empty())
            img->Clear();
        else
            img->LoadImage(link);
    }
}

void AvatarProductElement::SelectCurrentAvatar() {
    if (Cat4Equipment* page = parent.Get(); page && currentAvatar)
        page->SelectThisAvatar(*currentAvatar);
    if (auto mark = selectedObj.lock()) mark->SetActive(true);
}

void AvatarProductElement::DeselectAvatar() {
    if (auto mark = selectedObj.lock()) mark->SetActive(false);
}

void AvatarProductElement::Awake() {
    if (Button* button = GetNode().GetComponent<Button>()) {
        // The listener holds a Ref instead of a bare this, so a tap that arrives after the tile is
        // gone does nothing.
        Ref<AvatarProductElement> self(this);
        button->onClick.Add([self] {
            AvatarProductElement* me = self.Get();
            if (!me) return;
            // One mark at a time in the list.
            if (Cat4Equipment* page = me->parent.Get())
                if (PScrollView* list = page->avatarList.Get()) list->DeSelectAllAvatars();
            // Has to follow the list-wide deselect, which would otherwise take away the mark set
            // here.
            me->SelectCurrentAvatar();
        });
    }
}

void AvatarProductElement::RemapReferences(const CloneMap& map) {
    RemapComponent(nameTxt, map);
    RemapComponent(equippedTxt, map);
    RemapComponent(image, map);
    RemapNode(selectedObj, map);
}

}  // namespace nolvi
