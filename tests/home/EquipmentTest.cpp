// The equipment pages: the equipped gear, the owned items with their paging and sorts, an
// item's detail and its equip, and the avatar change, over the scripted web API and the
// paired Screen App.

#include <gtest/gtest.h>

#include "EquipmentFixture.h"
#include "app/MenuButton.h"
#include "app/PScrollView.h"
#include "app/SidePanel.h"
#include "platform/ui/Theme.h"

namespace nolvi::testing {
namespace {

// Helmet i+1 gets id 200+i, asset 8+i and day 1+i of May, so the last one is the newest and is
// shown first. Keep n at 31 or less, or the dates run past the end of the month.
json Helmets(int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i) {
        char created[32];
        std::snprintf(created, sizeof created, "2023-05-%02d 12:00:00", 1 + i);
        list.push_back(GearProduct(200 + i, "Helmet " + std::to_string(i + 1), 3, 8 + i, created));
    }
    return list;
}

TEST_F(EquipmentTest, TheGearPageShowsTheEquippedSlotsAndTheWeight) {
    // One product for each of the four slots, plus a bottle of type 5 that has no slot. The page
    // shows four, yet all five must be kept in `myProducts` and in the user record.
    equipped = {GearProduct(101, "Alloy Climber", 0, 20), GearProduct(102, "Aero Lid", 3, 4),
                GearProduct(103, "Clear Shades", 4, 5), GearProduct(104, "Night Kit", 6, 7),
                GearProduct(105, "Bottle", 5, 9)};
    // Set before the page opens. 7.64 is shown with one decimal, as "7.6 kg".
    LoginManager::instance->loggedInUserInfo->gearWeight = 7.64f;
    OpenGear();
    EXPECT_EQ(Navs(), (std::vector<std::string>{"equipment|"}));
    EXPECT_EQ(GearReloads(), 1);
    const char* names[] = {"ALLOY CLIMBER", "AERO LID", "CLEAR SHADES", "NIGHT KIT"};
    const char* slots[] = {"Bike", "Helmet", "Glasses", "Kit"};
    // The list follows the order of `slotImages`: bike, helmet, glasses, kit. Only the kit's
    // address carries the gender, "_F" for the avatar SetUp put on.
    const std::string pictures[] = {
        std::string(kSnapshots) + "/bike_20.jpg", std::string(kSnapshots) + "/helmet_4.jpg",
        std::string(kSnapshots) + "/glasses_5.jpg", std::string(kSnapshots) + "/kit_7_F.jpg"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h.TextOf(std::string(kGearPage) + "/Slots/" + slots[i] + "/Name"), names[i]);
        EXPECT_EQ(ImageUrl(equipment().slotImages[i]), pictures[i]);
    }
    EXPECT_EQ(h.TextOf(std::string(kGearPage) + "/Weight/GearWeight"), "7.6 kg");
    EXPECT_EQ(h.TextOf(std::string(kGearPage) + "/Weight/GearWeightUnit"), "kg");
    ASSERT_EQ(equipment().myProducts.size(), 5u);
    const auto& kept = LoginManager::instance->loggedInUserInfo->products;
    ASSERT_EQ(kept.size(), 5u);
    // Index 3 is the fourth record of the reply, so the user record keeps the server's order.
    EXPECT_EQ(kept[3]->name, "Night Kit");

    // A slot opens the items of its gear.
    Press(std::string(kGearPage) + "/Slots/Helmet");
    EXPECT_EQ(CurrentPage(), "4-1");
    EXPECT_EQ(h.TextOf(std::string(kItemsPage) + "/Title"), "HELMET RACK");
    // The parameter joins the gear type and the page title, here 3 and "HELMET RACK".
    EXPECT_EQ(Navs().back(), "equipment_selection|3_HELMET RACK");

    // Leaving the category asks the Screen App to reload the gear; moving inside it does not.
    const int before = GearReloads();
    PageManager::instance->JumpToPage("4", "3");
    h.Advance(0.5);
    EXPECT_EQ(GearReloads(), before);
    PageManager::instance->JumpToPage("2", "0");
    h.Advance(0.5);
    EXPECT_EQ(GearReloads(), before + 1);
}

// Covers two kinds of failed load: a refresh while the page is open keeps what it had, and a fresh
// visit starts from blank names that stay blank.
TEST_F(EquipmentTest, AFailedGearLoadKeepsWhatThePageShowed) {
    equipped = {GearProduct(102, "Aero Lid", 3, 4)};
    OpenGear();
    // Replaces the route from SetUp. The transport succeeds with HTTP 200 and the failure is only
    // in the envelope, as status 500.
    h.platform().http().Route("GET", "user/equipped-products",
                              TestHttp::Reply{200, Envelope(500, "null", R"("Server error")")});
    equipment().RefreshMyProducts(true);
    h.Advance(0.5);
    EXPECT_EQ(equipment().myProducts.size(), 1u);
    // Index 1 is the helmet slot, the only one this test filled.
    EXPECT_EQ(ImageUrl(equipment().slotImages[1]), std::string(kSnapshots) + "/helmet_4.jpg");
    // Coming back to the page starts from empty names; the failed reload fills none.
    PageManager::instance->JumpToPage("2", "0");
    h.Advance(0.5);
    OpenGear();
    for (const char* slot : {"Bike", "Helmet", "Glasses", "Kit"})
        EXPECT_EQ(h.TextOf(std::string(kGearPage) + "/Slots/" + slot + "/Name"), "") << slot;
    EXPECT_EQ(h.TextOf(std::string(kGearPage) + "/Weight/GearWeight"), "0.0 kg");
}

