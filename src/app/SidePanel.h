#pragma once

#include <string>

#include "app/Wiring.h"
#include "platform/Component.h"
#include "platform/Node.h"

namespace nolvi {

class MAPage;

// The slide-in main menu and the top bar with the back and menu buttons. The page manager tells
// it which category is shown and whether the page wants the back button; popups and the wait
// overlay block its dragging.
class SidePanel : public Component, public Wired {
public:
    NodeRef backButton;
    NodeRef menuButton;
    // The Screen App status area and its three icons.
    NodeRef screenAppInfo;
    NodeRef screenOK;
    NodeRef screenNOTOK;
    NodeRef noScreen;
    bool isOpen = false;
    // Dragging forbidden; the last Block or UnBlock wins.
    bool block = false;
    // The index into the menu of the category shown; -1 while no menu item is selected.
    int selectedMenuIndex = -1;

    void Open();
    void Close();
    // A Screen App status ("ok", "pb", "noscreen"), or the status area shown or hidden ("on",
    // "off").
    void SetScreenButton(const std::string& status);
    // The logged-in rider's flag and short name.
    void SetUserInfo();
    void Block() { block = true; }
    void UnBlock() { block = false; }
    // Selects the menu item of a page category.
    void ActivateMenuButton(const std::string& cat);
    // Set up the top bar for the page being opened.
    void ShowBackButton(MAPage* page);
    void HideBackButton(MAPage* page);

    // The menu index of a category; -1 for the categories without a menu item.
    static int MenuIndexOf(const std::string& cat, bool workoutEnabled);

    void DeclareWiring(WiringCheck& check) const override {
        check.Reference("backButton", backButton);
        check.Reference("menuButton", menuButton);
    }

protected:
    void Awake() override;

private:
    void ShowMenuButtonFor(const MAPage* page);
};

}  // namespace nolvi
