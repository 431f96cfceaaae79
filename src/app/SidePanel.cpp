/*
 * Slides the menu panel in and out and keeps the top bar in step with the current page. Update
 * turns pointer moves into a DragEvent and running totals, OnDrag moves the panel by them, and a
 * long enough drag, OnEndDrag or a button leads to Open or Close. Those two set isOpen, the bar's
 * buttons and the touch blockers, then hand the motion to Slide, whose end lifts BlockingImg.
 * Awake has to run first, since it stores the open position that Open slides back to.
 */
#include "app/SidePanel.h"

#include <cmath>

#include "app/MAPage.h"
#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/PageManager.h"
#include "app/PageTable.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "link/ScreenManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi {

namespace {

constexpr float kScreenWidth = Engine::kCanvasWidth;
constexpr float kOpenFraction = 0.4f;    // a drag this far opens the panel
constexpr float kCloseFraction = 0.15f;  // a drag this far left closes the open panel
constexpr float kFollowAfter = 40;       // the panel does not follow the first pixels
constexpr float kVerticalLimit = 150;    // a mostly vertical gesture ends the drag
constexpr float kEndAfter = 10;          // a shorter gesture was a tap
constexpr double kOpenSeconds = 0.25;
constexpr double kCloseSeconds = 0.4;
constexpr double kDragLockSeconds = 0.5;

// A node can still be locked after it was destroyed, as destruction waits for the end of the
// frame; such a node is left alone, and so is an unset reference.
void SetShown(const NodeRef& ref, bool shown) {
    if (auto n = ref.lock(); n && !n->IsDestroyed()) n->SetActive(shown);
}

// A node switched on under a hidden parent counts as not shown.
bool Shown(const NodeRef& ref) {
    auto n = ref.lock();
    return n && !n->IsDestroyed() && n->ActiveInHierarchy();
}

void SetInteractable(const NodeRef& ref, bool interactable) {
    if (auto n = ref.lock())
        if (auto* button = n->GetComponent<Button>()) button->interactable = interactable;
}

bool LoggedIn() {
    const LoginManager* login = LoginManager::instance;
    return login && login->isLoggedIn;
}

bool Switching() {
    const PageManager* pm = PageManager::instance;
    return pm && pm->switchingBetweenScreens;
}

// Gives nullptr also while there is no page manager or it has no page stack, so callers must test
// the result.
MAPage* CurrentPage() {
    PageManager* pm = PageManager::instance;
    return pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
}

}  // namespace

void SidePanel::DeclareWiring(WiringCheck& check) const {
    check.Reference("panelRec", panelRec);
    check.Reference("leftScreenEdge", leftScreenEdge);
    check.Reference("touchPanel", touchPanel);
    check.Reference("BlockingImg", BlockingImg);
    check.Reference("gradient", gradient);
    check.Reference("backButton", backButton);
    check.Reference("menuButton", menuButton);
    check.Reference("screenAppInfo", screenAppInfo);
    check.Reference("screenOK", screenOK);
    check.Reference("screenNOTOK", screenNOTOK);
    check.Reference("noScreen", noScreen);
    // An empty list would pass the loop below unnoticed, so an unset Ref is reported in its place.
    if (MenuButtons.empty()) check.Reference("MenuButtons[0]", Ref<MenuButton>());
    for (const auto& item : MenuButtons) check.Reference("MenuButtons[]", item);
    check.Reference("dashBoardButton", dashBoardButton);
    check.Reference("userLabel", userLabel);
    check.Reference("flag", flag);
    check.Reference("versionLabel", versionLabel);
    check.Reference("SettingsPanel", SettingsPanel);
}

float SidePanel::ClosedX() const {
    auto edge = leftScreenEdge.lock();
    return edge ? edge->anchoredPosition.x : 0.f;
}

