/*
 * Builds the nodes of the backend part of the scene in code: the API, preference, login and ride
 * managers, a developer test panel and the tutorial screens. BuildBackendScene creates the
 * managers first and passes the login and ride managers to the builders, which make the views and
 * then store references to them in the managers. Control runs the other way at run time: button
 * handlers hold a checked reference to a manager and call its methods. The managers get weak
 * references to nodes, so the node tree has to keep the views alive.
 */
#include "app/App.h"
#include "app/Scenes.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/RiderPrefs.h"
#include "backend/UserLogin.h"
#include "backend/WebImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "ride/RideManager.h"
#include "roads_events/RoadMenuItem.h"

namespace nolvi {

namespace {

// A road card of the test panel's road list: banner strip, name, country and flag.
NodePtr BuildRoadCardTemplate(Node& parent) {
    using namespace theme;
    NodePtr card = ui::Anchored(parent, "RoadMenuItemTemplate", {0.5f, 0}, {0, 0}, {900, 110});
    card->AddComponent<Image>().color = kSurface;
    card->AddComponent<Button>();
    auto& item = card->AddComponent<RoadMenuItem>();
    NodePtr banner = ui::Anchored(*card, "Banner", {0, 0.5f}, {100, 0}, {180, 110});
    banner->AddComponent<RawImage>().color = Color::Clear();  // until the picture arrives
    // Sits on the same node as the RawImage above. The item keeps a pointer to it, as it does to
    // the labels and the flag, so whoever fills a card needs no lookup by name.
    item.webImage = &banner->AddComponent<WebImage>();
    Text& name =
        ui::Label(*ui::Anchored(*card, "Name", {0, 0.5f}, {540, -18}, {620, 56}), "", kBodyText);
    name.alignment = TextAlign::Left;
    Text& country = ui::Label(*ui::Anchored(*card, "Country", {0, 0.5f}, {580, 28}, {540, 40}), "",
                              kSecondaryText);
    country.alignment = TextAlign::Left;
    auto& flag = ui::Anchored(*card, "Flag", {0, 0.5f}, {265, 28}, {50, 36})->AddComponent<Image>();
    flag.preserveAspect = true;
    item.nameLabel = &name;
    item.countryLabel = &country;
    item.countryflag = &flag;
    // Stays hidden because it is a pattern for cards, not a card of the list. It hangs under the
    // parent, so the weak reference taken in BuildRoadList outlasts the pointer returned here.
    card->SetActive(false);
    return card;
}

// Under the test panel's login form: the started roads, a ride button for the tapped one and
// an end-ride button, with a status line of their own.
void BuildRoadList(Node& main, RideManager& rides) {
    using namespace theme;
    ui::Label(*ui::Anchored(main, "RoadsTitle", {0.5f, 0}, {0, 1260}, {900, 60}), "Roads",
              kHeadingText)
        .alignment = TextAlign::Left;
    NodePtr list = ui::Anchored(main, "RoadList", {0.5f, 0}, {0, 1490}, {900, 360});
    // Clips the rows to the 360-high window. Three cards of 110 with two gaps of 10 take 350 and
    // fit; with a fourth the column is 470 high and has to be scrolled.
    list->AddComponent<RectMask>();
    auto& scroll = list->AddComponent<ScrollRect>();
    scroll.horizontal = false;
    NodePtr rows = ui::Anchored(*list, "Rows", {0.5f, 0}, {0, 0}, {900, 360});
    // Puts the pivot on the edge the column is anchored to, so it grows from that edge as cards
    // are added and its first row stays in place.
    rows->pivot = {0.5f, 0};
    auto& column = rows->AddComponent<VerticalLayoutGroup>();
    column.fitToChildren = true;
    column.spacing = 10;
    // The scroll view moves this node, and the same node is given to the ride manager as the
    // parent for its cards. The two must stay the same, or the cards would not scroll.
    scroll.content = rows->Weak();
    rides.roadListParent = rows->Weak();
    rides.roadMenuItemTemplate = BuildRoadCardTemplate(main)->Weak();

    // The two buttons are 460 apart and 440 wide, which leaves a gap of 20 and makes the pair 900
    // wide, the same as the list above.
    NodePtr ride = ui::MakeButton(main, "RideButton", {0.5f, 0}, {-230, 1750},
                                  {440, kPrimaryButton.height}, "Ride", kPrimaryButton);
    ride->GetComponent<Button>()->onClick.Add([ref = Ref<RideManager>(&rides)] {
        if (auto* r = ref.Get()) r->JoinRide();
    });
    NodePtr end = ui::MakeButton(main, "EndRideButton", {0.5f, 0}, {230, 1750},
                                 {440, kSecondaryButton.height}, "End ride", kSecondaryButton);
    end->GetComponent<Button>()->onClick.Add([ref = Ref<RideManager>(&rides)] {
        if (auto* r = ref.Get()) r->LeaveRide();
    });
    auto& status =
        ui::Label(*ui::Anchored(main, "RoadStatusLabel", {0.5f, 0}, {0, 1860}, {900, 60}), "",
                  kSecondaryText);
    // The ride manager gets the buttons and the status line themselves, so it can change them
    // later without searching the tree.
    rides.rideButton = ride->GetComponent<Button>();
    rides.endRideButton = end->GetComponent<Button>();
    rides.statusLabel = &status;
    // The buttons show once a road is tapped or joined.
    ride->SetActive(false);
    end->SetActive(false);
}

// The developer test panel: a start view, then a login form of its own. Hidden at every start.
void BuildTestPanel(App& app, Node& mobileApp, LoginManager& login, RideManager& rides) {
    using namespace theme;
    NodePtr panel = app.CreateNode("TestPanel", &mobileApp);
    panel->Stretch();

    NodePtr start = ui::Panel(*panel, "StartPanel", kBackground);
    NodePtr startButton =
        ui::MakeButton(*start, "StartButton", {0.5f, 0.5f}, {0, 0}, {700, kPrimaryButton.height},
                       "Test panel", kPrimaryButton);
    // Captures a Ref rather than the manager's address, and checks it on each press. The other
    // handlers in this file follow the same pattern.
    startButton->GetComponent<Button>()->onClick.Add([ref = Ref<LoginManager>(&login)] {
        if (auto* l = ref.Get()) l->OnStartPanelClick();
    });
    NodePtr realApp =
        ui::MakeButton(*start, "RealAppButton", {0.5f, 0.5f}, {0, -200},
                       {700, kSecondaryButton.height}, "To the app", kSecondaryButton);
    realApp->GetComponent<Button>()->onClick.Add([ref = Ref<LoginManager>(&login)] {
        if (auto* l = ref.Get()) l->ToRealAppClick();
    });

    NodePtr main = ui::Panel(*panel, "MainView", kBackground);
    ui::Label(*ui::Anchored(*main, "Title", {0.5f, 0}, {0, 200}, {1000, 100}), "Log in",
              kTitleText);
    auto& email =
        ui::MakeInput(*main, "LoginInputField", {0.5f, 0}, {0, 360}, {900, kInput.height});
    auto& password =
        ui::MakeInput(*main, "PasswordInputField", {0.5f, 0}, {0, 520}, {900, kInput.height});
    password.contentType = InputField::ContentType::Password;
    // Changes the text of a field's placeholder. A field without a placeholder node, or whose node
    // has no Text, is left as it is.
    const auto hint = [](InputField& field, const char* text) {
        if (auto node = field.placeholder.lock())
            if (auto* label = node->GetComponent<Text>()) label->text = text;
    };
    hint(email, "E-mail");
    hint(password, "Password");
    ui::Label(*ui::Anchored(*main, "AutoConnectLabel", {0.5f, 0}, {-150, 680}, {600, kTouchMin}),
              "Log in by itself", kBodyText)
        .alignment = TextAlign::Left;
    auto& toggle = ui::MakeToggle(*main, "AutoConnectToggle", {0.5f, 0}, {300, 680});
    // The new value is dropped here; the manager is given the toggle itself below and can read the
    // state from it.
    toggle.onValueChanged.Add([ref = Ref<LoginManager>(&login)](bool) {
        if (auto* l = ref.Get()) l->AutoConnectToggle();
    });
    NodePtr connect = ui::MakeButton(*main, "ConnectButton", {0.5f, 0}, {0, 860},
                                     {900, kPrimaryButton.height}, "Connect", kPrimaryButton);
    connect->GetComponent<Button>()->onClick.Add([ref = Ref<LoginManager>(&login)] {
        if (auto* l = ref.Get()) l->OnConnectButtonClick();
    });
    NodePtr toApp = ui::MakeButton(*main, "RealAppButton", {0.5f, 0}, {0, 1020},
                                   {900, kSecondaryButton.height}, "Close", kSecondaryButton);
    toApp->GetComponent<Button>()->onClick.Add([ref = Ref<LoginManager>(&login)] {
        // This button hides the main view before it goes to the app, a step the start panel's
        // button does not take. The view is looked up at press time, so it does not matter that
        // mainView is set further down.
        if (auto* l = ref.Get()) {
            if (auto view = l->mainView.lock()) view->SetActive(false);
            l->ToRealAppClick();
        }
    });
    auto& status = ui::Label(*ui::Anchored(*main, "StatusLabel", {0.5f, 0}, {0, 1150}, {900, 100}),
                             "", kSecondaryText);

    // Hands the finished views to the login manager. The fields are components of nodes under the
    // panel, so these references are good as long as the panel exists.
    login.startPanel = start->Weak();
    login.mainView = main->Weak();
    login.loginInputField = &email;
    login.passwordInputField = &password;
    login.statusLabel = &status;
    login.autoConnectToggle = &toggle;
    // Comes last because the road list is placed inside the main view, below the login form.
    BuildRoadList(*main, rides);
}

// The onboarding's tutorial screens, shown one at a time over the app.
void BuildTutorialScreens(App& app, Node& mobileApp, LoginManager& login) {
    using namespace theme;
    NodePtr container = app.CreateNode("TutorialScreens", &mobileApp);
    container->Stretch();
    static const char* const kTexts[] = {
        "Pair your phone with the Screen App to ride.",
        "Connect your sensors and trainer from the equipment page.",
        "Join an event or pick a road, then start riding.",
    };
    int index = 0;
    for (const char* text : kTexts) {
        // The counter goes up after use, so the screens are named Tutorial0, Tutorial1 and
        // Tutorial2.
        NodePtr screen = ui::Panel(*container, "Tutorial" + std::to_string(index++), kScrim);
        ui::Label(*ui::Anchored(*screen, "Text", {0.5f, 0.5f}, {0, 0}, {900, 400}), text,
                  kHeadingText);
        screen->SetActive(false);
        // The order of the texts becomes the order in TutorialScreens. A new text needs no other
        // change here, but building twice for one manager would list the screens twice.
        login.TutorialScreens.push_back(screen->Weak());
    }
    // The container is hidden as well as each screen, so showing one means activating both.
    container->SetActive(false);
}

}  // namespace

void BuildBackendScene(App& app, Node& mobileApp) {
    app.CreateNode("APIManager", &mobileApp)->AddComponent<APIManager>();
    app.CreateNode("RiderPrefs", &mobileApp)->AddComponent<RiderPrefs>();
    NodePtr node = app.CreateNode("LoginManager", &mobileApp);
    // Added before the login manager, which is given a pointer to it below. Both sit on one node
    // and so share its lifetime.
    auto& userLogin = node->AddComponent<UserLogin>();
    auto& login = node->AddComponent<LoginManager>();
    login.userLogin = &userLogin;
    // The rider bookkeeping lives as long as the app; its older road list is the test panel's.
    auto& rides = app.CreateNode("RideManager", &mobileApp)->AddComponent<RideManager>();
    // Needs both managers to exist already, since the panel's handlers and views are tied to them
    // while it is built.
    BuildTestPanel(app, mobileApp, login, rides);
    BuildTutorialScreens(app, mobileApp, login);
}

}  // namespace nolvi
