#pragma once

#include <memory>
#include <vector>

#include "app/PageTable.h"
#include "platform/Component.h"

namespace nolvi {

class Button;
class MAPage;
class MenuButton;
class Text;
struct ScreenApp;

// The Screen App choice and pairing pages (category "1").
class Cat1Screen : public Component {
public:
    static constexpr const char* PreScreenAppDevice =
        "You are connected to an Nolvi Screen App Running on ";

    // The keypad page ("1","1") and the page of the connected Screen App ("1","0").
    Ref<MAPage> homePage;
    Ref<MAPage> manageScreenPage;
    Ref<Text> page1screenAppNameLabel;
    // The three quality choices, index = level (0 low, 1 medium, 2 ultra): the look of the
    // chosen one, and the same buttons as presses that may be refused.
    std::vector<Ref<MenuButton>> qualityButtons;
    std::vector<Ref<Button>> qualityButtonsSelect;

    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();

    // A newly registered Screen App: connect and remember it, then show the home page.
    void AddScreenApp(const std::shared_ptr<ScreenApp>& screenApp);
    // Shows the connected Screen App's page, or goes back when it is shown already.
    void OpenCat1();
    // Sends the quality level, selects its button and stores it for the connected Screen App.
    void SetQuality(int level);
    // The same, stored for the given Screen App (one being set up is not connected yet).
    void SetQuality(int level, const std::shared_ptr<ScreenApp>& forScreenApp);
    // With reset every quality button becomes selectable; else those after `level` do not.
    void RestrictButtons(int level, bool reset);
    // Ends the pairing with the connected Screen App; called only while one is connected.
    void DisconnnectScreenApp();
    // The settings key of a Screen App's stored quality level.
    static std::string QualityKey(const ScreenApp& screenApp);
};

}  // namespace nolvi