// Checks the page counts at their edges: 25 items make 12, 12 and 1, exactly 12 must not add an
// empty second page, and 13 spill over by one. An empty list still shows its first page, labelled
// "1/0", which is why its case holds one page of zero tiles.
TEST_F(EquipmentTest, ItemsComeTwelveAPage) {
    struct Case {
        int helmets;
        std::string firstLabel;
        std::vector<std::size_t> pages;
    } cases[] = {
        {25, "1/3", {12, 12, 1}},
        {12, "1/1", {12}},
        {13, "1/2", {12, 1}},
        {0, "1/0", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helmets);
        owned = Helmets(c.helmets);
        // A bike among the helmets shows that other types are left out before the paging. Counted
        // in, it would turn 12 helmets into 13 items on two pages.
        owned.push_back(GearProduct(300, "Alloy Climber", 0, 20));
        OpenItems(3);
        EXPECT_EQ(PageLabel(), c.firstLabel);
        const std::string back = std::string(kItemsPage) + "/Paging/Back";
        const std::string forward = std::string(kItemsPage) + "/Paging/Forward";
        for (std::size_t p = 0; p < c.pages.size(); ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(Tiles().size(), c.pages[p]);
            // The page number starts at 1 even without items, while the total is then 0.
            EXPECT_EQ(PageLabel(),
                      std::to_string(p + 1) + "/" + std::to_string(c.helmets ? c.pages.size() : 0));
            EXPECT_EQ(Interactable(back), p != 0);
            // Forward is on only while a further page exists; with 25 helmets that means pages 1
            // and 2 of 3.
            EXPECT_EQ(Interactable(forward), p + 1 < c.pages.size() && c.helmets > 0);
            if (p + 1 < c.pages.size()) Press(forward);
        }
        // The buttons keep the page in range.
        equipment().ChangeItemPageForward();
        h.StepFrames(1);
        EXPECT_EQ(Tiles().size(), c.pages.back());
        // The limit of three presses ends the loop even if the page never moves. The longest case,
        // 25 helmets, needs two.
        for (int i = 0; i < 3 && equipment().currentItemPage > 0; ++i) Press(back);
        equipment().ChangeItemPageBackward();
        h.StepFrames(1);
        EXPECT_EQ(equipment().currentItemPage, 0);
        EXPECT_EQ(Tiles().size(), c.pages.front());
        EXPECT_FALSE(Waiting());
    }
}

// The reply lists the January kit first and the June kit last, so the expected order can only come
// from the dates. The helmet between them must not get a tile.
TEST_F(EquipmentTest, ItemsOfATypeShowNewestFirstWithTheirPictures) {
    owned = {GearProduct(1, "Old Kit", 6, 7, "2023-01-01 00:00:00"),
             GearProduct(2, "Aero Lid", 3, 4),
             GearProduct(3, "New Kit", 6, 11, "2023-06-01 00:00:00")};
    OpenItems(6);
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"NEW KIT", "OLD KIT"}));
    // Tile 1 is the older kit, asset 7, so the picture has to move with its product when the list
    // is sorted.
    EXPECT_EQ(Tiles()[1]->Find("Picture/Image")->GetComponent<WebImage>()->prevUrl,
              std::string(kSnapshots) + "/kit_7_F.jpg");
    EXPECT_EQ(h.TextOf(std::string(kItemsPage) + "/Title"), "KIT LOCKER");
    EXPECT_TRUE(h.Logged("Old Kit"));
    EXPECT_TRUE(h.Logged("New Kit"));
    EXPECT_FALSE(h.Logged("Aero Lid")) << "only the products of the type are kept";
}

// With equal dates, newest first comes out as the reply turned around (B, A) and oldest first as
// the reply itself (A, B). Loading applies New once, so the first press on New already gives
// oldest first.
TEST_F(EquipmentTest, EqualDatesKeepTheReplyOrderAndNewTurnsItAround) {
    owned = {GearProduct(1, "Bike A", 0, 21, "2023-06-01 08:00:00"),
             GearProduct(2, "Bike B", 0, 22, "2023-06-01 08:00:00")};
    OpenItems(0);
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"BIKE B", "BIKE A"}));
    const std::string sorts = std::string(kItemsPage) + "/Sorts/";
    Press(sorts + "New");
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"BIKE A", "BIKE B"}));
    Press(sorts + "New");
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"BIKE B", "BIKE A"}));
    // Unlocks has its own flag: its first press is newest first.
    Press(sorts + "Unlocks");
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"BIKE B", "BIKE A"}));
    Press(sorts + "Unlocks");
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"BIKE A", "BIKE B"}));
    // The value is the position of the sort button: 0 for New, 1 for Unlocks, 2 for Name.
    EXPECT_EQ(equipment().currentGearfilter, 1);
}

// The dates put Beta newest, then Gamma, then Alpha, an order that differs from the alphabet both
// ways, so every result tells which sort ran.
TEST_F(EquipmentTest, TheNameFlagOutlastsAnUnlocksPressAndTheLastSortIsHighlightedNextTime) {
    owned = {GearProduct(1, "Beta", 3, 1, "2023-01-03 00:00:00"),
             GearProduct(2, "Alpha", 3, 2, "2023-01-01 00:00:00"),
             GearProduct(3, "Gamma", 3, 3, "2023-01-02 00:00:00")};
    OpenItems(3);
    const std::string sorts = std::string(kItemsPage) + "/Sorts/";
    Press(sorts + "Name");
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
    Press(sorts + "Unlocks");
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"BETA", "GAMMA", "ALPHA"}));
    Press(sorts + "Name");
    // The second press on Name sorts from Z to A although Unlocks was pressed in between: each
    // sort keeps its own direction.
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"GAMMA", "BETA", "ALPHA"}));
    EXPECT_EQ(equipment().currentGearfilter, 2);

    // A new load resets the flags and applies New once; the button of the last sort used is
    // the highlighted one.
    PageManager::instance->JumpToPage("4", "0");
    h.Advance(0.5);
    // Clears the highlight by hand, so the one checked after the load must have been set by that
    // load.
    MenuButton::SelectedOf("GearSort")->Deselect();
    OpenItems(3);
    // Highlight and order differ here on purpose: button 2, Name, is highlighted, while the list
    // is sorted by New, filter 0.
    EXPECT_TRUE(equipment().sortButtons[2].Get()->IsSelected());
    EXPECT_EQ(equipment().currentGearfilter, 0);
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"BETA", "GAMMA", "ALPHA"}));
    Press(sorts + "Name");
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
}