// The click handlers hold a Ref and test it on each click, so a click that comes after the panel
// is gone does nothing.
void SidePanel::Awake() {
    if (auto back = backButton.lock()) {
        if (auto* button = back->GetComponent<Button>())
            button->onClick.Add([self = Ref<SidePanel>(this)] {
                // Above a popup or the wait overlay only the menu button acts.
                const SidePanel* me = self.Get();
                if (me && !me->block && PageManager::instance) PageManager::instance->GoBack();
            });
    }
    if (auto menu = menuButton.lock()) {
        if (auto* button = menu->GetComponent<Button>())
            button->onClick.Add([self = Ref<SidePanel>(this)] {
                if (SidePanel* me = self.Get()) me->Open();
            });
    }
    if (auto touch = touchPanel.lock()) {
        if (auto* button = touch->GetComponent<Button>())
            button->onClick.Add([self = Ref<SidePanel>(this)] {
                if (SidePanel* me = self.Get(); me && me->isOpen) me->Close();
            });
    }
    if (auto panel = panelRec.lock()) {
        // The scene places the panel open, so this is read before the next line moves it; in the
        // other order Open would slide to the closed x.
        initAnchorPos = panel->anchoredPosition;
        panel->anchoredPosition = {ClosedX(), initAnchorPos.y};
    }
    isOpen = false;
    SetShown(touchPanel, false);
    SetShown(BlockingImg, false);
    SetShown(backButton, false);
    SetScreenButton("off");
    SetShown(SettingsPanel, false);
    SetGradient(0);
}

// Being logged out closes an open panel and ends the frame's work before any input is read. While
// pages switch, no drag starts or moves on.
void SidePanel::Update() {
    if (!LoggedIn()) {
        if (isOpen) Close();
        return;
    }
    Input& input = GetEngine().GetInput();
    if (input.PointerWentDown()) {
        if (!Switching()) {
            dragEvent = DragEvent{input.PointerPosition(), {}};
            dragTraveled = 0;
            dragTraveledY = 0;
            followedThisGesture_ = false;
        }
    } else if (input.PointerHeld() && dragEvent) {
        if (!Switching()) {
            const Vec2 at = input.PointerPosition();
            dragEvent->delta = at - dragEvent->lastPosition;
            dragEvent->lastPosition = at;
            OnDrag();
        }
    } else if (input.PointerReleased() && dragEvent && std::fabs(dragTraveled) > kEndAfter) {
        // Reached only past 10 pixels of net horizontal travel; after a tap dragEvent stays until
        // the next press replaces it.
        OnEndDrag();
        dragEvent.reset();
    }
}

void SidePanel::OnDrag() {
    if (stopDrag || block || !dragEvent) return;
    const Vec2 delta = dragEvent->delta;
    // Rightward moves of an open panel are dropped whole: 100 left, 50 right and 60 left count as
    // -160, not -110.
    if (isOpen && delta.x > 0) return;
    dragTraveled += delta.x;
    dragTraveledY += delta.y;
    // The sum is signed, so up and down cancel out. Past 150 the drag is settled as if released,
    // and with dragEvent empty the rest of the press is ignored.
    if (std::fabs(dragTraveledY) > kVerticalLimit) {
        dragTraveledY = 0;
        OnEndDrag();
        dragEvent.reset();
        return;
    }
    // Moves of 30 and 20 make 50, and only the 20 reaches the panel, which therefore trails the
    // finger by the distance held back here.
    if (std::fabs(dragTraveled) < kFollowAfter) return;

    SetShown(backButton, false);
    if (!followedThisGesture_) {
        followedThisGesture_ = true;
        RefreshScreenStatus();
    }
    GetNode().SetAsLastSibling();
    if (auto panel = panelRec.lock()) panel->anchoredPosition.x += delta.x;
    // On a canvas 1000 wide the full darkness comes at 400: a drag of 200 gives 50 %, an opacity
    // of 0.25.
    SetGradient(dragTraveled / (kScreenWidth * kOpenFraction) * 100);
    if (dragTraveled > kScreenWidth * kOpenFraction) {
        // Set before Open so that further moves are ignored, and a release within the half second
        // only clears the totals in OnEndDrag instead of starting a second slide.
        stopDrag = true;
        Open();
        Invoke("AllowDrag", kDragLockSeconds, [this] { AllowDrag(); });
    }
}

