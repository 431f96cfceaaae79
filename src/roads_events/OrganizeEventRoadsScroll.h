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
    // Every card view made, registered as it is first filled.
    std::vector<std::shared_ptr<RoadItemHolder>> holders;

    // Shows these roads: cards 0.2 s later, the middle card tracked from 0.5 s on.
    void Setup(std::vector<std::shared_ptr<APIDef::RoadForEvent>> roads);
    // Forgets the roads and their banners; banners still on their way land nowhere.
    void Clear();
    void AddNewItems(int x);
    RoadItem CreateNewElement(int itemIndex) const { return RoadItem{itemIndex}; }
    void RemoveAllItems();
    // Takes a card the list made from the template for an item.
    RoadItemHolder& CreateViewsHolder(Node& card, int itemIndex);
    // Fills a card for the item it now shows.
    void UpdateViewsHolder(RoadItemHolder& holder);
    // Puts the loaded banner of road position `road` on the card.
    void setupImage(RoadItemHolder& holder, int road);
    // The list moved: the card in the middle becomes the current index once the cards are in.
    void OnScrollPositionChanged();

    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    void Awake() override;
    void Start() override;

private:
    RecyclingList* List();
    ListSnapper* Snapper();
    void Bind(Node& card, int index);
    void FetchBanner(const std::shared_ptr<RoadItemHolder>& holder, int road);
    // The road position a card shows now; -1 when none.
    int RoadOf(const RoadItemHolder& holder) const;

    // Bumped by every Setup and Clear: a banner of another generation is dropped.
    int generation_ = 0;
    std::vector<bool> fetching_;  // per road of this Setup: its banner is on its way
};

}  // namespace OptimizedScrollViews::EventRoads
}  // namespace nolvi
