#include <string>

#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/Scenes.h"
#include "link/Cat1Screen.h"
#include "link/MobileGateway.h"
#include "link/ScreenManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/CatXRiding.h"

namespace nolvi {

// Screen App pages: going back from one skips the older Screen App steps.
const PageTable& Cat1Screen::Table() {
    static const PageTable table = {
        {.category = "1",
         .id = "0",
         .title = "Screen Apps",
         .useBackButton = true,
         .back = BackRule::SkipOwnCategory()},
        {.category = "1",
         .id = "1",
         .title = "Pairing",
         .useBackButton = true,
         .back = BackRule::SkipOwnCategory()},
    };
    return table;
}

namespace {

constexpr Vec2 kTop{0.5f, 0};
constexpr float kRowWidth = 1000;
constexpr const char* kQualityGroup = "quality";

// The manage page: the connected Screen App's name and its three quality choices.
void BuildManagePage(Node& page, Cat1Screen& screen) {
    NodePtr name = ui::Anchored(page, "ScreenAppName", kTop, {0, 420}, {kRowWidth, 160});
    screen.page1screenAppNameLabel = &ui::Label(*name, "", theme::kBodyText);

    NodePtr caption = ui::Anchored(page, "QualityCaption", kTop, {0, 560}, {kRowWidth, 60});
    ui::Label(*caption, "Render quality", theme::kSecondaryText);

    static const char* const kLabels[] = {"Low", "Medium", "Ultra"};
    constexpr float kWidth = (kRowWidth - 2 * theme::kGap) / 3;
    Ref<Cat1Screen> self(&screen);
    for (int level = 0; level < 3; ++level) {
        const float x = (level - 1) * (kWidth + theme::kGap);
        NodePtr node =
            ui::MakeButton(page, std::string("Quality") + kLabels[level], kTop, {x, 680},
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
        screen.qualityButtons.emplace_back(&look);
        screen.qualityButtonsSelect.emplace_back(button);
    }
}

ScreenManager* Screens() {
    return ScreenManager::instance;
}

}  // namespace

void BuildCat1Scene(CategoryScene& scene) {
    const auto pages = scene.AddPages(Cat1Screen::Table());
    auto& screen = scene.categories.AddChild("Cat1Screen")->AddComponent<Cat1Screen>();
    scene.pageManager.Cat1Screen = &screen;
    screen.manageScreenPage = CategoryScene::Find(pages, "1-0");
    screen.homePage = CategoryScene::Find(pages, "1-1");
    if (MAPage* manage = screen.manageScreenPage.Get()) BuildManagePage(manage->GetNode(), screen);
}

std::string Cat1Screen::QualityKey(const ScreenApp& screenApp) {
    return screenApp.name + "_" + screenApp.uniqueID;
}

void Cat1Screen::AddScreenApp(const std::shared_ptr<ScreenApp>& screenApp) {
    if (!screenApp) return;
    CancelInvoke("CancelPinConnect");
    PageManager* pm = PageManager::instance;
    if (pm) pm->Wait(false);
    if (ScreenManager* screens = Screens()) screens->ClickScreenAppConnectButton(screenApp);
    if (pm) pm->JumpToPage("2", "0");
}

void Cat1Screen::OpenCat1() {
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    MAPage* shown = pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
    if (shown && shown == manageScreenPage.Get()) {
        pm->GoBack();
        return;
    }
    MenuButton::DeselectCurrent("panel");
    ScreenManager* screens = Screens();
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
    if (level < 0 || level > 2) {
        Log::Warning("Cat1Screen: quality level out of range: " + std::to_string(level));
        return;
    }
    if (MobileGateway* gateway = MobileGateway::instance) gateway->SetQuality(level);
    if (level < static_cast<int>(qualityButtons.size()))
        if (MenuButton* look = qualityButtons[level].Get()) look->Select();
    if (!forScreenApp) return;  // nothing to store it for
    GetEngine().GetPlatform().settings->SetInt(QualityKey(*forScreenApp), level);
}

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
    const std::shared_ptr<ScreenApp> connected = screens->connectedScreenApp;
    Log::Info("Cat1Screen: disconnecting from the Screen App");
    MobileGateway* gateway = MobileGateway::instance;
    PageManager* pm = PageManager::instance;
    if (gateway && gateway->isLoading && pm)
        if (CatXRiding* riding = pm->CatXRiding.Get()) riding->DisableRidingMode();
    if (gateway) gateway->SendDisconnect(connected->uniqueID);
    screens->registeredScreenApps.clear();
    screens->ClickScreenAppDisconnectButton(connected);
}

}  // namespace nolvi