void SidePanel::OnEndDrag() {
    if (stopDrag) {
        dragTraveled = 0;
        dragTraveledY = 0;
        return;
    }
    // A closed panel slides back, since opening by drag is decided in OnDrag. An open one closes
    // past 15 %: on a canvas 1000 wide, -160 closes it and -140 slides it open again.
    if (!isOpen || dragTraveled < -kScreenWidth * kCloseFraction)
        Close();
    else
        Open();
    dragTraveled = 0;
}

void SidePanel::RefreshScreenStatus() {
    if (ScreenManager* screens = ScreenManager::instance) screens->CheckScreenApp();
}

// The running slide is killed first, so that two tweens do not pull at the same position. The
// callback holds its own copy of BlockingImg and needs no live SidePanel. Callers show BlockingImg
// beforehand.
void SidePanel::Slide(Vec2 to, double seconds) {
    slide_.Kill();
    auto panel = panelRec.lock();
    if (!panel) return;
    slide_ = GetEngine().GetTweens().AnchorPos(*panel, to, seconds);
    slide_.OnComplete([blocking = BlockingImg] { SetShown(blocking, false); });
}

// Does nothing while pages switch. isOpen is true from the start of the slide, not from its end;
// BlockingImg covers the time between.
void SidePanel::Open() {
    if (Switching()) return;
    if (Text* label = versionLabel.Get()) {
        const auto& device = GetEngine().GetPlatform().device;
        const std::string version = device ? device->AppVersion() : std::string();
        // Gives for example "2.1 - SuperTest". The Normal type gets a name only if
        // CanDisplayAPIName returns one; with another type or no APIManager the label keeps its
        // text.
        if (const APIManager* api = APIManager::instance) {
            if (api->CurrentAppType == APIManager::AppType::SuperTest) {
                label->text = version + " - SuperTest";
            } else if (api->CurrentAppType == APIManager::AppType::Normal) {
                const auto name = APIManager::instance->CanDisplayAPIName();
                label->text = name ? version + " - " + *name : version;
            }
        }
    }
    SetShown(BlockingImg, true);
    isOpen = true;
    SetShown(touchPanel, true);
    SetShown(menuButton, false);
    SetShown(backButton, false);
    SetGradient(100);
    SetScreenButton("on");
    RefreshScreenStatus();
    Slide(initAnchorPos, kOpenSeconds);
}

// Also runs on a panel that is already closed, to slide it back after a short drag and set the top
// bar again for the current page.
void SidePanel::Close() {
    SetShown(SettingsPanel, false);
    SetShown(BlockingImg, true);
    MAPage* page = CurrentPage();
    if (page && page->useBackButton) ShowBackButton(page);
    ShowMenuButtonFor(page);
    // Has to follow ShowBackButton, which shows the status area again; on this page the area is
    // hidden while panelIsUp.
    if (page && page->Key() == "5-0")
        if (PageManager* pm = PageManager::instance)
            if (Cat5Manager* roads = pm->cat5Manager.Get(); roads && roads->panelIsUp)
                SetScreenButton("off");
    isOpen = false;
    SetShown(touchPanel, false);
    Slide({ClosedX(), initAnchorPos.y}, kCloseSeconds);
    SetGradient(0);
}

void SidePanel::SetGradient(float percentage) {
    if (Image* g = gradient.Get()) g->color = Color{0, 0, 0, percentage * 0.5f / 100};
}

void SidePanel::SetScreenButton(const std::string& status) {
    // Stored before the wait screen test: a status that arrives under the wait screen changes no
    // icon now, but ShowBackButton can apply it later. "on" and "off" are stored too, and
    // ShowBackButton then leaves the icons as they are.
    lastStatus = status;
    if (const PageManager* pm = PageManager::instance; pm && Shown(pm->waitScreen)) return;
    if (status == "ok" || status == "pb" || status == "noscreen") {
        SetShown(screenOK, status == "ok");
        SetShown(screenNOTOK, status == "pb");
        SetShown(noScreen, status == "noscreen");
    } else if (status == "off") {
        SetShown(screenAppInfo, false);
    } else if (status == "on") {
        SetShown(screenAppInfo, true);
    }
}

