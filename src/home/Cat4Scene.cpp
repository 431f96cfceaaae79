/*
 * Builds the widgets of the four equipment pages and ties them to one Cat4Equipment component,
 * which the page manager is then pointed at. BuildCat4Scene adds the pages from the table, creates
 * the component and runs one builder for each page. The builders store pointers to texts, pictures
 * and buttons in the component's fields, and taps travel the other way, through OnClick, as calls
 * on the component. Page events are hooked up last: showing the gear page fills it, and leaving
 * category 4 calls HomeClose.
 */
#include <cmath>

#include "app/MenuButton.h"
#include "app/PScrollView.h"
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "backend/WebImage.h"
#include "home/AvatarProductElement.h"
#include "home/Cat4Equipment.h"
#include "home/ProductElement.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {

// The ids matter beyond this table: BuildCat4Scene looks the pages up as "4-0" to "4-3", category
// and id joined by a dash. The table is a function-local static, so the returned reference stays
// valid after the call.
const PageTable& Cat4Equipment::Table() {
    static const PageTable table = {
        {.category = "4", .id = "0", .title = "Equipment", .useBackButton = true, .menu = {4}},
        {.category = "4",
         .id = "1",
         .title = "Equipment items",
         .useBackButton = true,
         .menu = {4}},
        {.category = "4",
         .id = "2",
         .title = "Equipment detail",
         .useBackButton = true,
         .menu = {4}},
        {.category = "4", .id = "3", .title = "Avatars", .useBackButton = true, .menu = {4}},
    };
    return table;
}

