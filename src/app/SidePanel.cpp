#include "app/SidePanel.h"

#include <cmath>
#include <cstdint>

#include "app/MAPage.h"
#include "app/MenuButton.h"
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

void SetShown(const NodeRef& ref, bool shown) {
    if (auto n = ref.lock(); n && !n->IsDestroyed()) n->SetActive(shown);
}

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

MAPage* CurrentPage() {
    PageManager* pm = PageManager::instance;
    return pm && pm->PageStackManagement ? pm->PageStackManagement->CurrentPage() : nullptr;
}

// The upper case of the code points riders' names use (Latin, Greek, Cyrillic); others stay.
std::uint32_t UpperCodePoint(std::uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x3B1 && c <= 0x3C9) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point at i and its length in bytes; length 0 when the bytes there are no valid
// UTF-8 sequence.
std::pair<std::uint32_t, std::size_t> DecodeAt(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = 0;
    std::uint32_t c = 0;
    std::uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return {0, 0};
    }
    if (i + len > s.size()) return {0, 0};
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, len};
}

}  // namespace

std::string SidePanel::UpperUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto [c, len] = DecodeAt(text, i);
        if (len == 0) {
            out += text[i++];
            continue;
        }
        AppendUtf8(out, UpperCodePoint(c));
        i += len;
    }
    return out;
}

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
        OnEndDrag();
        dragEvent.reset();
    }
}

void SidePanel::OnDrag() {
    if (stopDrag || block || !dragEvent) return;
    const Vec2 delta = dragEvent->delta;
    if (isOpen && delta.x > 0) return;
    dragTraveled += delta.x;
    dragTraveledY += delta.y;
    if (std::fabs(dragTraveledY) > kVerticalLimit) {
        dragTraveledY = 0;
        OnEndDrag();
        dragEvent.reset();
        return;
    }
    if (std::fabs(dragTraveled) < kFollowAfter) return;

    SetShown(backButton, false);
    if (!followedThisGesture_) {
        followedThisGesture_ = true;
        RefreshScreenStatus();
    }
    GetNode().SetAsLastSibling();
    if (auto panel = panelRec.lock()) panel->anchoredPosition.x += delta.x;
    SetGradient(dragTraveled / (kScreenWidth * kOpenFraction) * 100);
    if (dragTraveled > kScreenWidth * kOpenFraction) {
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
    if (!isOpen || dragTraveled < -kScreenWidth * kCloseFraction)
        Close();
    else
        Open();
    dragTraveled = 0;
}

void SidePanel::RefreshScreenStatus() {
    if (ScreenManager* screens = ScreenManager::instance) screens->CheckScreenApp();
}

void SidePanel::Slide(Vec2 to, double seconds) {
    slide_.Kill();
    auto panel = panelRec.lock();
    if (!panel) return;
    slide_ = GetEngine().GetTweens().AnchorPos(*panel, to, seconds);
    slide_.OnComplete([blocking = BlockingImg] { SetShown(blocking, false); });
}

void SidePanel::Open() {
    if (Switching()) return;
    if (Text* label = versionLabel.Get()) {
        const auto& device = GetEngine().GetPlatform().device;
        const std::string version = device ? device->AppVersion() : std::string();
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

void SidePanel::Close() {
    SetShown(SettingsPanel, false);
    SetShown(BlockingImg, true);
    MAPage* page = CurrentPage();
    if (page && page->useBackButton) ShowBackButton(page);
    ShowMenuButtonFor(page);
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
    if (Text* label = userLabel.Get()) label->text = UpperUtf8(user->short_name);
}

void SidePanel::OpenAccount() {
    PageManager* pm = PageManager::instance;
    Cat3Manager* account = pm ? pm->cat3Manager.Get() : nullptr;
    if (!account) {
        Log::Warning("SidePanel: no account pages to open");
        return;
    }
    Close();
    account->OpenCatHomePage();
}

void SidePanel::StayInFront() {
    GetNode().SetAsLastSibling();
}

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
    for (std::size_t i = 0; i < MenuButtons.size(); ++i)
        if (MenuButton* item = MenuButtons[i].Get()) {
            if (static_cast<int>(i) == selectedMenuIndex)
                item->Select();
            else
                item->Deselect();
        }
}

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
    settings->SetActive(value && !settings->ActiveSelf());
}

}  // namespace nolvi
