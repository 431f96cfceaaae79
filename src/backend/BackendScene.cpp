#include "app/App.h"
#include "app/Scenes.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi {

namespace {

// The developer test panel: a start view, then a login form of its own. Hidden at every start.
void BuildTestPanel(App& app, Node& mobileApp, LoginManager& login) {
    using namespace theme;
    NodePtr panel = app.CreateNode("TestPanel", &mobileApp);
    panel->Stretch();

    NodePtr start = ui::Panel(*panel, "StartPanel", kBackground);
    NodePtr startButton =
        ui::MakeButton(*start, "StartButton", {0.5f, 0.5f}, {0, 0}, {700, kPrimaryButton.height},
                       "Test panel", kPrimaryButton);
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
    ui::Label(*ui::Anchored(*main, "Title", {0.5f, 1}, {0, -200}, {1000, 100}), "Log in",
              kTitleText);
    auto& email =
        ui::MakeInput(*main, "LoginInputField", {0.5f, 1}, {0, -360}, {900, kInput.height});
    auto& password =
        ui::MakeInput(*main, "PasswordInputField", {0.5f, 1}, {0, -520}, {900, kInput.height});
    password.contentType = InputField::ContentType::Password;
    const auto hint = [](InputField& field, const char* text) {
        if (auto node = field.placeholder.lock())
            if (auto* label = node->GetComponent<Text>()) label->text = text;
    };
    hint(email, "E-mail");
    hint(password, "Password");
    ui::Label(*ui::Anchored(*main, "AutoConnectLabel", {0.5f, 1}, {-150, -680}, {600, kTouchMin}),
              "Log in by itself", kBodyText)
        .alignment = TextAlign::Left;
    auto& toggle = ui::MakeToggle(*main, "AutoConnectToggle", {0.5f, 1}, {300, -680});
    toggle.onValueChanged.Add([ref = Ref<LoginManager>(&login)](bool) {
        if (auto* l = ref.Get()) l->AutoConnectToggle();
    });
    NodePtr connect = ui::MakeButton(*main, "ConnectButton", {0.5f, 1}, {0, -860},
                                     {900, kPrimaryButton.height}, "Connect", kPrimaryButton);
    connect->GetComponent<Button>()->onClick.Add([ref = Ref<LoginManager>(&login)] {
        if (auto* l = ref.Get()) l->OnConnectButtonClick();
    });
    NodePtr toApp = ui::MakeButton(*main, "RealAppButton", {0.5f, 1}, {0, -1020},
                                   {900, kSecondaryButton.height}, "Close", kSecondaryButton);
    toApp->GetComponent<Button>()->onClick.Add([ref = Ref<LoginManager>(&login)] {
        if (auto* l = ref.Get()) {
            if (auto view = l->mainView.lock()) view->SetActive(false);
            l->ToRealAppClick();
        }
    });
    auto& status = ui::Label(*ui::Anchored(*main, "StatusLabel", {0.5f, 1}, {0, -1200}, {900, 200}),
                             "", kSecondaryText);

    login.startPanel = start->Weak();
    login.mainView = main->Weak();
    login.loginInputField = &email;
    login.passwordInputField = &password;
    login.statusLabel = &status;
    login.autoConnectToggle = &toggle;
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
        NodePtr screen = ui::Panel(*container, "Tutorial" + std::to_string(index++), kScrim);
        ui::Label(*ui::Anchored(*screen, "Text", {0.5f, 0.5f}, {0, 0}, {900, 400}), text,
                  kHeadingText);
        screen->SetActive(false);
        login.TutorialScreens.push_back(screen->Weak());
    }
    container->SetActive(false);
}

}  // namespace

void BuildBackendScene(App& app, Node& mobileApp) {
    app.CreateNode("APIManager", &mobileApp)->AddComponent<APIManager>();
    NodePtr node = app.CreateNode("LoginManager", &mobileApp);
    auto& userLogin = node->AddComponent<UserLogin>();
    auto& login = node->AddComponent<LoginManager>();
    login.userLogin = &userLogin;
    BuildTestPanel(app, mobileApp, login);
    BuildTutorialScreens(app, mobileApp, login);
}

}  // namespace nolvi
