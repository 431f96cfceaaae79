#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/PageTable.h"
#include "platform/Component.h"

namespace nolvi {

class Button;
class Keypad;
class MAPage;
class MenuButton;
class Text;
struct ScreenApp;

// The Screen App choice and pairing pages (category "1").
class Cat1Screen : public Component {
public:
    Cat1Screen() { wantsUpdate_ = true; }

    static constexpr const char* PreScreenAppDevice =
        "You are connected to an Nolvi Screen App Running on ";

    static constexpr const char* kInvalidPinText = "This code does not appear to be valid.";
    static constexpr const char* kPairingTimeOutText = "TCP Gateway connection failed.";
    static constexpr float kPairingTimeOut = 20;  // s from an accepted PIN to the first status

    // Developer switches typed as a PIN: the settings that hold their codes, and the codes
    // used while a setting is absent.
    struct DeveloperCode {
        const char* key;
        const char* code;
    };
    static constexpr DeveloperCode kDefaultServerCode{"DevCodeDefaultServer", "6917"};
    static constexpr DeveloperCode kCustomServerCode{"DevCodeCustomPrivateEventServer", "6394"};
    static constexpr DeveloperCode kSlopePanelCode{"DevCodeSlopePanel", "8027"};
    static constexpr DeveloperCode kAlternateUdpCode{"DevCodeAlternateUdp", "9461"};

    // The keypad page ("1","0") and the page of the connected Screen App ("1","1").
    Ref<MAPage> homePage;
    Ref<MAPage> manageScreenPage;
    Ref<Text> page1screenAppNameLabel;
    // The three quality choices, index = level (0 low, 1 medium, 2 ultra): the look of the
    // chosen one, and the same buttons as presses that may be refused.
    std::vector<Ref<MenuButton>> qualityButtons;
    std::vector<Ref<Button>> qualityButtonsSelect;
    Ref<Keypad> keypad;

    // The category's pages, one entry each (its scene file holds the table).
    static const PageTable& Table();

    // A full PIN from the keypad: forgets the known Screen Apps, runs a developer switch when
    // it is one, and submits it to the web API in every case.
    void OnPinCodeEntered(const std::string& code);
    // An accepted PIN whose Screen App did not report in time.
    void CancelPinConnect();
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

protected:
    // Resumes the ride when this page shows while the phone rides and the Screen App is back
    // on its menu.
    void Update() override;

private:
    std::string Code(const DeveloperCode& code) const;
    // Runs the developer switch of `code`; true when the app is to quit after the PIN's answer.
    bool RunDeveloperCode(const std::string& code);
    void SubmitPin(const std::string& code, bool quitAfter);
};

}  // namespace nolvi
