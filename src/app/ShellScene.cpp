/*
 * Assembles the app's node tree and looks up pages in the categories' tables. BuildShellScene
 * makes the page manager, lets the category builders add pages and managers under two shared
 * parents, then adds the services, the side panel, the popups and the overlays. The builders store
 * handles to what they made in the page manager or the side panel, and DeclareShellWiring lists
 * the page manager's handles for a check. Order counts: the page manager must exist before the
 * pages that point to it, and the side panel comes after the categories because it searches the
 * tree for the chat.
 */
#include <string>
#include <vector>

#include "app/App.h"
#include "app/DeepLinkingManager.h"
#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/NotificationsManager.h"
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "app/SidePanel.h"
#include "app/VerticalOptionsPopup.h"
#include "app/Wiring.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "home/Cat2Home.h"
#include "home/Cat4Equipment.h"
#include "home/Cat9Manager.h"
#include "home/QuizManager.h"
#include "link/Cat1Screen.h"
#include "link/Chat.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat8Manager.h"

namespace nolvi {

// clang-format off
// MobileAPP (PageManager)
//   Pages                        pagesParent, inactive until the page manager starts
//     <cat>-<id>/Title           the pages of every category's table
//   Categories/<manager>         the page managers of the categories
//   MobileGateway
//   DeepLinkingManager           opened event links, the clipboard
//   NotificationsManager         event reminders and push messaging: LocalNotifications,
//                                RemoteNotifications
//   SidePanel                    TopBar/BackButton, MenuButton, Wordmark, ScreenAppInfo/<icons>;
//                                Gradient, TouchPanel, Panel (Header, Items/<item>,
//                                SettingsButton, SettingsPanel, Version), BlockingImg,
//                                LeftScreenEdge
//   ScreenManager                the Screen App registry
//   DeselectPanel                under an open drop-down list; a touch closes the list
//   CustomPopup                  Box, Title, Message, Spinner, InputField, Buttons/<label>,
//                                ButtonTemplate
//   VerticalOptionsPopupTemplate Box, Title, Options/OptionButton; copied as VerticalOptionsPopup
//   WaitScreen/Spinner
//   NoInternetPopUp/Box, Message
//   RightScreenEdge              a page-sized marker lying just right of the screen
// clang-format on

const std::vector<const PageTable*>& AllPageTables() {
    // Built on the first call and kept for the rest of the run, so callers may hold on to the
    // returned reference. The order here is also the search order of FindPageEntry.
    static const std::vector<const PageTable*> tables = {
        &Cat1Screen::Table(),    &Cat2Home::Table(),    &Cat3Manager::Table(),
        &Cat4Equipment::Table(), &Cat5Manager::Table(), &Cat6Manager::Table(),
        &Cat7PageTable(),        &Cat8Manager::Table(), &Cat9Manager::Table(),
        &CatXRiding::Table(),
    };
    return tables;
}

// Goes through the tables one by one and returns a pointer into the table itself, not a copy. If
// two entries had the same key, the first would win; an unknown key gives null.
const PageEntry* FindPageEntry(const std::string& key) {
    for (const PageTable* table : AllPageTables())
        for (const PageEntry& entry : *table)
            if (entry.Key() == key) return &entry;
    return nullptr;
}

// Makes one node per table entry, named by the entry's key, and copies the entry's settings into
// the page on it. The returned pointers follow the table's order and own nothing; the pages live
// on their nodes.
std::vector<MAPage*> CategoryScene::AddPages(const PageTable& table) {
    std::vector<MAPage*> pages;
    for (const PageEntry& entry : table) {
        NodePtr node = ui::Panel(pagesParent, entry.Key(), theme::kBackground);
        auto& page = node->AddComponent<MAPage>();
        page.pageManager = &pageManager;
        page.category = entry.category;
        page.ID = entry.id;
        page.useBackButton = entry.useBackButton;
        page.hideMenuButton = entry.hideMenuButton;
        page.backRule = entry.back;
        // Below the top bar.
        NodePtr title = ui::Anchored(*node, "Title", {0.5f, 0}, {0, 260}, {1000, 100});
        ui::Label(*title, entry.title, theme::kTitleText);
        pages.push_back(&page);
    }
    return pages;
}

// Searches only the pages it is given, such as the result of AddPages, while FindPageEntry covers
// the tables of all categories. Null when no page has the key.
MAPage* CategoryScene::Find(const std::vector<MAPage*>& pages, const std::string& key) {
    for (MAPage* p : pages)
        if (p->Key() == key) return p;
    return nullptr;
}

// Reports each page manager handle under its member name; a component of any other type is passed
// over. A handle added to the page manager needs a line here too, or the check will not hear of
// it.
void DeclareShellWiring(const Component& component, WiringCheck& check) {
    const auto* pm = dynamic_cast<const PageManager*>(&component);
    if (!pm) return;
    check.Reference("Cat1Screen", pm->Cat1Screen);
    check.Reference("cat2Home", pm->cat2Home);
    check.Reference("cat3Manager", pm->cat3Manager);
    check.Reference("cat4Equipment", pm->cat4Equipment);
    check.Reference("cat5Manager", pm->cat5Manager);
    check.Reference("Cat6Manager", pm->Cat6Manager);
    check.Reference("Cat8Manager", pm->Cat8Manager);
    check.Reference("Cat9Manager", pm->Cat9Manager);
    check.Reference("CatXRiding", pm->CatXRiding);
    check.Reference("loginManager", pm->loginManager);
    check.Reference("sidePanel", pm->sidePanel);
    check.Reference("righScreenEdge", pm->righScreenEdge);
    check.Reference("pagesParent", pm->pagesParent);
    check.Reference("deselectPanel", pm->deselectPanel);
    check.Reference("NoInternetPopUp", pm->NoInternetPopUp);
    check.Reference("alertObject", pm->alertObject);
    check.Reference("alertTitleLabel", pm->alertTitleLabel);
    check.Reference("alertMessageLabel", pm->alertMessageLabel);
    check.Reference("spinnerObject", pm->spinnerObject);
    check.Reference("alertInputField", pm->alertInputField);
    check.Reference("alertButtonTemplate", pm->alertButtonTemplate);
    check.Reference("alertButtonsContainer", pm->alertButtonsContainer);
    check.Reference("verticalOptionsPopupTemplate", pm->verticalOptionsPopupTemplate);
    check.Reference("waitScreen", pm->waitScreen);
}

namespace {

using theme::kPopup;

// The scrim, and the box of the popup style centred on it.
NodePtr PopupFrame(Node& root, const std::string& name, float boxHeight) {
    NodePtr popup = ui::Panel(root, name, kPopup.scrim);  // modal: takes the touches around
    // The box is a child of the scrim, so switching the returned node off hides both.
    ui::Card(*popup, "Box", {0.5f, 0.5f}, {0, 0}, {kPopup.width, boxHeight}, kPopup.box);
    return popup;
}

// Builds a single alert with blank texts and leaves it hidden. The page manager gets a handle to
// each part, so it can fill the same nodes anew for each message.
NodePtr BuildPopup(Node& root, PageManager& pm) {
    const float inner = kPopup.width - 2 * kPopup.padding;
    // The box and what it shows are stacked to fit each time the popup opens.
    NodePtr popup = PopupFrame(root, "CustomPopup", 760);

    NodePtr title = ui::Anchored(*popup, "Title", {0.5f, 0.5f}, {0, -300}, {inner, 80});
    Text& titleText = ui::Label(*title, "", kPopup.title);
    NodePtr message = ui::Anchored(*popup, "Message", {0.5f, 0.5f}, {0, -120}, {inner, 280});
    Text& messageText = ui::Label(*message, "", kPopup.message);
    NodePtr spinner = ui::Anchored(*popup, "Spinner", {0.5f, 0.5f}, {0, 60}, {90, 90});
    auto& spinnerImage = spinner->AddComponent<Image>();
    spinnerImage.sprite = "autorenew";
    spinnerImage.color = theme::kTextDim;

    auto& field =
        ui::MakeInput(*popup, "InputField", {0.5f, 0.5f}, {0, 160}, {inner, theme::kInput.height});

    NodePtr buttons =
        ui::Row(*popup, "Buttons", {0.5f, 0.5f}, {0, 300}, {inner, theme::kPrimaryButton.height});
    // The template is a child of the popup and not of the Buttons row, so it takes no place among
    // the real buttons. It is switched off because it serves as a pattern and is not there to be
    // pressed.
    NodePtr tmpl = ui::MakeButton(*popup, "ButtonTemplate", {0.5f, 0.5f}, {0, 0},
                                  {260, theme::kPrimaryButton.height}, "", theme::kPrimaryButton);
    tmpl->SetActive(false);

    // Nodes are handed over as weak handles: the tree keeps them alive, not the page manager.
    pm.alertObject = popup->Weak();
    pm.alertTitleLabel = &titleText;
    pm.alertMessageLabel = &messageText;
    pm.spinnerObject = spinner->Weak();
    pm.alertInputField = &field;
    pm.alertButtonTemplate = tmpl->Weak();
    pm.alertButtonsContainer = buttons->Weak();
    popup->SetActive(false);
    return popup;
}

// Unlike the alert, whose parts the page manager holds itself, this popup carries a component that
// refers to its own title and option button. The page manager therefore needs the root node alone.
void BuildVerticalOptionsTemplate(Node& root, PageManager& pm) {
    const float inner = kPopup.width - 2 * kPopup.padding;
    NodePtr popup = PopupFrame(root, "VerticalOptionsPopupTemplate", 1100);
    NodePtr title = ui::Anchored(*popup, "Title", {0.5f, 0.5f}, {0, -470}, {inner, 90});
    Text& titleText = ui::Label(*title, "", kPopup.title);
    NodePtr options = ui::Column(*popup, "Options", {0.5f, 0.5f}, {0, 60}, {inner, 900});
    NodePtr option =
        ui::MakeButton(*options, "OptionButton", {0.5f, 0.5f}, {0, 0},
                       {inner, theme::kSecondaryButton.height}, "", theme::kSecondaryButton);
    option->SetActive(false);

    auto& vop = popup->AddComponent<VerticalOptionsPopup>();
    vop.TitleText = &titleText;
    vop.OptionButton = option->GetComponent<Button>();
    // Options are the actions; closing is the quiet way out.
    vop._optionButtonColor = theme::kPrimaryButton.fill;
    vop._closeButtonColor = theme::kSecondaryButton.fill;
    pm.verticalOptionsPopupTemplate = popup->Weak();
    popup->SetActive(false);
}

// The side menu's items by menu index. Index 2 has no page yet: its item is built hidden, so
// every later index keeps its slot.
struct SideMenuItem {
    const char* name;
    const char* label;
    const char* icon;
    // Empty for an item without a page: BuildSidePanel then hides the item and gives it no click
    // handler.
    const char* category;
    const char* id;
};
// The row order is both the order on screen and the index in the panel's MenuButtons, so a row
// inserted in the middle shifts the index of those after it. The first row also becomes the
// dashboard button.
constexpr SideMenuItem kSideMenu[] = {
    {"Home", "Home", "home", "2", "0"},
    {"Roads", "Roads", "map", "5", "0"},
    {"Unused", "", "star", "", ""},
    {"Events", "Events", "event", "6", "0"},
    {"Equipment", "Equipment", "directions_bike", "4", "0"},
    {"OrvaneRoads", "Orvane roads", "terrain", "8", "0"},
    {"Workouts", "Workouts", "fitness_center", "9", "0"},
    {"ScreenApp", "Screen App", "cast", "1", "0"},
};

constexpr float kSidePanelWidth = 780;
constexpr float kSideItemHeight = 130;
// The width left between the two side margins, shared by the header, the items and the settings,
// so their edges line up.
constexpr float kSideInner = kSidePanelWidth - 2 * theme::kMargin;

// The Screen App page: the connected Screen App's page, or the keypad to pair one.
void OpenScreenAppPage() {
    // The managers are looked up at each click, not when the scene is built, so this can be
    // registered as a plain function with nothing captured, and before the ScreenManager node
    // exists.
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    Cat1Screen* screen = pm->Cat1Screen.Get();
    ScreenManager* screens = ScreenManager::instance;
    // Page 1-0 is also the way out when the Cat1 screen or the registry is absent, not just when
    // nothing is connected.
    if (screen && screens && screens->connectedScreenApp)
        screen->OpenCat1();
    else
        pm->JumpToPage("1", "0");
}

// The icons made here all lie at the centre of the same area, so each starts hidden and one can
// take another's place. A tap on whichever is shown opens the Screen App page.
NodePtr StatusIcon(Node& area, const std::string& name, const std::string& sprite, Color color) {
    NodePtr icon = ui::MakeIconButton(area, name, {0.5f, 0.5f}, {0, 0},
                                      {140, theme::kIconButton.height}, sprite, theme::kIconButton);
    // Relies on MakeIconButton giving its node a child called Icon with an Image on it.
    // NoScreenStatus counts on the same name, so a rename there has to be followed in both places.
    icon->Find("Icon")->GetComponent<Image>()->color = color;
    icon->GetComponent<Button>()->onClick.Add(OpenScreenAppPage);
    icon->SetActive(false);  // the registry shows the one that fits
    return icon;
}

// Without a Screen App the bar says so in words beside the glyph: a lone dim glyph reads as
// nothing.
NodePtr NoScreenStatus(Node& area) {
    constexpr float kWidth = 330;
    NodePtr chip = StatusIcon(area, "NoScreen", "link_off", theme::kTextDim);
    // Grows to the left, its right edge where the area's is.
    chip->sizeDelta.x = kWidth;
    // With a width of 330 this is -95. The right edge then lies at -95 + 165 = 70 from the area's
    // centre, which is half of the area's 140.
    chip->anchoredPosition.x = -(kWidth - 140) / 2;
    Node* icon = chip->Find("Icon");
    icon->sizeDelta = {48, 48};
    icon->anchorMin = icon->anchorMax = {0, 0.5f};
    icon->anchoredPosition = {44, 0};
    // The label is 240 wide and centred at 200, so it runs from 80 to 320 in a chip of 330. The
    // glyph, 48 wide and centred at 44, ends at 68 and stays clear of it.
    NodePtr label =
        ui::Anchored(*chip, "Label", {0, 0.5f}, {80 + (kWidth - 90) / 2, 0}, {kWidth - 90, 60});
    Text& text = ui::Label(*label, "No Screen App", theme::kSecondaryText);
    text.alignment = TextAlign::Left;
    return chip;
}

// The settings panel's feedback box: the text for support, in a view that scrolls when it
// grows, and the button that sends it.
void BuildFeedbackBox(Node& settings, Chat& chat) {
    constexpr float kBoxWidth = kSideInner - 2 * theme::kPadding;
    constexpr float kViewTop = 190;
    constexpr float kViewHeight = 340;
    // Measured from the top of the settings panel, the caption runs from 125 to 175, the view from
    // 190 to 530, and the button starts at 560. The view's height can change here without the
    // button overlapping it.
    constexpr float kButtonTop = kViewTop + kViewHeight + 30;
    NodePtr caption =
        ui::Anchored(settings, "FeedbackCaption", {0.5f, 0}, {0, 150}, {kBoxWidth, 50});
    ui::Label(*caption, "Feedback to our support team", theme::kSecondaryText).alignment =
        TextAlign::Left;
    NodePtr view = ui::Anchored(settings, "FeedbackScroll", {0.5f, 0},
                                {0, kViewTop + kViewHeight / 2}, {kBoxWidth, kViewHeight});
    view->AddComponent<Image>().color = Color::Clear();  // takes the drag, draws nothing
    auto& scroll = view->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr content = ui::Anchored(*view, "Content", {0.5f, 1}, {0, 0}, {kBoxWidth, kViewHeight});
    // Vertical offsets grow downward, so 1 is the bottom edge. With anchor and pivot both there, a
    // taller content keeps its bottom edge in place and extends upward.
    content->pivot = {0.5f, 1};
    scroll.content = content->Weak();
    InputField& input =
        ui::MakeInput(*content, "FeedbackInput", {0.5f, 0.5f}, {0, 0}, {kBoxWidth, kViewHeight});
    input.multiLine = true;
    // Darker than the panel it lies on, so the field reads as one.
    input.GetNode().GetComponent<Image>()->color = theme::kSurface;
    input.characterLimit = 2000;
    if (auto hint = input.placeholder.lock())
        if (Text* t = hint->GetComponent<Text>()) t->text = "What should we know?";
    NodePtr send = ui::MakeButton(
        settings, "SendFeedbackButton", {0.5f, 0}, {0, kButtonTop + theme::kTouchMin / 2},
        {kBoxWidth, theme::kTouchMin}, "SEND FEEDBACK", theme::kPrimaryButton);
    // The handlers hold a Ref and test it at each call, so a click or a keystroke after the chat
    // is gone does nothing. A plain pointer would dangle then.
    send->GetComponent<Button>()->onClick.Add([self = Ref<Chat>(&chat)] {
        if (Chat* c = self.Get()) c->OnFeedBackSubmit();
    });
    // What is being typed stays in view as the text grows.
    input.onValueChanged.Add([self = Ref<Chat>(&chat)](const std::string&) {
        if (Chat* c = self.Get()) c->ScrollFeedBackDown();
    });
    // The chat did not build these controls, so it gets them here; its submit and scroll handlers
    // above are called without arguments.
    chat.feedbackInput = &input;
    chat.feedbackscrollView = &scroll;
}

// Builds the top bar, the shade, the sliding panel and the settings under one SidePanel node,
// filling that component's handles along the way. Click handlers keep a Ref to it and test it
// before use.
void BuildSidePanel(Node& mobileApp, PageManager& pm) {
    NodePtr side = ui::Stretched(mobileApp, "SidePanel");
    auto& panel = side->AddComponent<SidePanel>();

    // The top bar.
    NodePtr bar = ui::Anchored(*side, "TopBar", {0.5f, 0}, {0, theme::kTopBarHeight / 2},
                               {Engine::kCanvasWidth, theme::kTopBarHeight});
    bar->AddComponent<Image>().color = theme::kBar;
    // The status area takes this size too, and StatusIcon and NoScreenStatus repeat the width of
    // 140, so these have to change together.
    const Vec2 iconButton{140, theme::kIconButton.height};
    NodePtr back = ui::MakeIconButton(*bar, "BackButton", {0, 0.5f}, {90, 0}, iconButton,
                                      "arrow_back", theme::kIconButton);
    NodePtr menu = ui::MakeIconButton(*bar, "MenuButton", {1, 0.5f}, {-90, 0}, iconButton, "menu",
                                      theme::kIconButton);
    // Counted from the bar's right edge, the menu button covers 20 to 160 and this area 170 to
    // 310. The wider chip of NoScreenStatus keeps the edge at 170 and reaches to 500.
    NodePtr status = ui::Anchored(*bar, "ScreenAppInfo", {1, 0.5f}, {-240, 0}, iconButton);
    panel.backButton = back->Weak();
    panel.menuButton = menu->Weak();
    panel.screenAppInfo = status->Weak();
    panel.screenOK = StatusIcon(*status, "ScreenOK", "cast", theme::kText)->Weak();
    panel.screenNOTOK = StatusIcon(*status, "ScreenNOTOK", "warning", theme::kText)->Weak();
    panel.noScreen = NoScreenStatus(*status)->Weak();
    // The app's name, so no page shows an empty bar.
    // Beside the back button's place, so it stays put from page to page.
    NodePtr wordmark = ui::Anchored(*bar, "Wordmark", {0, 0.5f}, {180 + 130, 0}, {260, 80});
    ui::Label(*wordmark, "NOLVI", {theme::kHeadingSize, theme::kText, true}).alignment =
        TextAlign::Left;

    Image* gradient = ui::Panel(*side, "Gradient", Color::Clear())->GetComponent<Image>();
    gradient->raycastTarget = false;  // only a shade; the touch panel takes the touches
    panel.gradient = gradient;
    NodePtr touch = ui::Panel(*side, "TouchPanel", Color::Clear());
    touch->AddComponent<Button>();  // a tap on the shaded page closes the panel
    panel.touchPanel = touch->Weak();

    // The panel, open at its scene position; the side panel moves it off screen at start.
    const float openX = kSidePanelWidth / 2;
    // Anchored to the left edge with its centre at 390, the open panel covers 0 to 780.
    NodePtr body = ui::Anchored(*side, "Panel", {0, 0.5f}, {openX, 0},
                                {kSidePanelWidth, Engine::kCanvasHeight});
    body->AddComponent<Image>().color = theme::kSurface;
    panel.panelRec = body->Weak();

    NodePtr header = ui::Anchored(*body, "Header", {0.5f, 0}, {0, 150}, {kSideInner, 160});
    // The clear image draws nothing but gives the header an area that takes touches, so the whole
    // header acts as a button.
    header->AddComponent<Image>().color = Color::Clear();
    header->AddComponent<Button>().onClick.Add([ref = Ref<SidePanel>(&panel)] {
        if (SidePanel* sp = ref.Get()) sp->OpenAccount();
    });
    NodePtr flag = ui::Anchored(*header, "Flag", {0, 0.5f}, {60, 0}, {120, 120});
    auto& flagImage = flag->AddComponent<Image>();
    flagImage.preserveAspect = true;
    flag->SetActive(false);
    panel.flag = &flagImage;
    // The flag ends at 120 and the label starts at 150; its centre is half of the remaining width
    // further on, so it fills the header to the right edge.
    NodePtr user = ui::Anchored(*header, "UserLabel", {0, 0.5f}, {150 + (kSideInner - 150) / 2, 0},
                                {kSideInner - 150, 120});
    Text& userText = ui::Label(*user, "", theme::kHeadingText);
    userText.alignment = TextAlign::Left;
    userText.wrap = false;  // a long name is cut on its one line
    panel.userLabel = &userText;

    // The height can stay 0 because the items are placed by their own offsets from this node's top
    // edge, not by a layout.
    NodePtr items = ui::Anchored(*body, "Items", {0.5f, 0}, {0, 280}, {kSideInner, 0});
    // The top of the next visible item. Positions are centres, so half an item height is added:
    // the first item sits at 65 and covers 0 to 130.
    float y = 0;
    for (const SideMenuItem& def : kSideMenu) {
        NodePtr item = ui::Anchored(*items, def.name, {0.5f, 0}, {0, y + kSideItemHeight / 2},
                                    {kSideInner, kSideItemHeight});
        auto& bg = item->AddComponent<Image>();
        bg.cornerRadius = theme::kControlRadius;
        auto& button = item->AddComponent<Button>();
        NodePtr icon = ui::Anchored(*item, "Icon", {0, 0.5f}, {70, 0}, {64, 64});
        auto& glyph = icon->AddComponent<Image>();
        glyph.sprite = def.icon;
        glyph.preserveAspect = true;
        glyph.raycastTarget = false;
        NodePtr label = ui::Anchored(*item, "Label", {0, 0.5f}, {140 + (kSideInner - 160) / 2, 0},
                                     {kSideInner - 160, kSideItemHeight});
        Text& text = ui::Label(*label, def.label, theme::kBodyText);
        text.alignment = TextAlign::Left;

        auto& entry = item->AddComponent<MenuButton>();
        entry.ID = "SidePanel";
        // Set here rather than found at wake-up: the hidden item never wakes.
        entry.txt = &text;
        entry.img = &glyph;
        entry.bgImg = &bg;
        entry.textDefaultColor = theme::kTextDim;
        entry.textSelectedColor = theme::kText;
        entry.imageDefaultColor = theme::kTextDim;
        entry.imageSelectedColor = theme::kAccent;
        entry.bgImageDefaultColor = theme::kSurface;
        entry.bgImageSelectorColor = theme::kSurfaceRaised;
        // Comes before the test for an empty category, so the hidden item takes its index as well.
        // If it were skipped, Events would move from index 3 to 2 and no longer match kSideMenu.
        panel.MenuButtons.push_back(&entry);

        // Leaving here skips both the click handler and the step of y, so Events appears directly
        // below Roads.
        if (*def.category == '\0') {
            item->SetActive(false);
            continue;  // leaves no gap in the menu
        }
        y += kSideItemHeight + theme::kGap / 2;
        // The keys are captured as strings, so the comparison with "1" below compares text. On the
        // table's const char* it would compare addresses.
        button.onClick.Add([cat = std::string(def.category), id = std::string(def.id),
                            ref = Ref<SidePanel>(&panel)] {
            // Category 1 takes the same route as the status icons in the bar, so a connected
            // Screen App opens its own page from the menu too.
            if (cat == "1")
                OpenScreenAppPage();
            else if (PageManager* p = PageManager::instance)
                p->JumpToPage(cat, id);
            // Runs after either branch, so the panel closes even when there is no page manager to
            // jump with.
            if (SidePanel* sp = ref.Get()) sp->Close();
        });
    }
    // This is Home, the first row of kSideMenu. The call to front() needs a filled list, so it has
    // to stay behind the loop.
    panel.dashBoardButton = panel.MenuButtons.front();

    // The settings, behind a row of their own at the foot of the menu.
    const float footY = Engine::kCanvasHeight - 300;
    // The offset counts from the panel's top: the button's centre lies 300 above the bottom edge,
    // and the version line, 140 lower, lies 160 above it.
    NodePtr settingsButton =
        ui::MakeButton(*body, "SettingsButton", {0.5f, 0}, {0, footY},
                       {kSideInner, theme::kTouchMin}, "Settings", theme::kSecondaryButton);
    settingsButton->GetComponent<Button>()->onClick.Add([ref = Ref<SidePanel>(&panel)] {
        if (SidePanel* sp = ref.Get()) sp->isSettingsPanelActive(true);
    });
    // Centred at 640 and 720 high, the panel covers 280 to 1000, so its top edge is level with
    // that of the menu items.
    NodePtr settings =
        ui::Anchored(*body, "SettingsPanel", {0.5f, 0}, {0, 280 + 360}, {kSideInner, 720});
    settings->AddComponent<Image>().color = theme::kSurfaceRaised;
    ui::Label(*ui::Anchored(*settings, "Title", {0.5f, 0}, {0, 70}, {kSideInner - 80, 80}),
              "Settings", theme::kHeadingText);
    panel.SettingsPanel = settings->Weak();
    // When the tree holds no chat, the settings panel is left with its title alone.
    if (Chat* chat = mobileApp.GetComponentInChildren<Chat>(true))
        BuildFeedbackBox(*settings, *chat);

    NodePtr version = ui::Anchored(*body, "Version", {0.5f, 0}, {0, footY + 140}, {kSideInner, 60});
    panel.versionLabel = &ui::Label(*version, "", theme::kSecondaryText);

    panel.BlockingImg = ui::Panel(*side, "BlockingImg", Color::Clear())->Weak();
    // The mirror image of the open panel: centred at -390 with the same size, it covers -780 to 0,
    // just left of the screen.
    NodePtr edge = ui::Anchored(*side, "LeftScreenEdge", {0, 0.5f}, {-openX, 0},
                                {kSidePanelWidth, Engine::kCanvasHeight});
    panel.leftScreenEdge = edge->Weak();
    pm.sidePanel = &panel;
}

}  // namespace

void BuildShellScene(App& app, Node& mobileApp) {
    // Made first because the scene passed to the category builders refers to it and AddPages
    // stores its address in each page.
    auto& pm = mobileApp.AddComponent<PageManager>();

    // Pages, category by category, each with its manager.
    NodePtr pagesParent = ui::Stretched(mobileApp, "Pages");
    // Switched off before any page is added, because a component under an inactive node does not
    // wake. The pages therefore stay asleep while the rest of the scene is still being built.
    pagesParent->SetActive(false);
    pm.pagesParent = pagesParent->Weak();
    NodePtr categories = ui::Stretched(mobileApp, "Categories");
    CategoryScene scene{app, pm, *pagesParent, *categories};
    // The builders share one scene, so what they add goes under the same two parents, in the order
    // of this list.
    for (auto build :
         {BuildCat1Scene, BuildCat2Scene, BuildCat3Scene, BuildCat4Scene, BuildCat5Scene,
          BuildCat6Scene, BuildCat7Scene, BuildCat8Scene, BuildCat9Scene, BuildCatXScene})
        build(scene);
    // Searches the tree as built so far, so it has to follow the category builders; before them
    // there would be nothing to find.
    pm.loginManager = mobileApp.GetComponentInChildren<LoginManager>(true);

    mobileApp.AddChild("MobileGateway")->AddComponent<MobileGateway>();
    mobileApp.AddChild("DeepLinkingManager")->AddComponent<DeepLinkingManager>();
    NodePtr notifications = mobileApp.AddChild("NotificationsManager");
    auto& notificationsManager = notifications->AddComponent<NotificationsManager>();
    // Both helpers sit on child nodes of the manager's node, so they share its place in the tree,
    // and the manager reaches them through these two handles.
    notificationsManager.LocalNotificationsManager =
        &notifications->AddChild("LocalNotifications")->AddComponent<LocalNotificationsClass>();
    notificationsManager.RemoteNotificationsManager =
        &notifications->AddChild("RemoteNotifications")->AddComponent<RemoteNotificationsClass>();

    // Has to follow the category builders, whose nodes are searched for the chat that the feedback
    // box serves.
    BuildSidePanel(mobileApp, pm);
    mobileApp.AddChild("ScreenManager")->AddComponent<ScreenManager>();
    BuildQuizScene(mobileApp);

    NodePtr deselect = ui::Panel(mobileApp, "DeselectPanel", Color::Clear());
    deselect->AddComponent<Button>().onClick.Add([ref = Ref<PageManager>(&pm)] {
        if (PageManager* p = ref.Get()) p->DisableDropDown();
    });
    deselect->SetActive(false);
    pm.deselectPanel = deselect->Weak();

    BuildPopup(mobileApp, pm);
    BuildVerticalOptionsTemplate(mobileApp, pm);

    NodePtr wait = ui::Panel(mobileApp, "WaitScreen", theme::kScrimLight);
    auto& waitSpinner =
        ui::Anchored(*wait, "Spinner", {0.5f, 0.5f}, {0, 0}, {140, 140})->AddComponent<Image>();
    waitSpinner.sprite = "autorenew";
    waitSpinner.color = theme::kText;
    wait->SetActive(false);
    pm.waitScreen = wait->Weak();

    const std::string offlineMessage = "No internet connection. Please check your network.";
    const float offlineWidth = kPopup.width - 2 * kPopup.padding;
    // This text never changes, so the box is fitted once, here: the height of the text wrapped at
    // the inner width, plus the padding above and below. The other popups get their text later.
    const float offlineHeight = ui::TextHeight(offlineMessage, kPopup.message, offlineWidth);
    NodePtr offline = PopupFrame(mobileApp, "NoInternetPopUp", offlineHeight + 2 * kPopup.padding);
    NodePtr offlineText =
        ui::Anchored(*offline, "Message", {0.5f, 0.5f}, {0, 0}, {offlineWidth, offlineHeight});
    ui::Label(*offlineText, offlineMessage, kPopup.message);
    offline->SetActive(false);
    pm.NoInternetPopUp = offline->Weak();

    NodePtr edge = ui::Stretched(mobileApp, "RightScreenEdge");
    // Stretched first and then shifted by one canvas width, so it keeps the page's size while its
    // left edge meets the right edge of the screen.
    edge->anchoredPosition = {Engine::kCanvasWidth, 0};
    pm.righScreenEdge = edge->Weak();
}

}  // namespace nolvi