// Equal names keep the order they had before the sort, either way round.
TEST_F(EquipmentTest, EqualNamesKeepTheirOrderUnderTheNameSort) {
    // The load puts the newest first, ids 1, 3, 2, and the name sort starts from that order, not
    // from the reply's.
    owned = {GearProduct(1, "Twin", 3, 1, "2023-01-03 00:00:00"),
             GearProduct(2, "Twin", 3, 2, "2023-01-01 00:00:00"),
             GearProduct(3, "Solo", 3, 3, "2023-01-02 00:00:00")};
    OpenItems(3);
    // Two products share a name, so the ids are compared; the names could not show which twin
    // comes first.
    const auto ids = [&] {
        std::vector<int> out;
        for (Node* tile : Tiles()) out.push_back(tile->GetComponent<ProductElement>()->product->id);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 2}));
    Press(std::string(kItemsPage) + "/Sorts/Name");
    EXPECT_EQ(ids(), (std::vector<int>{3, 1, 2}));
    Press(std::string(kItemsPage) + "/Sorts/Name");
    // The twins stay 1, 2 and Solo moves to the end. Simply reversing 3, 1, 2 would give 2, 1, 3,
    // so the descending sort has to be stable in its own right.
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
}

// Both replies carry the same two products, so nothing in the data tells them apart. Only the type
// that was asked for shows that the helmet reply came too late.
TEST_F(EquipmentTest, AnItemsReplyForATypeNoLongerAskedIsDropped) {
    owned = {GearProduct(1, "Aero Lid", 3, 4), GearProduct(2, "Alloy Climber", 0, 20)};
    ownedDelay = 1.0;
    equipment().ChangeItemPage(3);
    h.Advance(0.2);
    // The delay is read per request, so the bike request is answered at once while the helmet
    // reply is still under way. That one comes due within the second OpenItems waits; the later
    // 1.5 seconds leave room to spare.
    ownedDelay = 0;
    OpenItems(0);
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"ALLOY CLIMBER"}));
    h.Advance(1.5);
    EXPECT_EQ(TileNames(), (std::vector<std::string>{"ALLOY CLIMBER"}));
    EXPECT_EQ(h.TextOf(std::string(kItemsPage) + "/Title"), "N+1 GARAGE");
    EXPECT_TRUE(h.Logged("dropped"));
    // A dropped reply must not leave the overlay up.
    EXPECT_FALSE(Waiting());
}

TEST_F(EquipmentTest, AFailedItemsLoadShowsNoTilesAndEndsTheWait) {
    owned = Helmets(3);
    OpenItems(3);
    // Three tiles must be there first, or the empty page below would prove nothing.
    ASSERT_EQ(Tiles().size(), 3u);
    h.platform().http().Route("GET", "user/owned-products",
                              TestHttp::Reply{200, Envelope(500, "null", R"("Server error")")});
    // Called without the helper, whose second of waiting would be over before the overlay could be
    // seen.
    equipment().ChangeItemPage(3);
    EXPECT_TRUE(Waiting());
    h.Advance(0.5);
    EXPECT_TRUE(Tiles().empty());
    EXPECT_FALSE(Waiting());
}

