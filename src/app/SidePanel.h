#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/Wiring.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/Tween.h"

namespace nolvi {

class Image;
class MAPage;
class MenuButton;
class Text;

// The slide-in main menu and the top bar with the back and menu buttons. The page manager tells
// it which category is shown and whether the page wants the back button; popups and the wait
// overlay block its dragging.
class SidePanel : public Component, public Wired {
public:
    // The pointer as a drag of the panel last saw it.
    struct DragEvent {
        Vec2 lastPosition;
        Vec2 delta;
    };

    SidePanel() { wantsUpdate_ = true; }

    // The panel, its open position (read at creation) and the marker of its closed x.
    NodeRef panelRec;
    Vec2 initAnchorPos;
    NodeRef leftScreenEdge;

    bool isOpen = false;
    // Dragging forbidden; the last Block or UnBlock wins.
    bool block = false;
    // Dragging paused for a moment after a drag opened the panel.
    bool stopDrag = false;
    std::optional<DragEvent> dragEvent;
    // Screen pixels since the drag began, signed (right and down are positive).
    float dragTraveled = 0;
    float dragTraveledY = 0;

    // Between the page and the open panel, so the page takes no touches.
    NodeRef touchPanel;
    // Takes every touch while the panel slides.
    NodeRef BlockingImg;
    // Black behind the panel; its opacity follows the drag.
    Ref<Image> gradient;

    NodeRef backButton;
    NodeRef menuButton;
    // The Screen App status area and its three icons.
    NodeRef screenAppInfo;
    NodeRef screenOK;
    NodeRef screenNOTOK;
    NodeRef noScreen;
    std::optional<std::string> lastStatus;

    // The menu items by menu index.
    std::vector<Ref<MenuButton>> MenuButtons;
    Ref<MenuButton> dashBoardButton;
    Ref<Text> userLabel;
    Ref<Image> flag;
    Ref<Text> versionLabel;
    NodeRef SettingsPanel;

    // The index into the menu of the category shown; -1 while no menu item is selected.
    int selectedMenuIndex = -1;

    void Open();
    void Close();
    // A Screen App status ("ok", "pb", "noscreen"), or the status area shown or hidden ("on",
    // "off").
    void SetScreenButton(const std::string& status);
    // The logged-in rider's flag and short name.
    void SetUserInfo();
    // The header's tap: the account category (the profile page and its logout while logged in).
    void OpenAccount();
    // Keeps the top bar over a popup or the wait overlay that has just come up, so that the
    // menu button can still be tapped there.
    void StayInFront();
    void Block() { block = true; }
    void UnBlock() { block = false; }
    void AllowDrag() { stopDrag = false; }
    // Selects the menu item of a page category.
    void ActivateMenuButton(const std::string& cat);
    // Set up the top bar for the page being opened.
    void ShowBackButton(MAPage* page);
    void HideBackButton(MAPage* page);
    // Disables (true) or enables the top bar's buttons and the status icons.
    void BlockDisconnectButtons(bool blockButtons);
    bool isSettingsPanelActive() const;
    // false hides the settings panel; true toggles it.
    void isSettingsPanelActive(bool value);
    // The gradient's opacity: 0 to 0.5 for 0 to 100 %.
    void SetGradient(float percentage);

    // The menu index of a category; -1 for the categories without a menu item.
    static int MenuIndexOf(const std::string& cat, bool workoutEnabled);

    void DeclareWiring(WiringCheck& check) const override;

protected:
    void Awake() override;
    void Update() override;

private:
    void OnDrag();
    void OnEndDrag();
    void ShowMenuButtonFor(const MAPage* page);
    void RefreshScreenStatus();
    void Slide(Vec2 to, double seconds);
    float ClosedX() const;

    TweenHandle slide_;
    // The panel followed this gesture already: the Screen App status is refreshed once per
    // gesture, as each refresh will ping the Screen Apps.
    bool followedThisGesture_ = false;
};

}  // namespace nolvi
