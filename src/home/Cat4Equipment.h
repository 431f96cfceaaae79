#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PageTable.h"
#include "app/Wiring.h"
#include "backend/records/AccountRecords.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/Routine.h"

namespace nolvi {

class Button;
class MenuButton;
class PScrollView;
class ProductElement;
class Text;
class WebImage;

// The equipment pages (category "4"): the equipped gear 4-0, the owned items of one type 4-1
// with paging and sorts, an item's detail with its equip button 4-2, and the avatars 4-3.
class Cat4Equipment : public Component, public Wired {
public:
    using ProductPtr = std::shared_ptr<APIDef::Product>;
    using AvatarPtr = std::shared_ptr<APIDef::AvatarClass>;

    // What the pages show of one gear type.
    struct GearKind {
        int type;
        const char* title;   // of the items page
        const char* button;  // of the detail page's equip button
        const char* picture;
        const char* mark;  // of a tile
    };
    static constexpr GearKind kGearKinds[] = {
        {0, "N+1 GARAGE", "USE THIS BIKE", "bike", "BIKE"},
        {3, "HELMET RACK", "USE THIS HELMET", "helmet", "HELMET"},
        {4, "GLASSES DISPLAY", "USE THESE GLASSES", "glasses", "GLASSES"},
        {6, "KIT LOCKER", "USE THIS KIT", "kit", "KIT"},
    };
    // The kind of a type, or nullptr for a type the pages do not show.
    static const GearKind* KindOf(int type);

    static constexpr int kItemsPerPage = 12;
    static constexpr double kEquipTimeout = 10.0;
    static constexpr double kEquipStepWait = 0.5;

    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();

    // The address of a product's picture: "<snapshots_url>/<kind>_<asset_id>[_F|_M].jpg", the
    // kit's by the avatar's gender (0: "_M").
    static std::string GetProductSnapshotUrl(int gender, const APIDef::Product& product);
    // The avatar in the one outfit every avatar is shown in, at the first equipped product's
    // render base; "" without equipped products.
    static std::string GetRiderImageUrlFroEquipedProducts(int avatarAssetId,
                                                          const std::vector<ProductPtr>& products);

    // Queues the pictures of the rider's owned products for preloading; errors are ignored.
    void GetAllItemsForPreloading();

    void OpenCat();
    void HomeClose();
    void RefreshMyProducts(bool andShowCat);
    void ChangeItemPage(int type);
    void ChangeItemPageForward();
    void ChangeItemPageBackward();
    void ShowPage(int page);
    void FilterByNew();
    void FilterByUnlocks();
    void FilterByName();
    void SetDetailPage(const APIDef::Product& product);
    void EquipProduct();
    Routine EquipProductEnum(APIDef::Product product);
    void ChangeAvatarPage();
    void SelectThisAvatar(const APIDef::AvatarClass& avatar);
    void SetFocusAvatar(int position);
    void EquipSelectedAvatar();

    // --- State --------------------------------------------------------------------------------
    std::vector<ProductPtr> myProducts;
    std::vector<ProductPtr> ownedItems;
    std::vector<Ref<ProductElement>> elements;
    int currentItemPage = 0;
    int nPage = 1;
    bool newDir = false;
    bool unlocksDir = false;
    bool nameDir = false;
    int currentGearfilter = 0;
    std::optional<APIDef::Product> detailProductOpened;
    std::vector<AvatarPtr> avatars;
    std::optional<APIDef::AvatarClass> currentSelectedAvatar;

    // --- Scene references ---------------------------------------------------------------------
    // The image the preload jobs name (the preload runs on whichever image is free).
    Ref<WebImage> preloadImage;
    // Page 4-0: the four gear slots by kind (bike, helmet, glasses, kit) and the weight.
    Ref<WebImage> slotImages[4];
    Ref<Text> slotNames[4];
    Ref<Text> gearWeightTxt;
    Ref<Text> gearWeightUnitTxt;
    // Page 4-1.
    Ref<Text> itemsTitleTxt;
    Ref<Text> pageLabel;
    Ref<Button> backBtn;
    Ref<Button> forwardBtn;
    Ref<MenuButton> sortButtons[3];  // new, unlocks, name
    NodeRef tileTemplate;
    NodeRef tileParent;
    // The grid: tile i sits at the template's place moved by (i % tileColumns, i / tileColumns)
    // steps.
    int tileColumns = 3;
    Vec2 tileStep{0, 0};
    // Page 4-2; its picture and title are the "current product" the other pages empty.
    Ref<WebImage> productImage;
    Ref<Text> productNameTxt;
    Ref<Text> productDetailsTxt;
    Ref<Text> equipBtnLabel;
    // Page 4-3.
    Ref<PScrollView> avatarList;
    Ref<Button> selectAvatarBtn;

    void DeclareWiring(WiringCheck& check) const override;
    // Set while the manager itself opens a page of the category.
    bool JumpingInside() const { return jumpingInside_; }

private:
    int Gender() const;
    void SortOwned(bool byName, bool descending);
    void EmptyCurrentProduct();
    void JumpInside(const std::string& id);
    void SendNav(const std::string& command, const std::string& param);

    std::string itemsTitle_;
    std::string buttonLabel_;
    // The type whose items were asked last: a reply for an earlier one is dropped.
    int askedType_ = -1;
    std::uint64_t itemsSerial_ = 0;
    // Set while a page of the category is opened from here, so 4-0 does not refill itself.
    bool jumpingInside_ = false;
    RoutineHandle equipRoutine_;
};

}  // namespace nolvi
