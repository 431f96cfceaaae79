/*
 * Pairs the phone with a Screen App by PIN and manages the connected one. BuildCat1Scene makes the
 * keypad and manage pages and stores their parts in the Cat1Screen component. A code given to
 * OnPinCodeEntered first runs as a developer code, then goes to the server; an accepted PIN starts
 * a timer that AddScreenApp cancels when the Screen App arrives. The wait state set on entry must
 * be ended on each way out: refusal, timeout, quitting or pairing. Update resumes a ride from
 * these pages when the Screen App has fallen back to its menu.
 */
#include <string>

#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/Scenes.h"
#include "backend/APIManager.h"
#include "backend/records/AccountRecords.h"
#include "link/Cat1Screen.h"
#include "link/Keypad.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Settings.h"
#include "platform/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

// Screen App pages: going back from one skips the older Screen App steps.
const PageTable& Cat1Screen::Table() {
    // The table is static because callers receive a reference to it. Category and id together form
    // the names "1-0" and "1-1" that BuildCat1Scene looks up, so those have to change together.
    static const PageTable table = {
        {.category = "1",
         .id = "0",
         .title = "Pair a Screen App",
         .useBackButton = true,
         .back = BackRule::SkipOwnCategory()},
        {.category = "1",
         .id = "1",
         .title = "Screen App",
         .useBackButton = true,
         .back = BackRule::SkipOwnCategory()},
    };
    return table;
}