// Checks each gear type through the items page, its tile and the detail page. The navigation
// parameter is asset, type and title, so the helmet case gives "5_3_HELMET RACK".
TEST_F(EquipmentTest, ATileOpensItsDetailWithTheButtonOfItsGear) {
    struct Case {
        int type;
        const char* title;
        const char* button;
        const char* picture;
    } cases[] = {
        {0, "N+1 GARAGE", "USE THIS BIKE", "/bike_5.jpg"},
        {3, "HELMET RACK", "USE THIS HELMET", "/helmet_5.jpg"},
        {4, "GLASSES DISPLAY", "USE THESE GLASSES", "/glasses_5.jpg"},
        {6, "KIT LOCKER", "USE THIS KIT", "/kit_5_F.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The id is 40 plus the type, so a detail page still holding the product of the previous
        // case would show the wrong id.
        owned = {GearProduct(40 + c.type, "Item " + std::to_string(c.type), c.type, 5)};
        OpenItems(c.type);
        ASSERT_EQ(Tiles().size(), 1u);
        Press(Tiles()[0]);
        EXPECT_EQ(CurrentPage(), "4-2");
        EXPECT_EQ(Navs().back(), "equipment_details|5_" + std::to_string(c.type) + "_" + c.title);
        EXPECT_EQ(h.TextOf(std::string(kDetailPage) + "/Title"), "ITEM " + std::to_string(c.type));
        EXPECT_EQ(h.TextOf(std::string(kDetailPage) + "/Details"),
                  "Item " + std::to_string(c.type) + ", light and fast.");
        EXPECT_EQ(h.TextOf(std::string(kDetailPage) + "/EquipBtn/Label"), c.button);
        EXPECT_EQ(ImageUrl(equipment().productImage), std::string(kSnapshots) + c.picture);
        ASSERT_TRUE(equipment().detailProductOpened);
        EXPECT_EQ(equipment().detailProductOpened->id, 40 + c.type);
    }
    // Another type keeps the label and the title before it.
    APIDef::Product bottle;
    // Type 5 has no button text or items title of its own. The kit case must stay last in the
    // table, because its label and title are what remains here.
    bottle.type = 5;
    bottle.name = "Bottle";
    equipment().SetDetailPage(bottle);
    h.Advance(0.5);
    EXPECT_EQ(h.TextOf(std::string(kDetailPage) + "/EquipBtn/Label"), "USE THIS KIT");
    // The asset was not set and reads 0, and the title is still that of the kit page.
    EXPECT_EQ(Navs().back(), "equipment_details|0_5_KIT LOCKER");
}

// The product shown last is not what the next items or avatar page shows while it loads.
TEST_F(EquipmentTest, AnotherPageEmptiesTheProductShownLast) {
    owned = {GearProduct(205, "Race Lid", 3, 9)};
    const std::string title = std::string(kDetailPage) + "/Title";
    RawImage* picture =
        h.Find(std::string(kDetailPage) + "/Picture/Image")->GetComponent<RawImage>();
    // Round 0 leaves the detail page for the items, round 1 for the avatars.
    for (int to : {0, 1}) {
        SCOPED_TRACE(to);
        OpenItems(3);
        Press(Tiles()[0]);
        ASSERT_EQ(h.TextOf(title), "RACE LID");
        // A texture is put in by hand so there is something to clear, whether or not a picture was
        // loaded.
        picture->texture = std::make_shared<Texture>();
        if (to == 0)
            equipment().ChangeItemPage(0);
        else
            equipment().ChangeAvatarPage();
        // No time has passed since the call, so the page has to be emptied at once and not when
        // the reply comes.
        EXPECT_EQ(h.TextOf(title), "");
        EXPECT_EQ(picture->texture, nullptr);
        h.Advance(1.0);
    }
}

// One tile of the app carries the mark; the items page destroys its tiles on every page, and
// the mark's holder goes with them without dangling.
TEST_F(EquipmentTest, OneTileIsMarkedAndADestroyedOneIsForgotten) {
    // Thirteen helmets make a second page with one tile, which is what turning the page needs.
    owned = Helmets(13);
    OpenItems(3);
    // The helpers look the tile up on every call. Turning the page destroys the tiles, so a
    // pointer kept from before would dangle.
    auto tile = [&](int i) {
        return Tiles()[static_cast<std::size_t>(i)]->GetComponent<ProductElement>();
    };
    auto mark = [&](int i) {
        return Tiles()[static_cast<std::size_t>(i)]->Find("Mark")->GetComponent<Text>()->text;
    };
    auto shown = [&](int i) {
        return Tiles()[static_cast<std::size_t>(i)]->Find("Selected")->ActiveSelf();
    };
    EXPECT_FALSE(shown(0));
    tile(0)->Select();
    EXPECT_EQ(mark(0), "CURRENT HELMET");
    EXPECT_TRUE(shown(0));
    tile(1)->Select();
    EXPECT_EQ(mark(0), "");
    EXPECT_FALSE(shown(0));
    EXPECT_EQ(mark(1), "CURRENT HELMET");
    tile(1)->Select();
    EXPECT_EQ(mark(1), "CURRENT HELMET") << "selecting the marked tile keeps its mark";
    Press(std::string(kItemsPage) + "/Paging/Forward");
    // The shared reference must read as null once its tile is gone; the next Select could
    // otherwise try to unmark a destroyed tile.
    EXPECT_EQ(ProductElement::selectedProduct.Get(), nullptr);
    tile(0)->Select();
    EXPECT_EQ(mark(0), "CURRENT HELMET");
    EXPECT_EQ(ProductElement::selectedProduct.Get(), tile(0));
    // A product of another type has no mark of its own.
    tile(0)->product->type = 5;
    // The type was changed to 5, for which there is no mark text, so selecting the tile again has
    // to clear the old "CURRENT HELMET".
    tile(0)->Select();
    EXPECT_EQ(mark(0), "");
}

// A tile in a pooled list is reused for other records, so its mark has to live in the record. This
// follows one tile through records with, without and outside the data.
TEST_F(EquipmentTest, APooledTileTakesItsDataAndKeepsItsMarkThere) {
    auto bike = std::make_shared<APIDef::Product>();
    bike->type = 0;
    bike->name = "Alloy";
    std::vector<ScrollviewElementData> data(2);
    data[1].data = {{"product", bike},
                    {"name", std::string("Alloy")},
                    {"image", std::string(kSnapshots) + "/bike_1.jpg"},
                    {"selected", std::string("true")}};
    owned = Helmets(2);
    OpenItems(3);
    ProductElement& tile = *Tiles()[0]->GetComponent<ProductElement>();
    ProductElement& other = *Tiles()[1]->GetComponent<ProductElement>();
    // The first argument is the place in the data: record 1 is the bike, marked as selected.
    tile.Setup(1, data);
    EXPECT_EQ(tile.product, bike);
    EXPECT_EQ(tile.label2.Get()->text, "ALLOY");
    EXPECT_EQ(tile.label1.Get()->text, "CURRENT BIKE");
    EXPECT_EQ(tile.image.Get()->prevUrl, std::string(kSnapshots) + "/bike_1.jpg");
    // Taking the mark from a tile also writes "false" to that tile's record, so the mark does not
    // come back when the record is shown again.
    other.Select();
    EXPECT_EQ(tile.elem.Text("selected"), "false");
    tile.Select();
    EXPECT_EQ(tile.elem.Text("selected"), "true");
    EXPECT_EQ(other.elem.Text("selected"), "") << "a tile outside a list has no data to mark";
    // The record alone decides on Setup: with "false" in it the tile loses the mark, although it
    // was the selected one a moment ago.
    data[1].data["selected"] = std::string("false");
    tile.Setup(1, data);
    EXPECT_EQ(tile.label1.Get()->text, "");
    // Place 5 lies beyond the two records, so nothing of the tile may change.
    tile.Setup(5, data);
    EXPECT_EQ(tile.product, bike) << "a place outside the data keeps the tile as it was";
    data[0].data = {{"name", std::string("First")}};
    // Record 0 names no product, so the bike of the previous record has to go; if it stayed, a tap
    // could open the wrong item.
    tile.Setup(0, data);
    EXPECT_EQ(tile.label2.Get()->text, "FIRST");
    EXPECT_EQ(tile.product, nullptr) << "a record without a product";
}

// Every part of the pages sits on the screen, inside the card it belongs to, and one-line names
// stay on one line.
TEST_F(EquipmentTest, ThePagesPartsSitInsideTheirCardsOnTheScreen) {
    // Twelve helmets fill one page, so every place in the grid is measured.
    owned = Helmets(12);
    equipped = {GearProduct(101, "Alloy Climber", 0, 20)};
    avatars = {GearAvatar(1, 1, "Climber")};
    // Half a unit of tolerance on each side absorbs rounding in the layout.
    const auto inside = [](const Rect& inner, const Rect& outer) {
        return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
               inner.x + inner.w <= outer.x + outer.w + 0.5f &&
               inner.y + inner.h <= outer.y + outer.h + 0.5f;
    };
    const Rect screen{0, 0, 1080, 1920};
    // An empty list of parts checks only that the card is on the screen. The assertions leave just
    // this lambda, so the test goes on to the next card.
    const auto check = [&](Node* card, std::initializer_list<const char*> parts) {
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(inside(card->WorldRect(), screen)) << card->Path();
        for (const char* part : parts) {
            Node* n = card->Find(part);
            ASSERT_NE(n, nullptr) << part;
            EXPECT_TRUE(inside(n->WorldRect(), card->WorldRect())) << card->Path() << "/" << part;
        }
    };
    OpenGear();
    for (const char* slot : {"Bike", "Helmet", "Glasses", "Kit"}) {
        Node* card = h.Find(std::string(kGearPage) + "/Slots/" + slot);
        check(card, {"Kind", "Picture", "Name"});
        EXPECT_FALSE(card->Find("Name")->GetComponent<Text>()->wrap);
    }
    check(h.Find(std::string(kGearPage) + "/Weight"), {"Caption", "GearWeight", "GearWeightUnit"});
    check(h.Find(std::string(kGearPage) + "/ChangeAvatar"), {});
    OpenItems(3);
    for (Node* tile : Tiles()) {
        check(tile, {"Picture", "Name", "Mark", "Selected"});
        EXPECT_FALSE(tile->Find("Name")->GetComponent<Text>()->wrap);
        // The item's name is the tile's main text: full white, not the dim caption colour.
        EXPECT_EQ(tile->Find("Name")->GetComponent<Text>()->color, theme::kText);
    }
    for (const char* part : {"Sorts/New", "Sorts/Unlocks", "Sorts/Name", "Paging/Back",
                             "Paging/PageLabel", "Paging/Forward"})
        check(h.Find(std::string(kItemsPage) + "/" + part), {});
    // Each page is opened before its parts are measured, hence the order of gear, items, detail
    // and avatars.
    Press(Tiles()[0]);
    for (const char* part : {"Picture", "Details", "EquipBtn"})
        check(h.Find(std::string(kDetailPage) + "/" + part), {});
    // The description reads below the product's name, in the dim secondary colour.
    EXPECT_EQ(h.Find(std::string(kDetailPage) + "/Details")->GetComponent<Text>()->color,
              theme::kTextDim);
    equipment().ChangeAvatarPage();
    h.Advance(1.0);
    ASSERT_EQ(AvatarTiles().size(), 1u);
    check(AvatarTiles()[0]->Find("Card"), {"Render", "Name", "Equipped", "Selected"});
    check(h.Find(std::string(kAvatarPage) + "/SelectBtn"), {});
}

// Gender matters for kits only: 0 gives "_M", while 1 and 2 both give "_F". A type without a
// picture name, such as 5, leaves that part of the address empty, "/_3.jpg".
TEST_F(EquipmentTest, PictureAddresses) {
    struct Case {
        int gender, type, asset;
        std::string ends;
    } cases[] = {
        {1, 6, 7, "/kit_7_F.jpg"}, {0, 6, 7, "/kit_7_M.jpg"},    {2, 6, 7, "/kit_7_F.jpg"},
        {1, 0, 7, "/bike_7.jpg"},  {0, 3, 12, "/helmet_12.jpg"}, {1, 4, 3, "/glasses_3.jpg"},
        {1, 5, 3, "/_3.jpg"},
    };
    for (const Case& c : cases) {
        APIDef::Product p;
        p.type = c.type;
        p.asset_id = c.asset;
        p.snapshots_url = kSnapshots;
        EXPECT_EQ(Cat4Equipment::GetProductSnapshotUrl(c.gender, p), kSnapshots + c.ends)
            << c.gender << " " << c.type;
    }
    auto first = std::make_shared<APIDef::Product>();
    first->renders_url = kRenders;
    auto second = std::make_shared<APIDef::Product>();
    second->renders_url = "https://other.test";
    // The base address comes from the first product and the second is ignored. The 5 passed in is
    // the avatar's asset and appears after the "a".
    EXPECT_EQ(Cat4Equipment::GetRiderImageUrlFroEquipedProducts(5, {first, second}),
              std::string(kRenders) + "/a5k10b20h0g0.jpg");
    // Without products there is no base address, so the result is empty and not half an address.
    EXPECT_EQ(Cat4Equipment::GetRiderImageUrlFroEquipedProducts(5, {}), "");
}

// The equip posts the product's id with the session headers only, logs the server's status and
// refreshes the gear whatever the outcome; the wait overlay ends in every case.
TEST_F(EquipmentTest, EquippingLogsTheStatusAndAlwaysRefreshes) {
    // The replies fail at different layers: a refusal inside a good HTTP reply, a body that is no
    // envelope, a broken connection and no answer at all. `counted` tells whether the success line
    // may be logged.
    struct Case {
        const char* name;
        TestHttp::Reply reply;
        const char* logged;
        bool counted;
        bool answered = true;  // false: the overlay ends at once
    } cases[] = {
        {"success", {200, Envelope(200, R"({"status":200})")}, "Equipped product success", true},
        {"not owned",
         {200, Envelope(400, "null", R"("You do not own this product.")")},
         "Equipped product error 400",
         false},
        {"session",
         {200, Envelope(401, "null", R"("Unauthenticated")")},
         "Equipped product error 401",
         false},
        {"other", {200, Envelope(503, "null", R"("Busy")")}, "Equipped product error 503", false},
        {"no status record",
         {200, "<html>maintenance</html>"},
         "Equipped product error: unreadable reply (HTTP 200)",
         false},
        {"network", TestHttp::Reply::Error("Connection refused"),
         "Equipped product error: Connection refused", false, false},
        {"never", TestHttp::Reply::Never(), "Equipped product error: ", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        equipped = {GearProduct(101, "Aero Lid", 3, 4)};
        owned = {GearProduct(205, "Race Lid", 3, 9), GearProduct(206, "Road Lid", 3, 10)};
        OpenItems(3);
        // Both helmets have the default date, so they appear in reverse of the reply: tile 0 is id
        // 206 and tile 1 is id 205, the one the request must name.
        Press(Tiles()[1]);
        ASSERT_EQ(CurrentPage(), "4-2");
        h.platform().http().ClearRequests();
        h.ClearLogs();
        equipReply = c.reply;
        // Changed only after the pages opened, so "RACE LID" in the helmet slot can only come from
        // the reload after the equip.
        equipped = {GearProduct(205, "Race Lid", 3, 9)};
        // Pressed through the harness, because the fixture's Press lets a second pass and the
        // overlay and the steps below would be missed.
        h.Press(std::string(kDetailPage) + "/EquipBtn");
        EXPECT_TRUE(Waiting());
        h.StepFrames(1);
        const auto posts = h.platform().http().RequestsTo("product/equip");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].Method(), "POST");
        EXPECT_EQ(posts[0].Form("id"), "205");
        EXPECT_EQ(posts[0].request.form.size(), 1u);
        EXPECT_EQ(posts[0].request.headers, (HeaderList{{"uuid", kUuid}, {"token", kToken}}));
        if (std::string(c.name) == "never") {
            // 9.9 and then 0.15 seconds fall on either side of a ten-second time-out, and no gear
            // is reloaded before it.
            h.Advance(9.9);
            EXPECT_TRUE(Waiting()) << "still within the time-out";
            EXPECT_EQ(h.platform().http().CountTo("user/equipped-products"), 0);
            h.Advance(0.15);
        }
        // Taken before the result is handled, so the next check sees exactly one more reload and
        // not an early one.
        const int reloads = GearReloads();
        h.StepFrames(2);
        EXPECT_TRUE(h.Logged(c.logged));
        EXPECT_EQ(h.Logged("Equipped product success"), c.counted);
        // Step 3: half a second on, the gear reloads and 4-0 shows once it arrived.
        EXPECT_EQ(h.platform().http().CountTo("user/equipped-products"), 0);
        // 0.4 seconds is just short of the half second and the following 0.15 just past it, which
        // pins the moment of the reload.
        h.Advance(0.4);
        EXPECT_EQ(GearReloads(), reloads);
        h.Advance(0.15);
        EXPECT_EQ(GearReloads(), reloads + 1);
        EXPECT_EQ(h.platform().http().CountTo("user/equipped-products"), 1);
        EXPECT_EQ(CurrentPage(), "4-0");
        EXPECT_EQ(h.TextOf(std::string(kGearPage) + "/Slots/Helmet/Name"), "RACE LID");
        // Step 4: the overlay ends half a second later.
        h.Advance(0.3);
        // 0.3 seconds after the reload the overlay is still up if the server answered, and already
        // gone after a network error or a time-out.
        EXPECT_EQ(Waiting(), c.answered);
        h.Advance(0.3);
        EXPECT_FALSE(Waiting());
        EXPECT_FALSE(PageManager::instance->currentPopupName.has_value());
        EXPECT_EQ(Navs().back(), "equipment_details|9_3_HELMET RACK")
            << "coming back to 4-0 from the equip does not refill the page";
    }
}

