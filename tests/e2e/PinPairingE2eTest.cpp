// Pairing by PIN over real HTTP and websockets: the rider logs in, reads the PIN the simulated
// Screen App shows and types it on the keypad; the pairing ends on the home page, the manage page
// names the Screen App, a quality choice reaches it, and a disconnect unbinds it.
#include <gtest/gtest.h>

#include <string>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/SidePanel.h"
#include "backend/LoginManager.h"
#include "backend/UserLogin.h"
#include "e2e/E2eHarness.h"
#include "link/Cat1Screen.h"
#include "link/Keypad.h"
#include "link/ScreenManager.h"
#include "platform/qt/QtDevice.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "sim/GatewaySim.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"

namespace nolvi::e2e {
namespace {

E2eHarness::Options Unpaired() {
    E2eHarness::Options options;
    options.pairedStart = false;
    return options;
}

class PinPairingE2eTest : public ::testing::Test {
protected:
    void Tap(Node* node) {
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(e2e::Tap(node)) << node->Name() << " is not shown";
        h.RunFor(0.1);
    }
    Node* Find(const std::string& path) { return h.GetApp().Root().Find(path); }
    void Type(const std::string& pin) {
        static const char* const kKeys[] = {
            "MobileAPP/Pages/1-0/Keys/Key0", "MobileAPP/Pages/1-0/Keys/Key1",
            "MobileAPP/Pages/1-0/Keys/Key2", "MobileAPP/Pages/1-0/Keys/Key3",
            "MobileAPP/Pages/1-0/Keys/Key4", "MobileAPP/Pages/1-0/Keys/Key5",
            "MobileAPP/Pages/1-0/Keys/Key6", "MobileAPP/Pages/1-0/Keys/Key7",
            "MobileAPP/Pages/1-0/Keys/Key8", "MobileAPP/Pages/1-0/Keys/Key9"};
        for (char c : pin) Tap(Find(kKeys[c - '0']));
    }
    Keypad& keypad() { return *PageManager::instance->Cat1Screen.Get()->keypad.Get(); }
    sim::GatewaySim& screenApp() { return h.Sim().screenApp(); }
    std::shared_ptr<ScreenApp> Connected() { return ScreenManager::instance->connectedScreenApp; }

    E2eHarness h{Unpaired()};
};

TEST_F(PinPairingE2eTest, TheTypedPinPairsAndTheManagePageControlsTheScreenApp) {
    h.LogIn();
    const std::string pin = screenApp().pin().toStdString();
    ASSERT_EQ(pin.size(), 4u);
    // Unpaired, the Screen App reports to nobody: the app stays without one.
    h.RunFor(3);
    EXPECT_EQ(Connected(), nullptr);

    // The side panel's Screen App entry opens the keypad; a wrong PIN is refused under it.
    ASSERT_TRUE(h.RunUntil([&] { return AtRest("2-0"); }));
    PageManager::instance->sidePanel.Get()->Open();
    h.RunFor(1);
    Tap(Find("MobileAPP/SidePanel/Panel/Items/ScreenApp"));
    ASSERT_TRUE(h.RunUntil([&] { return AtRest("1-0"); }));
    h.RunFor(1);  // the side panel slides away
    std::string wrong = pin;
    wrong[0] = static_cast<char>('0' + (pin[0] - '0' + 1) % 10);
    if (wrong == "6917" || wrong == "6394" || wrong == "8027" || wrong == "9461")
        wrong[1] = static_cast<char>('0' + (pin[1] - '0' + 1) % 10);
    Type(wrong);
    ASSERT_TRUE(h.RunUntil([&] { return keypad().ErrorShown(); }));
    EXPECT_EQ(keypad().pinErrorMsg->text, "This code does not appear to be valid.");
    EXPECT_FALSE(screenApp().paired());
    h.Snapshot("keypad-error");

    // The shown PIN: the Screen App binds to the rider, reports, and the app ends on home.
    Type(pin);
    ASSERT_TRUE(h.RunUntil([&] { return Connected() && AtRest("2-0"); }, 10));
    EXPECT_TRUE(screenApp().paired());
    EXPECT_EQ(Connected()->uniqueID, "SIM-SCREEN-1");
    EXPECT_FALSE(keypad().ErrorShown());
    const auto request = h.Sim().lastRequest("auth/register_pin");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->queryItem("pin").toStdString(), pin);

    // The manage page names it; MEDIUM reaches the Screen App.
    PageManager::instance->Cat1Screen.Get()->OpenCat1();
    ASSERT_TRUE(h.RunUntil([&] { return AtRest("1-1"); }));
    EXPECT_EQ(PageManager::instance->Cat1Screen.Get()->page1screenAppNameLabel->text,
              std::string(Cat1Screen::PreScreenAppDevice) + "Windows");
    Tap(Find("MobileAPP/Pages/1-1/QualityMedium"));
    EXPECT_TRUE(h.RunUntil([&] { return screenApp().screen().qualityLevel == 1; }, 5));
    // The top bar shows it present once the registry has looked (every 2 s).
    EXPECT_TRUE(h.RunUntil(
        [&] { return Find("MobileAPP/SidePanel/TopBar/ScreenAppInfo/ScreenOK")->ActiveSelf(); },
        3));
    h.Snapshot("manage-page");

    // DISCONNECT: both frames, the Screen App unbound and showing a new PIN.
    Tap(Find("MobileAPP/Pages/1-1/DisconnectButton"));
    ASSERT_TRUE(h.RunUntil([&] { return !screenApp().paired(); }, 5));
    EXPECT_EQ(screenApp().pin().size(), 4);
    EXPECT_EQ(Connected(), nullptr);
    ASSERT_TRUE(h.RunUntil([&] { return screenApp().commands("control_disconnect").size() == 2; }));
    const auto frames = screenApp().commands("control_disconnect");
    EXPECT_EQ(frames[0].payload.value("message").toString(), "SIM-SCREEN-1");
    EXPECT_EQ(frames[1].payload.value("message").toString().toStdString(),
              h.Platform().GetDevice().UniqueId());
    // No status comes any more: nothing pairs again by itself.
    h.RunFor(3);
    EXPECT_EQ(Connected(), nullptr);
    EXPECT_TRUE(ScreenManager::instance->registeredScreenApps.empty());
}

}  // namespace
}  // namespace nolvi::e2e