// Without a logged-in user the header keeps its last content. A user with no country, or a country
// with no sprite, gets no flag.
void SidePanel::SetUserInfo() {
    const LoginManager* login = LoginManager::instance;
    const auto user = login ? login->loggedInUserInfo : nullptr;
    if (!user) return;
    if (Image* f = flag.Get()) {
        const auto sprite =
            user->country ? PageManager::GetFlagSprite(user->country->code1) : std::nullopt;
        f->sprite = sprite.value_or("");
        // Without a sprite an image is a plain box: no flag rather than a blank one.
        f->GetNode().SetActive(sprite.has_value());
    }
    if (Text* label = userLabel.Get()) label->text = NolviUtils::ToUpper(user->short_name);
}

void SidePanel::OpenAccount() {
    PageManager* pm = PageManager::instance;
    Cat3Manager* account = pm ? pm->cat3Manager.Get() : nullptr;
    if (!account) {
        Log::Warning("SidePanel: no account pages to open");
        return;
    }
    // Closed first, so that the top bar is set for the page still current before the account page
    // opens.
    Close();
    account->OpenCatHomePage();
}

void SidePanel::StayInFront() {
    GetNode().SetAsLastSibling();
}

// The first entry of the category decides, and its index may depend on workoutEnabled.
int SidePanel::MenuIndexOf(const std::string& cat, bool workoutEnabled) {
    for (const PageTable* table : AllPageTables())
        for (const PageEntry& entry : *table)
            if (entry.category == cat) return entry.menu.For(workoutEnabled);
    return -1;
}

void SidePanel::ActivateMenuButton(const std::string& cat) {
    bool workoutEnabled = false;
    if (PageManager* pm = PageManager::instance)
        if (auto* roads = pm->cat5Manager.Get()) workoutEnabled = roads->IsWorkoutEnabled();
    selectedMenuIndex = MenuIndexOf(cat, workoutEnabled);
    // -1 equals no i, so a category without a menu item deselects every button. An unset entry is
    // skipped but keeps its place, as i must match the menu index.
    for (std::size_t i = 0; i < MenuButtons.size(); ++i)
        if (MenuButton* item = MenuButtons[i].Get()) {
            if (static_cast<int>(i) == selectedMenuIndex)
                item->Select();
            else
                item->Deselect();
        }
}

// Without a page the button is shown.
void SidePanel::ShowMenuButtonFor(const MAPage* page) {
    SetShown(menuButton, !(page && page->hideMenuButton));
}

void SidePanel::ShowBackButton(MAPage* page) {
    SetShown(screenAppInfo, true);
    const std::string status = lastStatus.value_or("");
    if (status.empty() || status == "ok" || status == "pb" || status == "noscreen") {
        SetShown(screenOK, status == "ok");
        SetShown(screenNOTOK, status == "pb");
        SetShown(noScreen, status.empty() || status == "noscreen");
    }
    SetShown(backButton, page && page->useBackButton);
    ShowMenuButtonFor(page);
}

void SidePanel::HideBackButton(MAPage* page) {
    SetShown(backButton, false);
    RefreshScreenStatus();
    ShowMenuButtonFor(page);
}

// Changes whether the buttons react, not whether they are shown; a node without a Button is passed
// over.
void SidePanel::BlockDisconnectButtons(bool blockButtons) {
    for (const NodeRef* ref : {&backButton, &screenOK, &screenNOTOK, &noScreen, &menuButton})
        SetInteractable(*ref, !blockButtons);
}

bool SidePanel::isSettingsPanelActive() const {
    return Shown(SettingsPanel);
}

void SidePanel::isSettingsPanelActive(bool value) {
    auto settings = SettingsPanel.lock();
    if (!settings) return;
    // ActiveSelf, unlike the ActiveInHierarchy behind the getter, ignores the parents: a panel
    // switched on under a hidden parent is switched off by true.
    settings->SetActive(value && !settings->ActiveSelf());
}

}  // namespace nolvi