// A session that ended meanwhile sends no equip; the steps after it run as always.
TEST_F(EquipmentTest, WithoutASessionNoEquipIsSent) {
    owned = {GearProduct(205, "Race Lid", 3, 9)};
    OpenItems(3);
    Press(Tiles()[0]);
    // The session ends after the detail page opened, so the button can still be pressed and the
    // equip itself has to notice.
    LoginManager::instance->loggedInUserInfo.reset();
    h.Press(std::string(kDetailPage) + "/EquipBtn");
    h.Advance(1.5);
    EXPECT_EQ(h.platform().http().CountTo("product/equip"), 0);
    EXPECT_TRUE(h.Logged("Equipped product error: no session"));
    EXPECT_FALSE(Waiting());
}

TEST_F(EquipmentTest, TheChangesNoticeShowsOnlyWhileRiding) {
    owned = {GearProduct(205, "Race Lid", 3, 9)};
    // The round without a ride comes first, so no notice left over from the other round can be
    // mistaken for its own.
    for (bool riding : {false, true}) {
        SCOPED_TRACE(riding);
        Riding(riding);
        OpenItems(3);
        Press(Tiles()[0]);
        Press(std::string(kDetailPage) + "/EquipBtn");
        h.Advance(1.0);
        EXPECT_EQ(PageManager::instance->currentPopupName.has_value(), riding);
        EXPECT_FALSE(Waiting());
    }
}