namespace {

constexpr Vec2 kTop{0.5f, 0};
constexpr float kRowWidth = 1000;
constexpr const char* kQualityGroup = "quality";
// The error line: a light red that reads on the dark page without taking the accent.
constexpr Color kErrorColor = Color::Rgb(255, 138, 128);
constexpr theme::TextStyle kErrorText{theme::kBodySize, kErrorColor};
constexpr Vec2 kDigitBox{170, 210};
constexpr float kDigitSize = 110;
constexpr Vec2 kKey{300, 170};
constexpr float kKeyGap = 30;
constexpr float kKeyTextSize = 64;

// The keypad page under its title: what to do, the four digits typed so far, the error line and the
// ten keys laid out as on a phone.
void BuildKeypadPage(Node& page, Cat1Screen& screen) {
    ui::Label(*ui::Anchored(page, "Instruction", kTop, {0, 390}, {kRowWidth, 120}),
              "Type the four-digit code that your Screen App shows.", theme::kSecondaryText);

    NodePtr pad = page.AddChild("Keypad");
    auto& keypad = pad->AddComponent<Keypad>();
    // Keypad and screen refer to each other: the keypad gets the screen here, and the screen uses
    // the keypad to show errors and to clear it.
    keypad.cat1Screen = &screen;
    screen.keypad = &keypad;

    NodePtr digits = ui::Anchored(page, "Digits", kTop, {0, 620}, {kRowWidth, kDigitBox.y});
    for (int i = 0; i < Keypad::nDigit; ++i) {
        // Centres the boxes around the middle of the row. With four digits and a step of 170 + 30
        // = 200, they stand at -300, -100, 100 and 300.
        const float x = (i - (Keypad::nDigit - 1) / 2.0f) * (kDigitBox.x + kKeyGap);
        NodePtr box = ui::Card(*digits, "Digit" + std::to_string(i), {0.5f, 0.5f}, {x, 0},
                               kDigitBox, theme::kSurface);
        Text& label = ui::Label(*box, Keypad::kEmptyDigit, {kDigitSize, theme::kText, true});
        // Labels are added from left to right, so a label's index is the position of its digit.
        keypad.pinsLabels.emplace_back(&label);
    }
    NodePtr error = ui::Anchored(page, "PinError", kTop, {0, 800}, {kRowWidth, 110});
    keypad.pinErrorMsg = &ui::Label(*error, "", kErrorText);
    error->SetActive(false);  // until an error

    NodePtr keys = ui::Anchored(page, "Keys", kTop, {0, 1250}, {kRowWidth, 4 * kKey.y});
    // The keys hold a Ref, so a press after the keypad is gone is ignored.
    Ref<Keypad> pressed(&keypad);
    for (int digit = 0; digit <= 9; ++digit) {
        // 1 2 3 / 4 5 6 / 7 8 9 / 0 in the middle of the last row.
        const int row = digit == 0 ? 3 : (digit - 1) / 3;
        const int column = digit == 0 ? 1 : (digit - 1) % 3;
        // Turns grid cells into offsets from the centre, with steps of 330 across and 200 down.
        // Digit 8 has row 2 and column 1 and lands at (0, 100); digit 0 has row 3 and lands at (0,
        // 300).
        const Vec2 at{(column - 1) * (kKey.x + kKeyGap), (row - 1.5f) * (kKey.y + kKeyGap)};
        theme::ButtonStyle style = theme::kSecondaryButton;
        style.label.size = kKeyTextSize;
        NodePtr key = ui::MakeButton(*keys, "Key" + std::to_string(digit), {0.5f, 0.5f}, at, kKey,
                                     std::to_string(digit), style);
        key->GetComponent<Button>()->onClick.Add([pressed, digit] {
            if (Keypad* k = pressed.Get()) k->OnKeyPress(digit);
        });
    }
}

// The manage page: the connected Screen App's name, its three quality choices and the
// disconnect.
void BuildManagePage(Node& page, Cat1Screen& screen) {
    NodePtr name = ui::Anchored(page, "ScreenAppName", kTop, {0, 420}, {kRowWidth, 160});
    screen.page1screenAppNameLabel = &ui::Label(*name, "", theme::kBodyText);

    NodePtr caption = ui::Anchored(page, "QualityCaption", kTop, {0, 560}, {kRowWidth, 60});
    ui::Label(*caption, "Render quality", theme::kSecondaryText);

    static const char* const kNames[] = {"Low", "Medium", "Ultra"};
    static const char* const kLabels[] = {"LOW", "MEDIUM", "ULTRA"};
    // Three buttons and the two gaps between them fill the row's width exactly.
    constexpr float kWidth = (kRowWidth - 2 * theme::kGap) / 3;
    Ref<Cat1Screen> self(&screen);
    for (int level = 0; level < 3; ++level) {
        const float x = (level - 1) * (kWidth + theme::kGap);
        NodePtr node =
            ui::MakeButton(page, std::string("Quality") + kNames[level], kTop, {x, 680},
                           {kWidth, theme::kTouchMin}, kLabels[level], theme::kSecondaryButton);
        auto& look = node->AddComponent<MenuButton>();
        look.ID = kQualityGroup;
        look.bgImg = node->GetComponent<Image>();
        look.bgImageDefaultColor = theme::kSurfaceRaised;
        look.bgImageSelectorColor = theme::kAccent;
        Button* button = node->GetComponent<Button>();
        button->onClick.Add([self, level] {
            if (Cat1Screen* s = self.Get()) s->SetQuality(level);
        });
        // Both vectors are filled in level order, so index 0 is Low and index 2 is Ultra.
        // SetQuality and RestrictButtons use the level as the index and depend on this.
        screen.qualityButtons.emplace_back(&look);
        screen.qualityButtonsSelect.emplace_back(button);
    }

    NodePtr disconnect =
        ui::MakeButton(page, "DisconnectButton", kTop, {0, 900}, {kRowWidth, theme::kTouchMin},
                       "DISCONNECT", theme::kSecondaryButton);
    disconnect->GetComponent<Button>()->onClick.Add([self] {
        if (Cat1Screen* s = self.Get()) s->DisconnnectScreenApp();
    });
}

ScreenManager* Screens() {
    return ScreenManager::instance;
}

Settings& Store(Component& c) {
    return *c.GetEngine().GetPlatform().settings;
}

// Deletes a present switch, sets an absent one to 1.
void ToggleSwitch(Settings& store, const std::string& key) {
    // The key's presence is the switch, not its value, so entering the same code a second time
    // undoes the first.
    if (store.HasKey(key))
        store.DeleteKey(key);
    else
        store.SetInt(key, 1);
}

}  // namespace

