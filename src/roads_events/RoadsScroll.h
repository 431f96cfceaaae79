#pragma once

// The carousel of road cards: a horizontal recycling list that snaps to a card, one card per
// road, each with the road's banner, name, country and flag. It tells the page shown which card
// came to the middle.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/records/APIDefDecl.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/ui/Texture.h"

namespace nolvi {

class Image;
class ListSnapper;
class RawImage;
class RecyclingList;
class Text;

namespace OptimizedScrollViews::Roads {

// What the carousel shows: the roads, and per road its banner and its segments once fetched.
struct RoadsParams {
    std::vector<std::shared_ptr<APIDef::RoadInfo>> RoadsList;
    // One slot per road, empty until its banner arrived; none after Clear.
    std::optional<std::vector<TexturePtr>> Images;
    // One slot per road, empty until its segments arrived.
    std::vector<std::shared_ptr<APIDef::SegmentData>> Segments;
};

// One card's model: the position of its road in RoadsList.
struct RoadItem {
    int index = 0;
};

// One card view, its parts found by path under the card.
class RoadItemHolder {
public:
    explicit RoadItemHolder(Node& card) : root(card.Weak()) {}

    NodeRef root;
    Ref<Text> nameTxt, countryTxt;
    Ref<Image> flagImg;
    Ref<RawImage> bannerImg;
    NodeRef communityRoadBanner;
    int itemIndex = -1;  // the item the card was last filled with
    int fills = 0;       // counts the fills, so only the latest one asks again

    // Looks the missing parts up under the card; false while one of them is still missing.
    bool CollectViews(Node& card);
};

class RoadsScroll : public Component {
public:
    static constexpr double kCardsDelay = 0.2;   // after Setup
    static constexpr double kBannerRetry = 1.0;  // a card without its banner looks again

    // The card models, one per card.
    std::vector<RoadItem> Data;
    RoadsParams parameters;
    // The list view and its snapping, on this node; found when the carousel starts.
    Ref<RecyclingList> list;
    Ref<ListSnapper> snapper;
    // The item of the card last reported as the middle one.
    int currentIndex = 0;
    // Every card view made, registered as it is first filled.
    std::vector<std::shared_ptr<RoadItemHolder>> holders;

    // Shows these roads: their banners are fetched once, their segments too when asked, and the
    // cards appear 0.2 s later.
    void Setup(const std::vector<std::shared_ptr<APIDef::RoadInfo>>& roads, bool checkForSegments);
    // Forgets the roads: releases the banners, drops Images, removes all cards. Replies of an
    // earlier Setup land nowhere from now on.
    void Clear();
    void RemoveAllItems();
    void AddNewItems(int x);
    RoadItem CreateNewElement(int itemIndex) const { return RoadItem{itemIndex}; }
    // Takes a card the list made from the template for an item.
    RoadItemHolder& CreateViewsHolder(Node& card, int itemIndex);
    void UpdateViewsHolder(RoadItemHolder& holder);
    // The list moved: the card now in the middle, when new, is reported to the page shown.
    void OnScrollPositionChanged(double normPos);
    // Brings item index to the middle without reporting it (the page already shows that road);
    // when the cards are not there yet, as soon as they are.
    void ShowItem(int index);

    std::shared_ptr<Component> Clone() const override { return nullptr; }

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Bind(Node& card, int index);
    RecyclingList* List();
    ListSnapper* Snapper();
    // Starts the banner downloads of this Setup not yet begun (a download ends unrun when the
    // page is hidden; it starts again once shown). Each banner is fetched once, even when that
    // fails.
    void StartMissingBanners();
    void FetchSegments();
    void ApplyPendingItem();

    // Bumped by every Setup and Clear: a reply of another generation is dropped.
    int generation_ = 0;
    enum class Fetch : unsigned char { none, running, done };
    std::vector<Fetch> banners_;  // per road of this Setup
    std::optional<int> pendingItem_;
};

}  // namespace OptimizedScrollViews::Roads
}  // namespace nolvi