TEST_F(EquipmentTest, TheAvatarPageMarksTheWornAvatarByItsAsset) {
    // The avatar renders take their base address from the equipped products, so one is needed and
    // the gear page has to load it first.
    equipped = {GearProduct(101, "Aero Lid", 3, 4)};
    avatars = {GearAvatar(1, 1, "Climber"), GearAvatar(2, 2, "Sprinter", 1),
               GearAvatar(3, 3, "Rouleur")};
    OpenGear();
    Press(std::string(kGearPage) + "/ChangeAvatar");
    EXPECT_EQ(CurrentPage(), "4-3");
    // The rider wears avatar id 3 of asset 2: the tile of asset 2 is the worn one.
    const auto tiles = AvatarTiles();
    ASSERT_EQ(tiles.size(), 3u);
    const char* names[] = {"Climber", "Sprinter", "Rouleur"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->Find("Card/Name")->GetComponent<Text>()->text, names[i]);
        // The middle tile has asset 2 but id 2, while the tile with the worn id 3 has another
        // asset. A match by id would mark the wrong one.
        EXPECT_EQ(tiles[i]->Find("Card/Equipped")->GetComponent<Text>()->text,
                  i == 1 ? "Currently Equipped" : "");
        EXPECT_FALSE(tiles[i]->Find("Card/Selected")->ActiveSelf());
        EXPECT_EQ(tiles[i]->Find("Card/Render/Image")->GetComponent<WebImage>()->prevUrl,
                  std::string(kRenders) + "/a" + std::to_string(i + 1) + "k10b20h0g0.jpg");
    }
    // Nothing has been chosen yet, so the button must be off; being worn does not make an avatar
    // the choice.
    EXPECT_FALSE(Interactable(std::string(kAvatarPage) + "/SelectBtn"));
    // A tap marks one tile at a time and makes it the choice.
    TapAvatar(0);
    TapAvatar(2);
    EXPECT_FALSE(tiles[0]->Find("Card/Selected")->ActiveSelf());
    EXPECT_TRUE(tiles[2]->Find("Card/Selected")->ActiveSelf());
    EXPECT_TRUE(Interactable(std::string(kAvatarPage) + "/SelectBtn"));
    ASSERT_TRUE(equipment().currentSelectedAvatar);
    EXPECT_EQ(equipment().currentSelectedAvatar->id, 3);
    // The focus follows the snap; a position outside the list changes nothing.
    equipment().SetFocusAvatar(1);
    // The argument is a place in the list, not an id: place 1 holds avatar 2.
    EXPECT_EQ(equipment().currentSelectedAvatar->id, 2);
    // 3 is one past the last tile and -1 is before the first; both must leave the choice as it
    // was.
    for (int outside : {3, -1}) equipment().SetFocusAvatar(outside);
    EXPECT_EQ(equipment().currentSelectedAvatar->id, 2);
    // Reopening forgets the choice.
    equipment().ChangeAvatarPage();
    h.Advance(0.5);
    EXPECT_FALSE(equipment().currentSelectedAvatar);
}