void BuildCat1Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat1Screen::Table());
    // The component has to exist before the pages are built, since both builders store labels and
    // buttons in it.
    auto& screen = scene.categories.AddChild("Cat1Screen")->AddComponent<Cat1Screen>();
    scene.pageManager.Cat1Screen = &screen;
    screen.homePage = CategoryScene::Find(pages, "1-0");
    screen.manageScreenPage = CategoryScene::Find(pages, "1-1");
    // If a page isn't found, its reference stays empty and its parts aren't built; the methods
    // below check for that.
    if (MAPage* home = screen.homePage.Get()) BuildKeypadPage(home->GetNode(), screen);
    if (MAPage* manage = screen.manageScreenPage.Get()) BuildManagePage(manage->GetNode(), screen);
}

std::string Cat1Screen::QualityKey(const ScreenApp& screenApp) {
    // The id keeps two Screen Apps of the same name apart: name "Den" with id "42" gives "Den_42".
    // Levels already stored are found only under this form, so changing it loses them.
    return screenApp.name + "_" + screenApp.uniqueID;
}

void Cat1Screen::AddScreenApp(const std::shared_ptr<ScreenApp>& screenApp) {
    // A null Screen App leaves the pairing timer running, so the attempt can still time out.
    if (!screenApp) return;
    // Without this the timer would later report a pairing timeout although the Screen App has
    // connected. The name must match the one given to Invoke in SubmitPin.
    CancelInvoke("CancelPinConnect");
    if (Keypad* pad = keypad.Get()) pad->Clear();
    PageManager* pm = PageManager::instance;
    // Ends the wait that OnPinCodeEntered began.
    if (pm) pm->Wait(false);
    if (ScreenManager* screens = Screens()) screens->ClickScreenAppConnectButton(screenApp);
    if (pm) pm->JumpToPage("2", "0");
}

void Cat1Screen::OpenCat1() {
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    MAPage* shown = pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
    // Works as a toggle: on the manage page it goes back, elsewhere it opens that page. The test
    // of shown matters because two null pointers would compare equal and trigger GoBack.
    if (shown && shown == manageScreenPage.Get()) {
        pm->GoBack();
        return;
    }
    MenuButton::DeselectCurrent("panel");
    ScreenManager* screens = Screens();
    // With nothing connected there is nothing to manage, so no page opens; the panel selection has
    // been dropped by then all the same.
    if (!screens || !screens->connectedScreenApp) return;
    if (Text* label = page1screenAppNameLabel.Get())
        label->text = PreScreenAppDevice + screens->connectedScreenApp->name;
    if (MAPage* manage = manageScreenPage.Get()) pm->JumpToPage(manage);
}

void Cat1Screen::SetQuality(int level) {
    ScreenManager* screens = Screens();
    SetQuality(level, screens ? screens->connectedScreenApp : nullptr);
}

void Cat1Screen::SetQuality(int level, const std::shared_ptr<ScreenApp>& forScreenApp) {
    // The level indexes the button vector below, so anything outside 0 to 2 is turned away before
    // it is sent, shown or stored.
    if (level < 0 || level > 2) {
        Log::Warning("Cat1Screen: quality level out of range: " + std::to_string(level));
        return;
    }
    if (MobileGateway* gateway = MobileGateway::instance) gateway->SetQuality(level);
    // The vector is empty if the manage page was never built; the level is then still sent and
    // stored.
    if (level < static_cast<int>(qualityButtons.size()))
        if (MenuButton* look = qualityButtons[level].Get()) look->Select();
    // Without a Screen App the level has been sent and marked, but it isn't remembered, as the
    // settings key is made from the app's name and id.
    if (!forScreenApp) return;  // nothing to store it for
    GetEngine().GetPlatform().settings->SetInt(QualityKey(*forScreenApp), level);
}

