#pragma once

#include <memory>
#include <vector>

#include "app/ScrollViewElement.h"
#include "backend/records/APIDefDecl.h"
#include "platform/Node.h"

namespace nolvi {

class Cat4Equipment;
class Text;
class WebImage;

// A tile of the avatar list: the avatar's render and name, "Currently Equipped" on the rider's
// own avatar, and the mark of the avatar the rider tapped.
class AvatarProductElement : public Cloneable<AvatarProductElement, ScrollViewElement> {
public:
    static constexpr const char* kEquippedText = "Currently Equipped";

    std::shared_ptr<APIDef::AvatarClass> currentAvatar;
    Ref<Text> nameTxt;
    Ref<Text> equippedTxt;
    Ref<WebImage> image;
    NodeRef selectedObj;
    Ref<Cat4Equipment> parent;

    // Binds the tile to its avatar record: "avatar", "avatarLink" and "selected" ("true" on
    // the avatar the rider wears).
    void Setup(int placement, const std::vector<ScrollviewElementData>& allData) override;
    // The tap: the avatar becomes the page's choice and the tile shows its mark.
    void SelectCurrentAvatar();
    void DeselectAvatar();
    void RemapReferences(const CloneMap& map) override;

protected:
    // A tap on the tile's button; copies of a template get their listener here, as a copy
    // carries none.
    void Awake() override;
};

}  // namespace nolvi