// The two replies come due at about 0.5 and 0.7 seconds and both bring two avatars. Adding each to
// the list would give four.
TEST_F(EquipmentTest, AnAvatarPageOpenedTwiceListsEachAvatarOnce) {
    avatars = {GearAvatar(1, 1, "Climber"), GearAvatar(2, 2, "Sprinter", 1)};
    avatarsDelay = 0.5;
    equipment().ChangeAvatarPage();
    h.Advance(0.2);
    equipment().ChangeAvatarPage();
    h.Advance(1.5);
    EXPECT_EQ(AvatarTiles().size(), 2u);
    EXPECT_EQ(equipment().avatars.size(), 2u);
}

TEST_F(EquipmentTest, AFailedAvatarReloadLeavesNoTilesOfBefore) {
    avatars = {GearAvatar(1, 1, "Climber"), GearAvatar(2, 2, "Sprinter", 1)};
    equipment().ChangeAvatarPage();
    h.Advance(1.0);
    ASSERT_EQ(AvatarTiles().size(), 2u);
    // The second load fails in the envelope, so no new avatars arrive and the two tiles of the
    // first load must still go.
    h.platform().http().Route("GET", "user/avatars",
                              TestHttp::Reply{200, Envelope(500, "null", R"("Server error")")});
    equipment().ChangeAvatarPage();
    h.Advance(1.0);
    EXPECT_TRUE(AvatarTiles().empty());
}

// A manager left without its page parts (a scene that lacks them) shows nothing and keeps going.
TEST_F(EquipmentTest, AManagerWithoutItsPagesShowsNothing) {
    owned = Helmets(3);
    NodePtr node = h.Find("MobileAPP")->AddChild("BareEquipment");
    auto& bare = node->AddComponent<Cat4Equipment>();
    // One product is put in beforehand. Finding three at the end shows that the reply replaced the
    // list and did not add to it, even with no page to draw on.
    bare.ownedItems = {std::make_shared<APIDef::Product>()};
    bare.ShowPage(0);
    bare.ChangeItemPage(3);
    h.Advance(1.0);
    EXPECT_TRUE(bare.elements.empty());
    EXPECT_EQ(bare.ownedItems.size(), 3u);
    EXPECT_FALSE(Waiting());
}

// A released drag settles on the avatar nearest the middle, which becomes the page's focus; every
// page of the category leads back.
TEST_F(EquipmentTest, ADraggedAvatarListSettlesOnTheNearestAvatar) {
    avatars = {GearAvatar(1, 1, "Climber"), GearAvatar(2, 2, "Sprinter", 1)};
    OpenGear();
    Press(std::string(kGearPage) + "/ChangeAvatar");
    ASSERT_EQ(AvatarTiles().size(), 2u);
    // Only the sideways part of the drag counts. With two avatars the ends of the list are 0 and
    // 1, so settling on the second means a position of 1.
    h.Drag(std::string(kAvatarPage) + "/Avatars", {-700, 0});
    h.StepFrames(3);
    auto* view = h.Find(std::string(kAvatarPage) + "/Avatars")->GetComponent<ScrollRect>();
    EXPECT_NEAR(view->HorizontalNormalizedPosition(), 1.0f, 0.01f);
    ASSERT_TRUE(equipment().currentSelectedAvatar);
    EXPECT_EQ(equipment().currentSelectedAvatar->id, 2);

    for (const char* id : {"0", "1", "2", "3"}) {
        PageManager::instance->JumpToPage("4", id);
        h.Advance(1.0);
        EXPECT_TRUE(PageManager::instance->sidePanel->backButton.lock()->ActiveInHierarchy()) << id;
    }
}