// Disables the choices above level: with level 1, Ultra is disabled and Low and Medium stay as
// they are. It doesn't enable anything again without reset, so raising the limit from 0 to 1 takes
// a call with reset first. With reset, level is ignored.
void Cat1Screen::RestrictButtons(int level, bool reset) {
    for (int i = 0; i < static_cast<int>(qualityButtonsSelect.size()); ++i) {
        Button* button = qualityButtonsSelect[i].Get();
        if (!button) continue;
        if (reset)
            button->interactable = true;
        else if (i > level)
            button->interactable = false;
    }
}

void Cat1Screen::DisconnnectScreenApp() {
    ScreenManager* screens = Screens();
    if (!screens || !screens->connectedScreenApp) return;
    // A copy of the pointer keeps the record alive through the steps below, even if one of them
    // clears connectedScreenApp.
    const std::shared_ptr<ScreenApp> connected = screens->connectedScreenApp;
    Log::Info("Cat1Screen: disconnecting from the Screen App");
    MobileGateway* gateway = MobileGateway::instance;
    PageManager* pm = PageManager::instance;
    CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr;
    // Riding mode is switched off here only while the gateway is still loading; ending the ride
    // further down happens in either case.
    if (gateway && gateway->isLoading && riding) riding->DisableRidingMode();
    if (gateway) gateway->SendDisconnect(connected->uniqueID);
    screens->registeredScreenApps.clear();
    if (riding) riding->ClickConfirmEndRideButton();
    screens->ClickScreenAppDisconnectButton(connected);
    if (SensorManager* sensors = SensorManager::instance) sensors->Reset();
}

std::string Cat1Screen::Code(const DeveloperCode& code) const {
    // A code stored in the settings under its key replaces the built-in one, which is just the
    // default. The const_cast is there because Store takes a non-const component; this method only
    // reads.
    return Store(const_cast<Cat1Screen&>(*this)).GetString(code.key, code.code);
}

void Cat1Screen::OnPinCodeEntered(const std::string& code) {
    if (ScreenManager* screens = Screens()) screens->registeredScreenApps.clear();
    if (PageManager* pm = PageManager::instance) pm->Wait(true);
    // The developer code runs first, and its result decides whether the app quits once the server
    // has answered. The code is sent to the server even when it matched one.
    const bool quitAfter = RunDeveloperCode(code);
    SubmitPin(code, quitAfter);
}

// Carries out the first developer code that matches and returns whether the app has to quit
// afterwards. The two server switches return true; the slope panel, the UDP switch and an ordinary
// PIN return false.
bool Cat1Screen::RunDeveloperCode(const std::string& code) {
    Settings& store = Store(*this);
    PageManager* pm = PageManager::instance;
    if (code == Code(kDefaultServerCode)) {
        ToggleSwitch(store, "DefaultServer");
        return true;
    }
    if (code == Code(kCustomServerCode)) {
        Log::Info("~~~~~Custom Private Event Server is enabled!");
        ToggleSwitch(store, "CustomPrivateEventServer");
        return true;
    }
    if (code == Code(kSlopePanelCode)) {
        if (pm) pm->JumpToPage("10", "0");
        if (SensorManager* sensors = SensorManager::instance)
            if (NodePtr panel = sensors->slopeDebugPanel.lock()) panel->SetActive(true);
        return false;
    }
    if (code == Code(kAlternateUdpCode)) {
        // Unlike the server switches, this one keeps a value: an absent key reads as 0, so the
        // first entry stores 1 and the next stores 0.
        const bool wasOn = store.GetInt("alternateUdp", 0) == 1;
        store.SetInt("alternateUdp", wasOn ? 0 : 1);
        const char* text = wasOn ? "UDP alternative net code is now disabled"
                                 : "UDP alternative net code is now active";
        if (pm)
            pm->ShowCustomPopup(
                "SuperTest", text,
                {PageManager::CustomPopupButton("Ok", std::function<void()>(), true)}, "Info",
                false, 200);
    }
    return false;
}