namespace {

// Anchors are fractions of the parent with y growing downwards, so an offset of -130 from kBottom
// lies 130 above the lower edge.
constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kBottom{0.5f, 1};
// Page 4-0: the four gear slots, two by two.
constexpr Vec2 kSlotSize{490, 560};
// Distance of a slot's centre from the middle of the page. Two slots 490 wide at -255 and 255
// leave a gap of 20 between them, and the rows at 660 and 1240 leave the same gap for a height of
// 560.
constexpr float kSlotX = 255;
constexpr float kSlotY[2] = {660, 1240};
// Page 4-1: a grid of 3 x 4 tiles.
constexpr Vec2 kTileSize{320, 290};
// Measured centre to centre, so it must stay larger than kTileSize: 340 - 320 leaves 20 between
// columns and 300 - 290 leaves 10 between rows.
constexpr Vec2 kTileStep{340, 300};
constexpr float kGridTop = 500;
// Page 4-3: one avatar a screen width, so a snap lands on whole tiles.
constexpr float kAvatarTile = 1080;
constexpr float kAvatarListHeight = 1300;

// Gear picture backdrops stay neutral: the accent is the page's main button.
constexpr Color kPictureBack = Color::Rgb(36, 38, 46);
constexpr theme::TextStyle kMarkText{theme::kSmallSize, theme::kAccentText, true};

// Wires a tap on the node to a call on the equipment. The node must already have its Button. The
// handler holds a Ref and looks the component up on each tap, so a tap after the component is gone
// does nothing.
template <class F>
void OnClick(Node& node, Cat4Equipment& equipment, F action) {
    Ref<Cat4Equipment> self(&equipment);
    node.GetComponent<Button>()->onClick.Add([self, action] {
        if (Cat4Equipment* e = self.Get()) action(*e);
    });
}

// A picture from the web on a neutral backdrop.
WebImage& PictureAt(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    NodePtr back = ui::Card(parent, name, anchor, pos, size, kPictureBack);
    // Neither the backdrop nor the picture takes pointer hits, so a tap on them can reach the
    // button of the slot or tile they lie on.
    back->GetComponent<Image>()->raycastTarget = false;
    NodePtr picture = ui::Stretched(*back, "Image");
    picture->AddComponent<RawImage>().color = Color::Clear();  // until the picture arrives
    picture->GetComponent<RawImage>()->raycastTarget = false;
    auto& image = picture->AddComponent<WebImage>();
    return image;
}

// Pages/4-0/Slots/<Bike|Helmet|Glasses|Kit>   a gear slot: Kind, Picture, Name; opens the items
// Pages/4-0/Weight                            GearWeight, GearWeightUnit
// Pages/4-0/ChangeAvatar                      the "CHANGE AVATAR" entry
void BuildGearPage(Node& page, Cat4Equipment& equipment) {
    // The order must match Cat4Equipment::kGearKinds: the index i picks the node name, the kind,
    // and the slotImages and slotNames entries alike.
    static const char* const kSlots[4] = {"Bike", "Helmet", "Glasses", "Kit"};
    NodePtr slots = ui::Stretched(page, "Slots");
    for (int i = 0; i < 4; ++i) {
        const Cat4Equipment::GearKind& kind = Cat4Equipment::kGearKinds[i];
        // The column comes from i % 2 and the row from i / 2: slot 2, Glasses, gets {-255, 1240},
        // the left of the lower row.
        NodePtr slot =
            ui::Card(*slots, kSlots[i], kTop, {(i % 2 == 0 ? -kSlotX : kSlotX), kSlotY[i / 2]},
                     kSlotSize, theme::kSurface);
        slot->AddComponent<Button>();
        ui::TextAt(*slot, "Kind", kTop, {0, 50}, {450, 50}, theme::kSecondaryText).text = kind.mark;
        equipment.slotImages[i] = &PictureAt(*slot, "Picture", kTop, {0, 270}, {450, 380});
        Text& name = ui::TextAt(*slot, "Name", kTop, {0, 510}, {450, 70}, theme::kBodyText);
        name.wrap = false;
        name.bold = true;
        equipment.slotNames[i] = &name;
        const int type = kind.type;
        OnClick(*slot, equipment, [type](Cat4Equipment& e) { e.ChangeItemPage(type); });
    }

    NodePtr weight = ui::Card(page, "Weight", kTop, {0, 1640}, {1000, 160}, theme::kSurface);
    ui::TextAt(*weight, "Caption", {0, 0.5f}, {260, -22}, {440, 50}, theme::kSecondaryText,
               TextAlign::Left)
        .text = "GEAR WEIGHT";
    equipment.gearWeightUnitTxt =
        &ui::TextAt(*weight, "GearWeightUnit", {0, 0.5f}, {260, 30}, {440, 44},
                    {theme::kSmallSize, theme::kTextDim}, TextAlign::Left);
    equipment.gearWeightTxt = &ui::TextAt(*weight, "GearWeight", {1, 0.5f}, {-250, 0}, {420, 80},
                                          theme::kHeadingText, TextAlign::Right);

    NodePtr avatar =
        ui::MakeButton(page, "ChangeAvatar", kBottom, {0, -130}, {1000, theme::kTouchMin},
                       "CHANGE AVATAR", theme::kPrimaryButton);
    OnClick(*avatar, equipment, [](Cat4Equipment& e) { e.ChangeAvatarPage(); });
}

// Pages/4-1/Title                   the items page title
// Pages/4-1/Sorts/<New|Unlocks|Name>
// Pages/4-1/Grid/Tile               the tile template: Picture, Name, Mark, Selected
// Pages/4-1/Paging/<Back|PageLabel|Forward>
void BuildItemsPage(Node& page, Cat4Equipment& equipment) {
    equipment.itemsTitleTxt = page.Find("Title")->GetComponent<Text>();

    NodePtr sorts = ui::Stretched(page, "Sorts");
    static const char* const kSorts[3][2] = {
        {"New", "NEW"}, {"Unlocks", "UNLOCKS"}, {"Name", "NAME"}};
    // The tabs stand at x = -340, 0 and 340. Their place in sortButtons follows kSorts: 0 for New,
    // 1 for Unlocks, 2 for Name.
    for (int i = 0; i < 3; ++i) {
        MenuButton& tab =
            MenuButton::MakeTab(*sorts, kSorts[i][0], "GearSort", kTop, {-340.0f + 340.0f * i, 390},
                                {320, theme::kTouchMin}, kSorts[i][1], theme::kSecondaryButton,
                                theme::kSurface, theme::kSurfaceRaised);
        equipment.sortButtons[i] = &tab;
    }
    // These lookups use the node names in the first column of kSorts; a name changed there must be
    // changed here too.
    OnClick(*sorts->Find("New"), equipment, [](Cat4Equipment& e) { e.FilterByNew(); });
    OnClick(*sorts->Find("Unlocks"), equipment, [](Cat4Equipment& e) { e.FilterByUnlocks(); });
    OnClick(*sorts->Find("Name"), equipment, [](Cat4Equipment& e) { e.FilterByName(); });

    NodePtr grid = ui::Stretched(page, "Grid");
    equipment.tileParent = grid->Weak();
    // The template sits where the first tile of the grid belongs: x = -340 is the left of three
    // columns, and y = 500 + 290 / 2 = 645 puts its top edge at kGridTop.
    NodePtr tile = ui::Card(*grid, "Tile", kTop, {-kTileStep.x, kGridTop + kTileSize.y / 2},
                            kTileSize, theme::kSurface);
    tile->AddComponent<Button>();
    auto& element = tile->AddComponent<ProductElement>();
    element.image = &PictureAt(*tile, "Picture", kTop, {0, 105}, {300, 190});
    Text& name = ui::TextAt(*tile, "Name", kTop, {0, 225}, {300, 44}, theme::kSecondaryText);
    name.wrap = false;
    name.color = theme::kText;
    // label2 is the product name and label1 the mark below it, the reverse of their order on the
    // tile.
    element.label2 = &name;
    element.label1 = &ui::TextAt(*tile, "Mark", kTop, {0, 266}, {300, 34}, kMarkText);
    NodePtr mark = ui::Anchored(*tile, "Selected", {1, 0}, {-34, 34}, {52, 52});
    mark->AddComponent<Image>().sprite = "check";
    mark->GetComponent<Image>()->color = theme::kAccentText;
    mark->GetComponent<Image>()->raycastTarget = false;
    element.selected = mark->Weak();
    tile->SetActive(false);
    equipment.tileTemplate = tile->Weak();
    equipment.tileColumns = 3;
    equipment.tileStep = kTileStep;

    NodePtr paging = ui::Stretched(page, "Paging");
    NodePtr back =
        ui::MakeIconButton(*paging, "Back", kBottom, {-320, -130}, {200, theme::kTouchMin},
                           "chevron_left", theme::kSecondaryButton);
    equipment.backBtn = back->GetComponent<Button>();
    OnClick(*back, equipment, [](Cat4Equipment& e) { e.ChangeItemPageBackward(); });
    equipment.pageLabel =
        &ui::TextAt(*paging, "PageLabel", kBottom, {0, -130}, {300, 80}, theme::kBodyText);
    NodePtr forward =
        ui::MakeIconButton(*paging, "Forward", kBottom, {320, -130}, {200, theme::kTouchMin},
                           "chevron_right", theme::kSecondaryButton);
    equipment.forwardBtn = forward->GetComponent<Button>();
    OnClick(*forward, equipment, [](Cat4Equipment& e) { e.ChangeItemPageForward(); });
}

// Pages/4-2/Title                   the product's name
// Pages/4-2/Picture, Details, EquipBtn
void BuildDetailPage(Node& page, Cat4Equipment& equipment) {
    equipment.productNameTxt = page.Find("Title")->GetComponent<Text>();
    equipment.productImage = &PictureAt(page, "Picture", kTop, {0, 730}, {900, 700});
    Text& details = ui::TextAt(page, "Details", kTop, {0, 1220}, {1000, 220}, theme::kBodyText);
    details.color = theme::kTextDim;
    equipment.productDetailsTxt = &details;
    NodePtr equip = ui::MakeButton(page, "EquipBtn", kBottom, {0, -130}, {1000, theme::kTouchMin},
                                   "", theme::kPrimaryButton);
    equipment.equipBtnLabel = equip->Find("Label")->GetComponent<Text>();
    OnClick(*equip, equipment, [](Cat4Equipment& e) { e.EquipProduct(); });
}

// Pages/4-3/Avatars                 the pooled horizontal list, snapping on whole tiles
// Pages/4-3/AvatarTile              its template: Card/Render, Card/Name, Card/Equipped,
//                                   Card/Selected
// Pages/4-3/SelectBtn
void BuildAvatarPage(Node& page, Cat4Equipment& equipment) {
    // Positions are centres, so half the height is added to put the list's top edge 340 below the
    // top of the page: 340 + 650 = 990.
    NodePtr view = ui::Anchored(page, "Avatars", kTop, {0, 340 + kAvatarListHeight / 2},
                                {1080, kAvatarListHeight});
    view->AddComponent<RectMask>();
    // An Image in a clear colour draws nothing but keeps its raycast setting, unlike the pictures,
    // so the whole view can take the drag.
    view->AddComponent<Image>().color = Color::Clear();
    auto& scroll = view->AddComponent<ScrollRect>();
    scroll.vertical = false;
    scroll.horizontal = true;
    NodePtr content = view->AddChild("Content");
    content->SetTopLeftRect({0, 0, kAvatarTile, kAvatarListHeight});
    content->AddComponent<HorizontalLayoutGroup>().childControlHeight = true;
    scroll.content = content->Weak();

    NodePtr tmpl = ui::Anchored(page, "AvatarTile", kTop, {0, 0}, {kAvatarTile, kAvatarListHeight});
    tmpl->AddComponent<Image>().color = Color::Clear();
    tmpl->AddComponent<Button>();
    auto& tile = tmpl->AddComponent<AvatarProductElement>();
    tile.parent = &equipment;
    NodePtr card = ui::Card(*tmpl, "Card", {0.5f, 0.5f}, {0, 0}, {760, kAvatarListHeight - 40},
                            theme::kSurface);
    card->GetComponent<Image>()->raycastTarget = false;
    tile.image = &PictureAt(*card, "Render", kTop, {0, 520}, {700, 960});
    Text& name = ui::TextAt(*card, "Name", kTop, {0, 1070}, {700, 70}, theme::kHeadingText);
    name.wrap = false;
    tile.nameTxt = &name;
    tile.equippedTxt = &ui::TextAt(*card, "Equipped", kTop, {0, 1150}, {700, 50},
                                   {theme::kCaptionSize, theme::kAccentText, true});
    NodePtr mark = ui::Anchored(*card, "Selected", {1, 0}, {-70, 70}, {90, 90});
    mark->AddComponent<Image>().sprite = "check";
    mark->GetComponent<Image>()->color = theme::kAccentText;
    mark->GetComponent<Image>()->raycastTarget = false;
    tile.selectedObj = mark->Weak();
    tmpl->SetActive(false);

    auto& list = view->AddComponent<PScrollView>();
    list.ElementSize = kAvatarTile;
    list.Template = &tile;
    equipment.avatarList = &list;

    // A released drag settles on the nearest avatar, which becomes the page's focus.
    Ref<Cat4Equipment> self(&equipment);
    Ref<ScrollRect> scrollRef(&scroll);
    scroll.onEndDrag.Add([self, scrollRef](const PointerEvent&) {
        Cat4Equipment* e = self.Get();
        ScrollRect* s = scrollRef.Get();
        // With fewer than two avatars there is nothing to snap to, and the divisions by last below
        // need it to be at least 1.
        if (!e || !s || e->avatars.size() < 2) return;
        const float last = static_cast<float>(e->avatars.size() - 1);
        // The normalized position runs from 0 at the first avatar to 1 at the last. With five
        // avatars last is 4: a release at 0.6 gives 2.4, which rounds to index 2, and the list is
        // set to 2 / 4 = 0.5.
        const int index = static_cast<int>(std::lround(s->HorizontalNormalizedPosition() * last));
        s->SetHorizontalNormalizedPosition(static_cast<float>(index) / last);
        e->SetFocusAvatar(index);
    });

    NodePtr select = ui::MakeButton(page, "SelectBtn", kBottom, {0, -130}, {1000, theme::kTouchMin},
                                    "USE THIS AVATAR", theme::kPrimaryButton);
    equipment.selectAvatarBtn = select->GetComponent<Button>();
    OnClick(*select, equipment, [](Cat4Equipment& e) { e.EquipSelectedAvatar(); });
}

}  // namespace

