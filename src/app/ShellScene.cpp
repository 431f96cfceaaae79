#include <string>
#include <vector>

#include "app/App.h"
#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/Scenes.h"
#include "app/SidePanel.h"
#include "app/VerticalOptionsPopup.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "home/Cat2Home.h"
#include "home/Cat4Equipment.h"
#include "home/Cat9Manager.h"
#include "link/Cat1Screen.h"
#include "link/MobileGateway.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat8Manager.h"

namespace nolvi {

// clang-format off
// MobileAPP (PageManager)
//   Pages                        pagesParent, inactive until the page manager starts
//     <cat>-<id>/Title           one placeholder page per key
//     10-0/RidingArea            shown while a ride runs
//   Categories/<manager>         the page managers of the categories
//   MobileGateway
//   SidePanel/TopBar/BackButton, MenuButton
//   DeselectPanel                under an open drop-down list; a touch closes the list
//   CustomPopup                  Box, Title, Message, Spinner, InputField, Buttons/<label>,
//                                ButtonTemplate
//   VerticalOptionsPopupTemplate Box, Title, Options/OptionButton; copied as VerticalOptionsPopup
//   WaitScreen/Spinner
//   NoInternetPopUp/Box, Message
//   RightScreenEdge              a page-sized marker lying just right of the screen
// clang-format on
namespace {

struct PagePlaceholder {
    const char* category;
    const char* id;
    const char* title;
    bool useBackButton;
};

// The placeholder pages; the categories' own pages replace them.
const std::vector<PagePlaceholder> kPages = {
    {"1", "0", "Screen Apps", true},    {"1", "1", "Pairing", true},
    {"2", "0", "Home", false},          {"3", "0", "Profile", true},
    {"3", "1", "Login", false},         {"4", "0", "Equipment", true},
    {"5", "0", "Roads", true},          {"6", "0", "Events", true},
    {"6", "2", "Organise event", true}, {"6", "3", "Event sign-up", true},
    {"6", "4", "Event detail", true},   {"7", "0", "Private events", false},
    {"8", "0", "Orvane roads", true},   {"9", "0", "Workouts", true},
    {"10", "0", "Riding", true},        {"10", "1", "Ride summary", true},
};

const Color kPageColor = Color::Rgb(34, 36, 44);
const Color kPanelColor = Color::Rgb(250, 250, 252);
const Color kAccentColor = Color::Rgb(236, 94, 38);
const Color kDimColor = Color{0, 0, 0, 0.6f};
const Color kDarkText = Color::Rgb(30, 30, 36);

NodePtr Child(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    NodePtr n = parent.AddChild(name);
    n->anchorMin = n->anchorMax = anchor;
    n->anchoredPosition = pos;
    n->sizeDelta = size;
    return n;
}

NodePtr Stretched(Node& parent, const std::string& name) {
    NodePtr n = parent.AddChild(name);
    n->Stretch();
    return n;
}

Text& Label(Node& node, const std::string& text, float size, Color color) {
    auto& t = node.AddComponent<Text>(text, size);
    t.color = color;
    return t;
}

// A button with a label as its first child.
NodePtr MakeButton(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size,
                   const std::string& label, Color color) {
    NodePtr b = Child(parent, name, anchor, pos, size);
    b->AddComponent<Image>().color = color;
    b->AddComponent<Button>();
    NodePtr l = Stretched(*b, "Label");
    Label(*l, label, 40, Color::White());
    return b;
}

NodePtr BuildPopup(Node& root, PageManager& pm) {
    NodePtr popup = Stretched(root, "CustomPopup");
    popup->AddComponent<Image>().color = kDimColor;  // modal: takes the touches around the box
    NodePtr box = Child(*popup, "Box", {0.5f, 0.5f}, {0, 0}, {900, 760});
    box->AddComponent<Image>().color = kPanelColor;

    NodePtr title = Child(*popup, "Title", {0.5f, 0.5f}, {0, -300}, {820, 80});
    Text& titleText = Label(*title, "", 48, kDarkText);
    titleText.bold = true;
    NodePtr message = Child(*popup, "Message", {0.5f, 0.5f}, {0, -120}, {820, 280});
    Text& messageText = Label(*message, "", 38, kDarkText);
    NodePtr spinner = Child(*popup, "Spinner", {0.5f, 0.5f}, {0, 60}, {90, 90});
    spinner->AddComponent<Image>().color = kAccentColor;

    NodePtr input = Child(*popup, "InputField", {0.5f, 0.5f}, {0, 160}, {820, 100});
    input->AddComponent<Image>().color = Color::Rgb(225, 225, 232);
    auto& field = input->AddComponent<InputField>();
    NodePtr inputText = Stretched(*input, "Text");
    Label(*inputText, "", 38, kDarkText).alignment = TextAlign::Left;
    NodePtr placeholder = Stretched(*input, "Placeholder");
    Label(*placeholder, "", 38, Color::Rgb(140, 140, 150)).alignment = TextAlign::Left;
    field.textComponent = inputText->Weak();
    field.placeholder = placeholder->Weak();

    NodePtr buttons = Child(*popup, "Buttons", {0.5f, 0.5f}, {0, 300}, {820, 110});
    auto& row = buttons->AddComponent<HorizontalLayoutGroup>();
    row.spacing = 20;
    row.childControlWidth = true;
    row.childControlHeight = true;
    NodePtr tmpl =
        MakeButton(*popup, "ButtonTemplate", {0.5f, 0.5f}, {0, 0}, {260, 110}, "", kAccentColor);
    tmpl->SetActive(false);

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

void BuildVerticalOptionsTemplate(Node& root, PageManager& pm) {
    NodePtr popup = Stretched(root, "VerticalOptionsPopupTemplate");
    popup->AddComponent<Image>().color = kDimColor;
    NodePtr box = Child(*popup, "Box", {0.5f, 0.5f}, {0, 0}, {860, 1100});
    box->AddComponent<Image>().color = kPanelColor;
    NodePtr title = Child(*popup, "Title", {0.5f, 0.5f}, {0, -470}, {780, 90});
    Text& titleText = Label(*title, "", 46, kDarkText);
    titleText.bold = true;
    NodePtr options = Child(*popup, "Options", {0.5f, 0.5f}, {0, 60}, {780, 900});
    auto& column = options->AddComponent<VerticalLayoutGroup>();
    column.spacing = 20;
    column.childControlWidth = true;
    NodePtr option =
        MakeButton(*options, "OptionButton", {0.5f, 0.5f}, {0, 0}, {780, 120}, "", Color::White());
    option->SetActive(false);

    auto& vop = popup->AddComponent<VerticalOptionsPopup>();
    vop.TitleText = &titleText;
    vop.OptionButton = option->GetComponent<Button>();
    vop._optionButtonColor = kAccentColor;
    vop._closeButtonColor = Color::Rgb(120, 120, 130);
    pm.verticalOptionsPopupTemplate = popup->Weak();
    popup->SetActive(false);
}

}  // namespace

void BuildShellScene(App& app, Node& mobileApp) {
    (void)app;
    auto& pm = mobileApp.AddComponent<PageManager>();

    // Pages.
    NodePtr pagesParent = Stretched(mobileApp, "Pages");
    pagesParent->SetActive(false);
    pm.pagesParent = pagesParent->Weak();
    std::vector<MAPage*> pages;
    for (const auto& entry : kPages) {
        NodePtr node = Stretched(*pagesParent, std::string(entry.category) + "-" + entry.id);
        node->AddComponent<Image>().color = kPageColor;
        auto& page = node->AddComponent<MAPage>();
        page.pageManager = &pm;
        page.category = entry.category;
        page.ID = entry.id;
        page.useBackButton = entry.useBackButton;
        NodePtr title = Child(*node, "Title", {0.5f, 0}, {0, 260}, {1000, 100});
        Label(*title, entry.title, 56, Color::White());
        pages.push_back(&page);
    }
    auto page = [&](const std::string& key) -> MAPage* {
        for (MAPage* p : pages)
            if (p->Key() == key) return p;
        return nullptr;
    };
    NodePtr ridingArea = Stretched(page("10-0")->GetNode(), "RidingArea");
    ridingArea->SetActive(false);

    // The page managers of the categories.
    NodePtr categories = Stretched(mobileApp, "Categories");
    pm.Cat1Screen = &categories->AddChild("Cat1Screen")->AddComponent<Cat1Screen>();
    auto& home = categories->AddChild("Cat2Home")->AddComponent<Cat2Home>();
    home.homePage = page("2-0");
    pm.cat2Home = &home;
    auto& account = categories->AddChild("Cat3Manager")->AddComponent<Cat3Manager>();
    account.pages = {page("3-0"), page("3-1")};
    pm.cat3Manager = &account;
    pm.cat4Equipment = &categories->AddChild("Cat4Equipment")->AddComponent<Cat4Equipment>();
    pm.cat5Manager = &categories->AddChild("Cat5Manager")->AddComponent<Cat5Manager>();
    pm.Cat6Manager = &categories->AddChild("Cat6Manager")->AddComponent<Cat6Manager>();
    pm.Cat8Manager = &categories->AddChild("Cat8Manager")->AddComponent<Cat8Manager>();
    pm.Cat9Manager = &categories->AddChild("Cat9Manager")->AddComponent<Cat9Manager>();
    auto& riding = categories->AddChild("CatXRiding")->AddComponent<CatXRiding>();
    riding.ridingArea = ridingArea->Weak();
    pm.CatXRiding = &riding;
    pm.loginManager = mobileApp.GetComponentInChildren<LoginManager>(true);

    mobileApp.AddChild("MobileGateway")->AddComponent<MobileGateway>();

    // The top bar of the side panel.
    NodePtr side = Stretched(mobileApp, "SidePanel");
    auto& panel = side->AddComponent<SidePanel>();
    NodePtr bar = Child(*side, "TopBar", {0.5f, 0}, {0, 80}, {1080, 160});
    bar->AddComponent<Image>().color = Color::Rgb(22, 22, 28);
    NodePtr back =
        MakeButton(*bar, "BackButton", {0, 0.5f}, {90, 0}, {140, 120}, "<", Color::Rgb(60, 60, 70));
    NodePtr menu = MakeButton(*bar, "MenuButton", {1, 0.5f}, {-90, 0}, {140, 120}, "=",
                              Color::Rgb(60, 60, 70));
    panel.backButton = back->Weak();
    panel.menuButton = menu->Weak();
    pm.sidePanel = &panel;

    NodePtr deselect = Stretched(mobileApp, "DeselectPanel");
    deselect->AddComponent<Image>().color = Color::Clear();
    deselect->AddComponent<Button>().onClick.Add([ref = Ref<PageManager>(&pm)] {
        if (PageManager* p = ref.Get()) p->DisableDropDown();
    });
    deselect->SetActive(false);
    pm.deselectPanel = deselect->Weak();

    BuildPopup(mobileApp, pm);
    BuildVerticalOptionsTemplate(mobileApp, pm);

    NodePtr wait = Stretched(mobileApp, "WaitScreen");
    wait->AddComponent<Image>().color = Color{0, 0, 0, 0.5f};
    Child(*wait, "Spinner", {0.5f, 0.5f}, {0, 0}, {140, 140})->AddComponent<Image>().color =
        kAccentColor;
    wait->SetActive(false);
    pm.waitScreen = wait->Weak();

    NodePtr offline = Stretched(mobileApp, "NoInternetPopUp");
    offline->AddComponent<Image>().color = kDimColor;
    Child(*offline, "Box", {0.5f, 0.5f}, {0, 0}, {900, 420})->AddComponent<Image>().color =
        kPanelColor;
    NodePtr offlineText = Child(*offline, "Message", {0.5f, 0.5f}, {0, 0}, {820, 300});
    Label(*offlineText, "No internet connection. Please check your network.", 40, kDarkText);
    offline->SetActive(false);
    pm.NoInternetPopUp = offline->Weak();

    NodePtr edge = Stretched(mobileApp, "RightScreenEdge");
    edge->anchoredPosition = {Engine::kCanvasWidth, 0};
    pm.righScreenEdge = edge->Weak();
}

}  // namespace nolvi