void Cat1Screen::SubmitPin(const std::string& code, bool quitAfter) {
    APIManager* api = APIManager::instance;
    Ref<Cat1Screen> self(this);
    // A switch that needs a fresh start still pairs first: its code may be the one shown.
    auto quit = [self, quitAfter] {
        Cat1Screen* me = self.Get();
        if (!quitAfter || !me) return;
        if (PageManager* pm = PageManager::instance) pm->Wait(false);
        me->GetEngine().GetPlatform().device->Quit();
    };
    // The shared way out for a refused PIN and for a missing API. The error is shown and the wait
    // ended before quit runs, so the keypad is usable again if the app stays open.
    auto refused = [self, quit] {
        if (Cat1Screen* me = self.Get())
            if (Keypad* pad = me->keypad.Get()) pad->SetPinError(kInvalidPinText);
        if (PageManager* pm = PageManager::instance) pm->Wait(false);
        quit();
    };
    if (!api) {
        refused();
        return;
    }
    // The error messages arrive as a record on a refusal and as "" otherwise: taken as they
    // come and read as the PIN's error record when they are one.
    api->Call<std::string, Json>(
        "auth/register_pin?pin=" + url::EncodeQueryValue(code), std::nullopt,
        [self, quit](const std::string& answer) {
            Log::Info("ping resp:" + answer);
            Cat1Screen* me = self.Get();
            if (!me) return;
            // Acceptance by the server isn't yet a connection, so the wait stays on. Either
            // AddScreenApp cancels this timer or it runs out and CancelPinConnect reports the
            // timeout.
            me->Invoke("CancelPinConnect", kPairingTimeOut, [self] {
                if (Cat1Screen* s = self.Get()) s->CancelPinConnect();
            });
            quit();
        },
        [refused](const std::string&, const Json& details) {
            APIDef::PinError pinError;
            std::string why;
            // The details may be an empty string instead of a record, so the type is checked
            // before reading. The first PIN message goes to the log only, as in ": expired"; the
            // keypad shows kInvalidPinText whatever the reason.
            if (details.is_object() && TryReadRecord(details, pinError) && !pinError.pin.empty())
                why = ": " + pinError.pin.front();
            Log::Info("Cat1Screen: the PIN was refused" + why);
            refused();
        });
}

void Cat1Screen::CancelPinConnect() {
    // Reached when no Screen App arrived in time. Ending the wait lets the rider try another code.
    if (Keypad* pad = keypad.Get()) pad->SetPinError(kPairingTimeOutText);
    if (PageManager* pm = PageManager::instance) pm->Wait(false);
}

void Cat1Screen::Update() {
    PageManager* pm = PageManager::instance;
    // Once: the resume opens the riding page, and until that shows this page is still current.
    if (!pm || !pm->PageStackManagement || pm->switchingBetweenScreens) return;
    const MAPage* shown = pm->PageStackManagement->CurrentPage();
    // The category covers both the keypad and the manage page.
    if (!shown || shown->category != "1") return;
    const CatXRiding* riding = pm->CatXRiding.Get();
    if (!riding || !riding->ridingModeEnabled) return;
    // As the start of a ride: the Screen App counts only while its status is fresh.
    if (!Cat5Manager::ScreenAppReady()) return;
    // Screens() and connectedScreenApp are used without a check of their own, so this line has to
    // stay behind the ScreenAppReady test.
    const auto status = Screens()->connectedScreenApp->latestStatus;
    // A ride is on here while the Screen App reports its menu, so the ride is resumed; in another
    // scene nothing happens.
    if (!status || status->payload.scene != "menu") return;
    if (Cat5Manager* roads = pm->cat5Manager.Get()) roads->ResumeRide();
}

}  // namespace nolvi