// The pages have to exist before the builders run, as each builder takes the node of a page found
// by its key. The component has to exist by then too, because the click handlers refer to it.
void BuildCat4Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat4Equipment::Table());
    auto& equipment = scene.categories.AddChild("Cat4Equipment")->AddComponent<Cat4Equipment>();
    scene.pageManager.cat4Equipment = &equipment;

    MAPage* gear = CategoryScene::Find(pages, "4-0");
    BuildGearPage(gear->GetNode(), equipment);
    BuildItemsPage(CategoryScene::Find(pages, "4-1")->GetNode(), equipment);
    BuildDetailPage(CategoryScene::Find(pages, "4-2")->GetNode(), equipment);
    BuildAvatarPage(CategoryScene::Find(pages, "4-3")->GetNode(), equipment);

    // The gear page fills itself when the rider comes to it, not when the pages of the
    // category bring it back after an equip or an avatar change. Leaving the category asks
    // the Screen App to reload the rider's gear.
    Ref<Cat4Equipment> self(&equipment);
    gear->OnPageEnableEvent.Add([self] {
        if (Cat4Equipment* e = self.Get(); e && !e->JumpingInside()) e->OpenCat();
    });
    // Hooked to all the pages, as the rider can leave the category from any of them.
    for (MAPage* page : pages)
        page->OnPageDisableEvent.Add([self] {
            Cat4Equipment* e = self.Get();
            if (!e) return;
            // Put off with a delay of 0 so that the page stack is read after the switch, not in
            // the middle of it. Going from 4-1 to 4-2 finds category 4 and does nothing; going
            // from 4-1 to 2-0 calls HomeClose. With no current page nothing happens either.
            e->Invoke("HomeClose", 0, [self] {
                Cat4Equipment* me = self.Get();
                PageManager* pm = PageManager::instance;
                MAPage* now = pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage()
                                                            : nullptr;
                if (me && now && now->category != "4") me->HomeClose();
            });
        });
}

}  // namespace nolvi