TEST_F(EquipmentTest, NoAvatarCountsAsGenderZeroAndNoneWorn) {
    Wear(nullptr);
    equipped = {GearProduct(104, "Night Kit", 6, 7)};
    // The first avatar has asset 0 on purpose: a missing avatar must not be treated as one with
    // asset 0 and mark this tile as worn.
    avatars = {GearAvatar(1, 0, "Climber"), GearAvatar(2, 2, "Sprinter", 1)};
    OpenGear();
    // Index 3 is the kit slot, the only picture that depends on gender, and "_M" is the address
    // for gender 0.
    EXPECT_EQ(ImageUrl(equipment().slotImages[3]), std::string(kSnapshots) + "/kit_7_M.jpg");
    Press(std::string(kGearPage) + "/ChangeAvatar");
    const auto tiles = AvatarTiles();
    ASSERT_EQ(tiles.size(), 2u);
    for (Node* tile : tiles) EXPECT_EQ(tile->Find("Card/Equipped")->GetComponent<Text>()->text, "");
}

TEST_F(EquipmentTest, WithoutEquippedProductsTheAvatarsHaveNoRender) {
    avatars = {GearAvatar(1, 1, "Climber")};
    OpenGear();
    Press(std::string(kGearPage) + "/ChangeAvatar");
    const auto tiles = AvatarTiles();
    ASSERT_EQ(tiles.size(), 1u);
    // The address must be empty, since the base comes from the first equipped product and there is
    // none.
    EXPECT_EQ(tiles[0]->Find("Card/Render/Image")->GetComponent<WebImage>()->prevUrl, "");
}

// After the change the Screen App is sent to the first equipped product, "4_3_" for asset 4 of
// type 3. The title at the end is empty because this test opens no items page. The kit in the
// first case must not be sent.
TEST_F(EquipmentTest, AChangedAvatarIsWornAndTheScreenAppShownTheFirstProduct) {
    struct Case {
        const char* name;
        json equipped;
        bool riding;
        std::vector<std::string> navs;
    } cases[] = {
        {"with gear",
         {GearProduct(101, "Aero Lid", 3, 4), GearProduct(102, "Night Kit", 6, 7)},
         false,
         {"equipment_details|4_3_"}},
        {"while riding", {GearProduct(101, "Aero Lid", 3, 4)}, true, {"equipment_details|4_3_"}},
        // Nothing to point the Screen App at: it is left where it is.
        {"without gear", json::array(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        equipped = c.equipped;
        avatars = {GearAvatar(1, 1, "Climber"), GearAvatar(7, 5, "Puncheur", 0)};
        Riding(c.riding);
        // The round before ended on 4-0. Leaving the category first makes OpenGear a real entry
        // that loads this case's products.
        PageManager::instance->JumpToPage("2", "0");
        OpenGear();
        Press(std::string(kGearPage) + "/ChangeAvatar");
        TapAvatar(1);
        // Cleared after the pages have loaded, so the later check for no gear request covers only
        // the change itself.
        h.platform().http().ClearRequests();
        // Opening the pages sends navigations of its own, so only those after this point are
        // compared.
        const std::size_t navsBefore = Navs().size();
        h.Press(std::string(kAvatarPage) + "/SelectBtn");
        EXPECT_TRUE(Waiting());
        h.Advance(0.5);
        const auto posts = h.platform().http().RequestsTo("user/change-avatar");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].Form("id"), "7");
        EXPECT_EQ(CurrentPage(), "4-0");
        const auto& worn = LoginManager::instance->loggedInUserInfo->avatar;
        ASSERT_TRUE(worn);
        // The scripted reply carries id 1, so the 7 here must come from the chosen avatar and not
        // from the reply.
        EXPECT_EQ(worn->id, 7);
        EXPECT_EQ(worn->asset_id, 5);
        EXPECT_FALSE(equipment().currentSelectedAvatar);
        const auto navs = Navs();
        EXPECT_EQ(
            std::vector<std::string>(navs.begin() + static_cast<long>(navsBefore), navs.end()),
            c.navs);
        EXPECT_FALSE(Waiting());
        EXPECT_EQ(PageManager::instance->currentPopupName.has_value(), c.riding);
        // Closes the notice of the riding case, since the case after it expects no popup.
        if (c.riding) PageManager::instance->HideAllPopups("");
        EXPECT_EQ(h.platform().http().CountTo("user/equipped-products"), 0)
            << "back on 4-0 from the change, the page is not refilled";
        // Selecting with nothing chosen sends nothing.
        equipment().EquipSelectedAvatar();
        h.Advance(0.5);
        EXPECT_EQ(h.platform().http().CountTo("user/change-avatar"), 1);
    }
}

TEST_F(EquipmentTest, ARefusedAvatarChangeKeepsTheOldAvatar) {
    avatars = {GearAvatar(1, 1, "Climber")};
    // Here the message is an object with a list per field, where the other refusals in these tests
    // use a plain string. The change has to cope with that form too.
    changeAvatarReply = TestHttp::Reply{
        200, Envelope(400, "null", R"({"id":["The selected avatar is invalid."]})")};
    OpenGear();
    Press(std::string(kGearPage) + "/ChangeAvatar");
    TapAvatar(0);
    Press(std::string(kAvatarPage) + "/SelectBtn");
    EXPECT_EQ(CurrentPage(), "4-3");
    // Id 3 is the avatar SetUp put on, so nothing of the refused one was kept.
    EXPECT_EQ(LoginManager::instance->loggedInUserInfo->avatar->id, 3);
    EXPECT_TRUE(h.Logged("Avatar not changed"));
    EXPECT_FALSE(Waiting());
    // The choice stays after a refusal, so the rider can try again without picking the avatar
    // anew.
    ASSERT_TRUE(equipment().currentSelectedAvatar);
}

}  // namespace
}  // namespace nolvi::testing
