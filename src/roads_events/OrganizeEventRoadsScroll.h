#pragma once

// The carousel of roads offered for an organised event: one card per road with its label and
// banner, snapping to a card; the card in the middle is the current index.

#include <memory>
#include <optional>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Node.h"
#include "platform/ui/Texture.h"

namespace nolvi {

class Image;
class ListSnapper;
class RecyclingList;
class Text;

namespace OptimizedScrollViews::EventRoads {

struct RoadsParams {
    std::vector<std::shared_ptr<APIDef::RoadForEvent>> RoadsList;
    // One slot per road, empty until its banner arrived; none after Clear.
    std::optional<std::vector<TexturePtr>> Images;
};

// One card's model: the position of its road in RoadsList.
struct RoadItem {
    int index = 0;
};

// One card view: "NameTxt" and "Panel/Image" under the card.
class RoadItemHolder {
public:
    explicit RoadItemHolder(Node& card) : root(card.Weak()) {}

    NodeRef root;
    Ref<Text> nameTxt;
    Ref<Image> bannerImage;
    int itemIndex = -1;
};

class OrganizeEventRoadsScroll : public Component {
public:
    static constexpr std::size_t kLabelChars = 30;
    static constexpr double kCardsDelay = 0.2;  // after Setup
    static constexpr double kTrackDelay = 0.5;  // after Setup

    // Makes the carousel with its card template under parent, at pos and size (top anchored).
    static OrganizeEventRoadsScroll& Make(Node& parent, Vec2 pos, Vec2 size);

    std::vector<RoadItem> Data;
    RoadsParams parameters;
    Ref<RecyclingList> list;
    Ref<ListSnapper> snapper;
    int currentIndex = 0;
    bool inited = false;

    void Setup(std::vector<std::shared_ptr<APIDef::RoadForEvent>> roads);
    void Clear();
    void AddNewItems(int x);
    RoadItem CreateNewElement(int itemIndex) const { return RoadItem{itemIndex}; }
    void RemoveAllItems();

    std::shared_ptr<Component> Clone() const override { return nullptr; }
};

}  // namespace OptimizedScrollViews::EventRoads
}  // namespace nolvi
