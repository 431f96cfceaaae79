/*
 * Builds the node trees of the library, edit and detail pages and wires them to one Cat8Manager.
 * BuildCat8Scene creates the pages and the manager, then passes each page to its builder, which
 * adds the controls and stores references to them in the manager's fields. Control comes back
 * through click handlers that call the manager's methods. The page references must be set before
 * the builders run, because their nodes are taken from them. Sections that share a space are all
 * built at once, with the one not shown first switched off.
 */
#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/Scenes.h"
#include "backend/WebImage.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "roads_events/ActivityScroll.h"
#include "roads_events/Cat8Manager.h"
#include "roads_events/ElevationRenderer.h"
#include "roads_events/RoadViews.h"

namespace nolvi {

// The table is made on the first call and lives until the program ends, so the returned reference
// stays valid. Category and id together form the names BuildCat8Scene looks up, such as "8" and
// "2" for "8-2"; a changed id has to change there too.
const PageTable& Cat8Manager::Table() {
    static const PageTable table = {
        {.category = "8", .id = "0", .title = "Orvane roads", .useBackButton = true, .menu = {5}},
        {.category = "8",
         .id = "1",
         .title = "Edit Orvane road",
         .useBackButton = true,
         .menu = {5}},
        {.category = "8", .id = "2", .title = "Orvane road", .useBackButton = true, .menu = {5}},
    };
    return table;
}

namespace {

// Anchors are fractions of the parent with y running downwards, so offsets from kTop are positive
// and offsets from kFoot negative. Positions name the centre of an element, not its upper edge.
constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kFoot{0.5f, 1};
constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr Vec2 kLeft{0, 0.5f};
constexpr float kWidth = 1000;
// Two halves and one gap fill kWidth. The centres of such pairs are written below as -255 and 255,
// which equals (kWidth + kGap) / 4 for a gap of 20; another gap would need new centres.
constexpr float kHalf = (kWidth - theme::kGap) / 2;
// Three columns and two gaps fill kWidth: a gap of 20 would give 320 each.
constexpr float kThird = (kWidth - 2 * theme::kGap) / 3;
constexpr float kErrorSize = 28;
constexpr Color kErrorText = Color::Rgb(255, 110, 100);
// The detail page's foot holds the action row, built with the scheduling.
constexpr float kActionBand = 300;

using ui::FlagAt;
using ui::TextAt;

// The chosen tab is raised, not coloured: the page's accent stays with its main action.
MenuButton& MakeTab(Node& parent, const std::string& name, const std::string& group, Vec2 pos,
                    Vec2 size, const std::string& label) {
    // Tabs that belong together are given the same group name: "OrvaneSection" for library and
    // upload, "OrvaneSort" for the sorts, "OrvaneDetail" for detail and edit.
    return MenuButton::MakeTab(parent, name, group, kTop, pos, size, label, theme::kSecondaryButton,
                               theme::kSurface, theme::kSurfaceRaised);
}

// Runs the action with the manager when the node is clicked. The node must already have a Button,
// as it is used without a check. The handler keeps a Ref and not the reference itself, so a click
// after the manager has gone does nothing.
template <class F>
void OnClick(Node& node, Cat8Manager& orvane, F action) {
    Ref<Cat8Manager> self(&orvane);
    node.GetComponent<Button>()->onClick.Add([self, action] {
        if (Cat8Manager* m = self.Get()) action(*m);
    });
}

// A tab that selects itself when tapped, then acts.
template <class F>
MenuButton& TabAt(Node& parent, Cat8Manager& orvane, const std::string& name,
                  const std::string& group, Vec2 pos, Vec2 size, const std::string& label,
                  F action) {
    // The tab is selected before the action runs, so an action that selects some other tab has the
    // last word. MakeTab has to come first, because OnClick needs the Button on its node.
    MenuButton& tab = MakeTab(parent, name, group, pos, size, label);
    Ref<MenuButton> ref(&tab);
    OnClick(tab.GetNode(), orvane, [ref, action](Cat8Manager& m) {
        if (MenuButton* t = ref.Get()) t->Select();
        action(m);
    });
    return tab;
}

// Full-width field whose centre lies at y. The hint goes into the placeholder's text, so it never
// counts as the field's value; a field without a placeholder is left without a hint.
InputField& InputAt(Node& parent, const std::string& name, float y, float height,
                    const std::string& hint) {
    InputField& field = ui::MakeInput(parent, name, kTop, {0, y}, {kWidth, height});
    if (Node* placeholder = field.placeholder.lock().get())
        placeholder->GetComponent<Text>()->text = hint;
    return field;
}

// The row is 44 high around y: the caption at 350 covers 328 to 372.
Text& Caption(Node& parent, const std::string& name, float y, const std::string& text) {
    Text& caption =
        TextAt(parent, name, kTop, {0, y}, {kWidth, 44}, theme::kSecondaryText, TextAlign::Left);
    caption.text = text;
    return caption;
}

// Reserves the row for a message but gives it no text; the manager reaches it through the returned
// label. With kErrorSize 28 the row is 40 high, so the one at 515 covers 495 to 535.
Text& ErrorAt(Node& parent, const std::string& name, float y) {
    return TextAt(parent, name, kTop, {0, y}, {kWidth, kErrorSize + 12}, {kErrorSize, kErrorText},
                  TextAlign::Left);
}

// --- 8-0: the library and the upload section ----------------------------------------------------

void BuildLibrary(Node& page, Cat8Manager& orvane) {
    orvane.OR_LibraryBtn = &TabAt(page, orvane, "LibraryButton", "OrvaneSection", {-255, 390},
                                  {kHalf, theme::kTouchMin}, "LIBRARY",
                                  [](Cat8Manager& m) { m.SelectLibrarySection(); });
    orvane.OR_UploadBtn =
        &TabAt(page, orvane, "UploadButton", "OrvaneSection", {255, 390}, {kHalf, theme::kTouchMin},
               "UPLOAD", [](Cat8Manager& m) { m.SelectUploadSection(); });

    // The library: three sorts over the list of roads.
    constexpr float kListTop = 620;
    // The centre and height are chosen so that the container runs from y 480 down to the canvas
    // foot: half of 620 plus the canvas height, less 70, with a height of the canvas less 480. Its
    // children are placed from that upper edge, so the sort tabs at 70 have their centre at 550 on
    // the page.
    NodePtr library = ui::Anchored(page, "LibraryContainer", kTop,
                                   {0, (kListTop + Engine::kCanvasHeight) / 2 - 70},
                                   {1080, Engine::kCanvasHeight - kListTop + 140});
    const char* labels[] = {"CREATED", "LENGTH", "ELEVATION"};
    const char* names[] = {"CreatedButton", "LengthButton", "ElevationButton"};
    // The three arrays run in parallel: index i picks the label, the node name and the method of
    // one sort. A new sort needs an entry in each, and the loop's bound raised.
    void (Cat8Manager::*sorts[])() = {&Cat8Manager::SortLibraryByCreated,
                                      &Cat8Manager::SortLibraryByLength,
                                      &Cat8Manager::SortLibraryByElevation};
    for (int i = 0; i < 3; ++i) {
        // Gives one column to the left, the middle and one to the right: -340, 0 and 340 for a gap
        // of 20.
        const float x = static_cast<float>(i - 1) * (kThird + theme::kGap);
        // Copied out of the array because the handler outlives this function and its local arrays.
        auto sort = sorts[i];
        MenuButton& tab =
            TabAt(*library, orvane, names[i], "OrvaneSort", {x, 70}, {kThird, theme::kTouchMin},
                  labels[i], [sort](Cat8Manager& m) { (m.*sort)(); });
        // The order of adding matters: created, length, elevation are positions 0, 1 and 2, the
        // same numbers currentFilter uses.
        orvane.filterButtons.push_back(Ref<MenuButton>(&tab));
    }
    // Starts 150 below the container's upper edge, at 630 on the page, and ends 20 above the
    // canvas foot.
    NodePtr list =
        ui::Anchored(*library, "List", kTop, {0, 150 + (Engine::kCanvasHeight - kListTop - 30) / 2},
                     {kWidth, Engine::kCanvasHeight - kListTop - 30});
    orvane.eventsScroll = &OptimizedScrollViews::ActivityBrowser::ActivityScroll::Make(*list);

    // Lies over the list's area, from 220 to 440 in the container, and starts hidden. The manager
    // gets a handle to switch it on when there are no rows to show.
    NodePtr empty = ui::Anchored(*library, "DefaultMessage", kTop, {0, 330}, {kWidth, 220});
    Text& none = TextAt(*empty, "Title", kTop, {0, 40}, {kWidth, 60}, theme::kBodyText);
    none.text = "No Orvane roads yet";
    Text& how = TextAt(*empty, "Hint", kTop, {0, 140}, {kWidth, 100}, theme::kSecondaryText);
    how.text = "Send a new road by e-mail or import a friend's road by its code under UPLOAD.";
    empty->SetActive(false);
    orvane.DefaultMessageContainer = empty->Weak();
    // The manager holds sections as weak handles, so it does not keep their nodes alive and has to
    // lock a handle before each use.
    orvane.OR_LibraryContainer = library->Weak();

    // Upload: where new roads are sent, and the import of a shared road by its code.
    NodePtr upload = ui::Anchored(page, "UploadContainer", kTop, {0, 1010}, {kWidth, 1000});
    NodePtr submit = ui::Card(*upload, "Submit", kTop, {0, 200}, {kWidth, 360}, theme::kSurface);
    TextAt(*submit, "Title", kTop, {0, 60}, {kWidth - 80, 60}, theme::kHeadingText, TextAlign::Left)
        .text = "NEW ROADS";
    TextAt(*submit, "Hint", kTop, {0, 160}, {kWidth - 80, 110}, theme::kSecondaryText,
           TextAlign::Left)
        .text = "E-mail your GPX route to this address and your Orvane road is made for you:";
    // No text is set here; the manager fills in the address through this label.
    orvane.OR_CustomMailAdressTxt =
        &TextAt(*submit, "Address", kTop, {0, 270}, {kWidth - 80, 60},
                {theme::kBodySize, theme::kAccentText, true}, TextAlign::Left);

    NodePtr import = ui::Card(*upload, "Import", kTop, {0, 620}, {kWidth, 440}, theme::kSurface);
    TextAt(*import, "Title", kTop, {0, 60}, {kWidth - 80, 60}, theme::kHeadingText, TextAlign::Left)
        .text = "IMPORT A ROAD";
    TextAt(*import, "Hint", kTop, {0, 140}, {kWidth - 80, 60}, theme::kSecondaryText,
           TextAlign::Left)
        .text = "Enter the code a friend shared with you.";
    InputField& code = ui::MakeInput(*import, "importORInputField", kTop, {0, 240},
                                     {kWidth - 80, theme::kTouchMin});
    if (Node* placeholder = code.placeholder.lock().get())
        placeholder->GetComponent<Text>()->text = "Share code";
    orvane.importORInputField = &code;
    // Its click handler is set when the page starts.
    NodePtr importButton =
        ui::MakeButton(*import, "ImportButton", kTop, {0, 370}, {kWidth - 80, theme::kTouchMin},
                       "IMPORT", theme::kPrimaryButton);
    orvane.importORBtn = importButton->GetComponent<Button>();
    // The library is the section shown first. Switched off only after its controls exist, and the
    // references to them stay usable while it is hidden.
    upload->SetActive(false);
    orvane.OR_UploadContainer = upload->Weak();

    // Entering the Orvane roads from elsewhere opens the library, freshly loaded.
    if (auto* mapage = page.GetComponent<MAPage>()) {
        Ref<Cat8Manager> self(&orvane);
        mapage->OnPageEnableEvent.Add([self] {
            Cat8Manager* m = self.Get();
            PageManager* pm = PageManager::instance;
            // CurrentPage is read as the page come from. Coming back from 8-1 or 8-2 keeps the
            // section and the loaded list, while coming from category "2", or with no current
            // page, loads the library again.
            MAPage* from =
                pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
            if (!m || (from && from->category == "8")) return;
            m->OpenOrvaneRoads();
            m->SelectLibrarySection();
        });
    }
}

// --- 8-2: a road's detail page ------------------------------------------------------------------

void BuildDetailHeader(Node& page, Cat8Manager& orvane) {
    // Covers y 160 to 460 across the page. The picture fills it, and the shade is added afterwards
    // as a dark strip over the lowest 120, behind flag and name.
    NodePtr banner = ui::Anchored(page, "Banner", kTop, {0, 310}, {1080, 300});
    banner->AddComponent<Image>().color = theme::kSurface;
    NodePtr picture = ui::Stretched(*banner, "Picture");
    picture->AddComponent<RawImage>().color = Color::Clear();  // until the picture arrives
    orvane.bgImage = &picture->AddComponent<WebImage>();
    NodePtr shade = ui::Anchored(*banner, "Shade", {0.5f, 1}, {0, -60}, {1080, 120});
    shade->AddComponent<Image>().color = Color{0, 0, 0, 0.6f};
    orvane.flag = &FlagAt(*shade, "Flag", kLeft, {theme::kMargin + 40, 0}, {80, 60});
    // Centre 600 and width 880 make the name start at 160 and end at 1040, leaving the left end of
    // the strip to the flag.
    orvane.nameLabel =
        &TextAt(*shade, "Name", kLeft, {600, 0}, {880, 100}, theme::kHeadingText, TextAlign::Left);

    NodePtr figures = ui::Row(page, "Figures", kTop, {0, 560}, {kWidth, 160}, theme::kGap);
    // Builds one cell with icon, caption and value, and returns the value's text, the only part
    // that changes with the road. The reference outlives the local cell pointer because the node
    // belongs to the row.
    auto figure = [&](const char* name, const char* caption, const char* sprite) -> Text& {
        NodePtr cell = figures->AddChild(name);
        // Three cells of this width and the row's two gaps add up to kWidth.
        cell->sizeDelta = {kThird, 160};
        auto& fill = cell->AddComponent<Image>();
        fill.color = theme::kSurface;
        fill.cornerRadius = theme::kCardRadius;
        auto& icon = ui::Anchored(*cell, "Icon", kTop, {0, 30}, {40, 40})->AddComponent<Image>();
        icon.sprite = sprite;
        icon.color = theme::kTextDim;
        icon.preserveAspect = true;
        TextAt(*cell, "Caption", kTop, {0, 70}, {kThird - 12, 32}, {24, theme::kTextDim}).text =
            caption;
        return TextAt(*cell, "Value", kTop, {0, 114}, {kThird - 12, 52},
                      {theme::kRideUnitSize, theme::kText, true});
    };
    orvane.selectedRoadInfo_lenghtLabel = &figure("Length", "DISTANCE", "straighten");
    orvane.selectedRoadInfo_elevationLabel = &figure("Elevation", "ELEVATION", "terrain");
    orvane.selectedRoadInfo_gradeLabel = &figure("Grade", "GRADE", "trending_up");

    // Lies at 660 to 840, between the figures, which end at 640, and the tabs around 925. The view
    // inside keeps 20 free at the sides and 10 above and below.
    NodePtr card = ui::Card(page, "Profile", kTop, {0, 750}, {kWidth, 180}, theme::kSurface);
    orvane.elev = &BuildElevationView(*card, "ElevationView", kCentre, {0, 0}, {kWidth - 40, 160});
}

void BuildDetailTabs(Node& page, Cat8Manager& orvane) {
    MenuButton& detail =
        TabAt(page, orvane, "DetailButton", "OrvaneDetail", {-255, 925}, {kHalf, theme::kTouchMin},
              "DETAIL", [](Cat8Manager& m) { m.OpenDetailTab(); });
    MenuButton& edit =
        TabAt(page, orvane, "EditTabButton", "OrvaneDetail", {255, 925}, {kHalf, theme::kTouchMin},
              "EDIT", [](Cat8Manager& m) { m.OpenEditTab(); });
    // Position 0 is the detail tab and position 1 the edit tab.
    orvane.detailButtons = {Ref<MenuButton>(&detail), Ref<MenuButton>(&edit)};
    // A handle to the whole tab node, so that ChangedRoadSelected can hide it for a road the user
    // does not own.
    orvane.editTabButton = edit.GetNode().Weak();

    // Both windows fill the room between the tabs and the action row.
    constexpr float kTop0 = 1000;
    // The windows start at 1000 and end at the canvas height less 320, which is 20 above the band
    // kept for the action row. A taller row needs a larger kActionBand, which shrinks both
    // windows.
    const float height = Engine::kCanvasHeight - kActionBand - kTop0 - 20;
    const Vec2 pos{0, kTop0 + height / 2};
    NodePtr detailTab = ui::Anchored(page, "DetailTab", kTop, pos, {kWidth, height});
    TextAt(*detailTab, "Caption", kTop, {0, 40}, {kWidth, 44}, theme::kSecondaryText,
           TextAlign::Left)
        .text = "ABOUT THIS ROAD";
    orvane.infoLabel = &TextAt(*detailTab, "Description", kTop, {0, 160}, {kWidth, 180},
                               theme::kBodyText, TextAlign::Left);
    // Anchored to the window's foot, so the buttons move along when the window's height changes.
    NodePtr share = ui::MakeButton(*detailTab, "ShareButton", kFoot, {-255, -70},
                                   {kHalf, theme::kTouchMin}, "SHARE", theme::kSecondaryButton);
    OnClick(*share, orvane, [](Cat8Manager& m) { m.ShareCurrentOrvaneRoad(); });
    NodePtr del = ui::MakeButton(*detailTab, "DeleteButton", kFoot, {255, -70},
                                 {kHalf, theme::kTouchMin}, "DELETE", theme::kSecondaryButton);
    OnClick(*del, orvane, [](Cat8Manager& m) { m.DeleteCurrentOrvaneRoad(); });
    orvane.orDetailTab = detailTab->Weak();

    // Has the same place and size as the detail tab's window, so only one of the two may be active
    // at a time.
    NodePtr editTab = ui::Anchored(page, "EditTab", kTop, pos, {kWidth, height});
    TextAt(*editTab, "Hint", kTop, {0, 110}, {kWidth, 160}, theme::kSecondaryText, TextAlign::Left)
        .text = "Change the road's name, banner picture, description and country.";
    // This button is a second step: the tab only switches the window, and the form on page 8-1 is
    // reached from here.
    NodePtr editButton =
        ui::MakeButton(*editTab, "EditButton", kFoot, {0, -70}, {kWidth, theme::kTouchMin},
                       "EDIT ROAD", theme::kSecondaryButton);
    OnClick(*editButton, orvane, [](Cat8Manager& m) { m.EditCurrentOrvaneRoad(); });
    // The page begins with the detail window showing.
    editTab->SetActive(false);
    orvane.orEditTab = editTab->Weak();
}

// --- 8-1: the edit form -------------------------------------------------------------------------

void BuildEditForm(Node& page, Cat8Manager& orvane) {
    // Each group goes caption, field, error, and the heights are fixed numbers that must not
    // overlap: the description field covers 800 to 1040 and its error 1045 to 1085. Moving one
    // group means moving those below it.
    Caption(page, "NameCaption", 350, "NAME");
    orvane.OR_name = &InputAt(page, "OR_name", 430, theme::kTouchMin, "Road name");
    orvane.OR_name_error = &ErrorAt(page, "OR_name_error", 515);
    Caption(page, "BannerCaption", 580, "BANNER LINK");
    orvane.OR_banner_link = &InputAt(page, "OR_banner_link", 660, theme::kTouchMin, "https://");
    Caption(page, "DescriptionCaption", 770, "DESCRIPTION");
    InputField& description = InputAt(page, "OR_description", 920, 240, "About this road");
    // The only field of the form that takes several lines, hence its height of 240.
    description.multiLine = true;
    orvane.OR_description = &description;
    orvane.OR_description_error = &ErrorAt(page, "OR_description_error", 1065);

    Caption(page, "CountryCaption", 1130, "COUNTRY");
    // The country is not typed but picked: flag and name only display the choice, and the button
    // opens the selection. The card covers 1155 to 1285, and its error row starts at 1295.
    NodePtr country = ui::Card(page, "Country", kTop, {0, 1220}, {kWidth, 130}, theme::kSurface);
    orvane.OR_countryFlagImg = &FlagAt(*country, "Flag", kLeft, {80, 0}, {80, 60});
    // The text runs from 150 to 710 in the card. The button, 260 wide and centred 150 from the
    // right edge, begins at 720, so a wider text would run beneath it.
    orvane.OR_countryTxt = &TextAt(*country, "Name", kLeft, {150 + 280, 0}, {560, 60},
                                   theme::kBodyText, TextAlign::Left);
    NodePtr pick = ui::MakeButton(*country, "CountryButton", {1, 0.5f}, {-150, 0},
                                  {260, theme::kTouchMin}, "CHANGE", theme::kSecondaryButton);
    OnClick(*pick, orvane, [](Cat8Manager& m) { m.ClickCountriesDropdown(); });
    orvane.OR_country_error = &ErrorAt(page, "OR_country_error", 1315);

    // Anchored to the page's foot, where it covers the room from 185 to 35 above the edge,
    // independent of the fields' positions.
    NodePtr save = ui::MakeButton(page, "SaveButton", kFoot, {0, -110}, {kWidth, 150}, "SAVE",
                                  theme::kPrimaryButton);
    OnClick(*save, orvane, [](Cat8Manager& m) { m.GenerateOrvaneRoad(); });
}

}  // namespace

// Pages/8-0: LibraryButton, UploadButton, LibraryContainer (CreatedButton, LengthButton,
// ElevationButton, List, DefaultMessage), UploadContainer (Submit/Address, Import with
// importORInputField and ImportButton).
// Pages/8-1: OR_name, OR_banner_link, OR_description with their errors, Country (Flag, Name,
// CountryButton), OR_country_error, SaveButton.
// Pages/8-2: Banner (Picture, Shade with Flag and Name), Figures, Profile, DetailButton,
// EditTabButton, DetailTab (Description, ShareButton, DeleteButton), EditTab (EditButton), and
// the action row at the foot.
void BuildCat8Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat8Manager::Table());
    auto& orvane = scene.categories.AddChild("Cat8Manager")->AddComponent<Cat8Manager>();
    // Makes the manager reachable through the PageManager, as the other categories' managers are.
    // Done before the builders run.
    scene.pageManager.Cat8Manager = &orvane;
    // The three lookups must succeed: the page references are used below without a check, so a
    // name that is not in Table would fail there.
    orvane.OrvaneRoadsPage = CategoryScene::Find(pages, "8-0");
    orvane.OrvaneRoadsEditPage = CategoryScene::Find(pages, "8-1");
    orvane.detailPage = CategoryScene::Find(pages, "8-2");
    // The banner takes the place of the detail page's title.
    if (Node* title = orvane.detailPage.Get()->GetNode().Find("Title")) title->SetActive(false);
    BuildLibrary(orvane.OrvaneRoadsPage.Get()->GetNode(), orvane);
    BuildEditForm(orvane.OrvaneRoadsEditPage.Get()->GetNode(), orvane);
    BuildDetailHeader(orvane.detailPage.Get()->GetNode(), orvane);
    BuildDetailTabs(orvane.detailPage.Get()->GetNode(), orvane);
    // Adds the action row to the detail page, in the band that BuildDetailTabs left free at its
    // foot.
    BuildOrvaneActions(orvane.detailPage.Get()->GetNode(), orvane);
}

}  // namespace nolvi
