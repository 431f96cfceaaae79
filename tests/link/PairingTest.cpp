/*
 * Drives the pairing pages through the running app: keys are pressed on the keypad page, the HTTP
 * answer to a PIN is routed beforehand, and the gateway's frames are delivered by hand. A typed
 * PIN goes out as a register_pin request under a wait overlay; a status frame followed by the
 * control_connect acknowledgement completes the pairing, while a refusal or the time-out returns
 * to a cleared keypad. The tests move the app's time with h.Advance, so the order of routes, key
 * presses, frames and advances decides the outcome.
 */
#include <string>
#include <vector>

#include "app/MenuButton.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/SidePanel.h"
#include "link/Cat1Screen.h"
#include "link/GatewayFixture.h"
#include "link/Keypad.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "roads_events/Cat5Manager.h"
#include "sensors/SensorManager.h"

namespace nolvi::testing {
namespace {

constexpr const char* kKeypadPage = "MobileAPP/Pages/1-0";
constexpr const char* kManagePage = "MobileAPP/Pages/1-1";
constexpr const char* kStatusArea = "MobileAPP/SidePanel/TopBar/ScreenAppInfo";

// Starts each test logged in, with the gateway open and PINs accepted. A test that needs another
// answer calls RefusePins or AcceptPins again before it types.
class PairingTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        AcceptPins();
        // A fatal assertion inside a helper leaves just that helper; the wrapper makes SetUp stop
        // as well.
        ASSERT_NO_FATAL_FAILURE(LogInAndOpen());
    }

    // `after` delays the answer by that many seconds, which lets a test look at the state between
    // sending the PIN and hearing back.
    void AcceptPins(double after = 0) {
        h.platform().http().Route(
            "GET", "auth/register_pin",
            TestHttp::Reply{200, Envelope(200, R"("Screen App paired")")}.After(after));
    }
    // The HTTP status stays 200: the refusal is in the envelope, as code 400 and an error text for
    // the pin.
    void RefusePins() {
        h.platform().http().Route(
            "GET", "auth/register_pin",
            TestHttp::Reply{200, Envelope(400, "null", R"({"pin":["The pin is invalid."]})")});
    }
    // The short advance lets the app act on the frame before the caller checks anything. It counts
    // towards running time-outs as well.
    void Deliver(const nlohmann::json& frame) {
        Receive(frame);
        h.Advance(0.05);
    }
    // The order matters: the status registers the Screen App and makes the app ask for control,
    // and the acknowledgement then answers that request.
    void ReportAndConnect(const std::string& id) {
        Deliver(Status(id));
        Deliver(Ack("control_connect"));
    }
    // The second lets the page change finish. It also ages any status already received, which the
    // tests of time limits have to include.
    void Jump(const std::string& cat, const std::string& id) {
        PageManager::instance->JumpToPage(cat, id);
        h.Advance(1);
    }
    // Presses the keys of `digits` on the keypad page.
    void Type(const std::string& digits) {
        static const char* const kKeys[] = {"/Keys/Key0", "/Keys/Key1", "/Keys/Key2", "/Keys/Key3",
                                            "/Keys/Key4", "/Keys/Key5", "/Keys/Key6", "/Keys/Key7",
                                            "/Keys/Key8", "/Keys/Key9"};
        // Each character must be '0' to '9', since it indexes the key table: '7' - '0' is 7 and
        // presses Key7. Every press takes 0.05 s, so a PIN of four digits has been on its way for
        // about 0.05 s when this returns.
        for (char c : digits) {
            h.Press(std::string(kKeypadPage) + kKeys[c - '0']);
            h.Advance(0.05);
        }
    }
    std::vector<std::string> Digits() {
        static const char* const kDigits[] = {"/Digits/Digit0", "/Digits/Digit1", "/Digits/Digit2",
                                              "/Digits/Digit3"};
        std::vector<std::string> out;
        for (const char* digit : kDigits) out.push_back(h.TextOf(std::string(kKeypadPage) + digit));
        return out;
    }
    // Gives a marker for a hidden label, so a test can tell it from a label shown with leftover or
    // empty text.
    std::string PinError() {
        const std::string path = std::string(kKeypadPage) + "/PinError";
        return h.IsShown(path) ? h.TextOf(path) : "<hidden>";
    }
    // The overlay is held weakly; if it is gone, that counts as not waiting.
    bool Waiting() {
        auto overlay = PageManager::instance->waitScreen.lock();
        return overlay && overlay->ActiveSelf();
    }
    int PinRequests() { return h.platform().http().CountTo("auth/register_pin"); }
    std::string LastPin() {
        const RecordedRequest* last = h.platform().http().LastTo("auth/register_pin");
        return last ? last->Query("pin") : "<none>";
    }
    // Joins category and ID, so category "1" with ID "0" reads "1-0", the form used in the scene
    // paths.
    std::string Page() {
        const MAPage* page = PageManager::instance->PageStackManagement->CurrentPage();
        return page ? page->category + "-" + page->ID : "<none>";
    }
    std::vector<std::string> Messages(const std::string& request) {
        std::vector<std::string> out;
        for (const auto& frame : Sent(request))
            out.push_back(frame["payload"].value("message", std::string("<none>")));
        return out;
    }
    Cat1Screen& pairing() { return *PageManager::instance->Cat1Screen.Get(); }
    Settings& store() { return h.platform().settings(); }
};

TEST_F(PairingTest, AFullPinIsSubmittedAndAFifthKeyIsIgnored) {
    Jump("1", "0");
    EXPECT_EQ(Digits(), (std::vector<std::string>{"-", "-", "-", "-"}));
    EXPECT_EQ(PinError(), "<hidden>");
    Type("204");
    // A key that is no digit is ignored.
    pairing().keypad->OnKeyPress(10);
    pairing().keypad->OnKeyPress(-1);
    EXPECT_EQ(Digits(), (std::vector<std::string>{"2", "0", "4", "-"}));
    // Three digits send nothing; the fourth key submits the PIN by itself, without a confirming
    // key.
    EXPECT_EQ(PinRequests(), 0);
    Type("7");
    // The wait overlay covers the keys now; a fifth press that gets through changes nothing.
    pairing().keypad->OnKeyPress(5);
    h.Advance(0.05);
    // The fifth digit must neither be appended nor start a new PIN, and the request count below
    // shows that it does not submit a second time.
    EXPECT_EQ(pairing().keypad->currentInput, "2047");
    EXPECT_EQ(Digits(), (std::vector<std::string>{"2", "0", "4", "7"}));
    EXPECT_EQ(PinRequests(), 1);
    EXPECT_EQ(LastPin(), "2047");
    // The request carries the token of the login, so the PIN is registered for that account.
    EXPECT_EQ(h.platform().http().LastTo("auth/register_pin")->Header("token"), kToken);
    EXPECT_TRUE(Waiting());
    EXPECT_TRUE(h.Logged("ping resp:Screen App paired"));
}

// The keys as on a phone (1 2 3 / 4 5 6 / 7 8 9 / 0), on the screen, the digits centred above.
TEST_F(PairingTest, TheKeypadIsLaidOutAsAPhonesAndFitsTheScreen) {
    Jump("1", "0");
    auto at = [&](int digit) {
        static const char* const kKeys[] = {"/Keys/Key0", "/Keys/Key1", "/Keys/Key2", "/Keys/Key3",
                                            "/Keys/Key4", "/Keys/Key5", "/Keys/Key6", "/Keys/Key7",
                                            "/Keys/Key8", "/Keys/Key9"};
        return h.Find(std::string(kKeypadPage) + kKeys[digit])->WorldRect();
    };
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        const Rect r = at(digit);
        EXPECT_GE(r.h, 120);
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.w, 1080);
        EXPECT_LE(r.y + r.h, 1920);
    }
    // Each row is named by its leftmost digit: row 4 compares keys 4, 5 and 6 from left to right,
    // and then the heights of 4 and 6.
    for (int row : {1, 4, 7}) {
        EXPECT_LT(at(row).x, at(row + 1).x);
        EXPECT_LT(at(row + 1).x, at(row + 2).x);
        EXPECT_EQ(at(row).y, at(row + 2).y);
    }
    EXPECT_LT(at(1).y, at(4).y);
    EXPECT_LT(at(4).y, at(7).y);
    // Zero sits alone under the 8, in the middle column. The 2 heads that column, and its centre
    // at 540 is half of the 1080 wide screen.
    EXPECT_EQ(at(0).x, at(8).x);
    EXPECT_GT(at(0).y, at(8).y);
    EXPECT_EQ(at(2).Center().x, 540);
    const Rect first = h.Find(std::string(kKeypadPage) + "/Digits/Digit0")->WorldRect();
    const Rect last = h.Find(std::string(kKeypadPage) + "/Digits/Digit3")->WorldRect();
    // The outer digits lie evenly about the middle when their centres add up to the screen width:
    // 300 and 780, say, give 1080, hence a midpoint of 540.
    EXPECT_FLOAT_EQ(first.Center().x + last.Center().x, 1080);
    EXPECT_LT(first.y + first.h, at(1).y);
}

TEST_F(PairingTest, AStatusAt19SecondsPairsAndShowsTheHomePage) {
    Jump("1", "0");
    Type("2047");
    // With the 0.05 s after the last key and the 0.05 s of each delivered frame, the
    // acknowledgement is handled about 19 s after the PIN went out, inside the 20 s limit.
    h.Advance(18.8);
    ASSERT_TRUE(Waiting());
    ReportAndConnect("sA");
    EXPECT_EQ(Page(), "2-0");
    EXPECT_FALSE(Waiting());
    ASSERT_NE(screens().connectedScreenApp, nullptr);
    EXPECT_EQ(screens().connectedScreenApp->uniqueID, "sA");
    EXPECT_EQ(store().GetString("screenapp"), "sA");
    // Goes well past the 20 s mark, so a time-out still running would show its error here.
    h.Advance(5);
    EXPECT_EQ(PinError(), "<hidden>");  // the time-out was called off
    EXPECT_EQ(Digits(), (std::vector<std::string>{"-", "-", "-", "-"}));
}

TEST_F(PairingTest, WithoutAStatusThePairingFailsAfter20Seconds) {
    Jump("1", "0");
    Type("2047");
    // Together with the 0.05 s after the last key this is 19.85 s, just short of the limit; the
    // 0.4 s below step over it.
    h.Advance(19.8);
    EXPECT_EQ(PinError(), "<hidden>");
    EXPECT_TRUE(Waiting());
    h.Advance(0.4);
    EXPECT_EQ(PinError(), "TCP Gateway connection failed.");
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Digits(), (std::vector<std::string>{"-", "-", "-", "-"}));
    // The next key starts a new PIN and hides the error.
    Type("1");
    EXPECT_EQ(PinError(), "<hidden>");
    EXPECT_EQ(Digits(), (std::vector<std::string>{"1", "-", "-", "-"}));
}

TEST_F(PairingTest, ARefusedPinSaysSoUnderAClearedKeypad) {
    RefusePins();
    Jump("1", "0");
    Type("1111");
    h.Advance(0.2);
    EXPECT_EQ(PinError(), "This code does not appear to be valid.");
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Digits(), (std::vector<std::string>{"-", "-", "-", "-"}));
    EXPECT_TRUE(h.Logged("Cat1Screen: the PIN was refused: The pin is invalid."));
    h.Advance(25);  // no time-out follows a refusal
    EXPECT_EQ(PinError(), "This code does not appear to be valid.");
    EXPECT_EQ(screens().connectedScreenApp, nullptr);
}

TEST_F(PairingTest, AnyPinForgetsTheKnownScreenAppsWhichRegisterAgain) {
    ReportAndConnect("sA");
    Deliver(Status("sB", "menu", false, "iOS", 1000));
    ASSERT_EQ(screens().registeredScreenApps.size(), 2u);
    // Counted beforehand because both Screen Apps may already have caused requests; the test looks
    // at the one added later.
    const auto connects = Sent("control_connect").size();
    RefusePins();
    Jump("1", "0");
    Type("1111");
    // The PIN was refused, so the list is emptied whatever the server answers.
    EXPECT_TRUE(screens().registeredScreenApps.empty());
    EXPECT_EQ(screens().connectedScreenApp->uniqueID, "sA");  // stays connected
    Deliver(Status("sA"));
    EXPECT_EQ(screens().registeredScreenApps.size(), 1u);
    // Although still connected, sA is registered as new and gets one more connect request.
    EXPECT_EQ(Sent("control_connect").size(), connects + 1);
    EXPECT_EQ(Page(), "2-0");
}

TEST_F(PairingTest, DeveloperCodesSwitchAndAreSubmittedAsPins) {
    AcceptPins(1);  // the answer a second later, so a quit is seen to wait for it
    struct Case {
        const char* code;
        const char* setting;  // toggled from absent to 1, "" for none
        bool quits;
        const char* page;   // shown after the code, "" for the keypad
        const char* popup;  // the "SuperTest" popup's text, "" for none
    };
    const Case cases[] = {
        {"6917", "DefaultServer", true, "", ""},
        {"6394", "CustomPrivateEventServer", true, "", ""},
        {"8027", "", false, "10-0", ""},
        {"9461", "alternateUdp", false, "", "UDP alternative net code is now active"},
        {"1234", "", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The cases share one app, so quits and requests are compared with the counts before each
        // case. The test device counts a quit and the run goes on.
        const int quits = h.platform().device().quits();
        const int pins = PinRequests();
        Jump("1", "0");
        Type(c.code);
        // Codes that act as switches reach the server like an ordinary PIN such as 1234.
        EXPECT_EQ(PinRequests(), pins + 1);
        EXPECT_EQ(LastPin(), c.code);
        // Checked while the answer is still a second away: the setting changes on entry and does
        // not depend on the server.
        if (*c.setting) {
            EXPECT_EQ(store().GetInt(c.setting, 0), 1);
        }
        EXPECT_EQ(h.platform().device().quits(), quits);  // not before the answer
        // Passes the answer due after 1 s, which is what releases the quit.
        h.Advance(1.2);
        EXPECT_EQ(h.platform().device().quits(), quits + (c.quits ? 1 : 0));
        if (c.quits) {
            EXPECT_FALSE(Waiting());
        }
        if (*c.page) {
            EXPECT_EQ(Page(), c.page);
        }
        EXPECT_EQ(PageManager::instance->currentPopupName.value_or("<none>"),
                  *c.popup ? "Info" : "<none>");
        if (*c.popup) {
            EXPECT_EQ(h.TextOf("MobileAPP/CustomPopup/Title"), "SuperTest");
            EXPECT_EQ(h.TextOf("MobileAPP/CustomPopup/Message"), c.popup);
            PageManager::instance->HideCustomPopup("Info");
        }
        h.Advance(20);  // the accepted PIN's time-out
    }
    EXPECT_TRUE(h.Logged("~~~~~Custom Private Event Server is enabled!"));
    auto panel = SensorManager::instance->slopeDebugPanel.lock();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->ActiveSelf());

    // A second time each switch goes back.
    Jump("1", "0");
    Type("6917");
    // The two switches go off differently: DefaultServer loses its key, while alternateUdp stays
    // stored as 0. The fallback of -1 below tells a stored 0 from a missing key.
    EXPECT_FALSE(store().HasKey("DefaultServer"));
    // Covers the answer after 1 s and the 20 s time-out, so the next code starts on a keypad that
    // is not waiting.
    h.Advance(21);
    Jump("1", "0");
    Type("9461");
    EXPECT_EQ(store().GetInt("alternateUdp", -1), 0);
    EXPECT_EQ(h.TextOf("MobileAPP/CustomPopup/Message"),
              "UDP alternative net code is now disabled");
}

TEST_F(PairingTest, DeveloperCodesComeFromTheSettings) {
    // A stored code replaces the built-in one rather than adding to it: 6917 is then a plain PIN
    // and 4444 takes over the switch.
    store().SetString(Cat1Screen::kDefaultServerCode.key, "4444");
    const int quits = h.platform().device().quits();
    Jump("1", "0");
    Type("6917");  // no longer a switch
    h.Advance(0.5);
    EXPECT_FALSE(store().HasKey("DefaultServer"));
    EXPECT_EQ(h.platform().device().quits(), quits);
    // The plain PIN was accepted but no status follows, so its time-out has to pass before the
    // keypad is used again.
    h.Advance(21);
    Jump("1", "0");
    Type("4444");
    h.Advance(0.5);
    EXPECT_EQ(store().GetInt("DefaultServer", 0), 1);
    EXPECT_EQ(h.platform().device().quits(), quits + 1);
}

TEST_F(PairingTest, AQuittingCodeQuitsAfterARefusalToo) {
    RefusePins();
    const int quits = h.platform().device().quits();
    Jump("1", "0");
    Type("6394");
    h.Advance(0.2);
    EXPECT_EQ(PinError(), "This code does not appear to be valid.");
    // The quit waits for an answer, not for a good one.
    EXPECT_EQ(h.platform().device().quits(), quits + 1);
}

TEST_F(PairingTest, QualityWithoutAScreenAppIsSentAndSelectedButNotStored) {
    Jump("1", "1");
    h.Press(std::string(kManagePage) + "/QualityMedium");
    h.Advance(0.1);
    EXPECT_EQ(Messages("set_quality"), std::vector<std::string>{"1"});
    EXPECT_TRUE(pairing().qualityButtons[1]->IsSelected());
    // The key joins name and id with an underscore, "Windows_sA" for example. Without a Screen App
    // both parts would be empty and leave "_", which must not be written.
    EXPECT_FALSE(store().HasKey("_"));
    EXPECT_FALSE(store().HasKey("screenapp"));

    // With one connected, the choice is kept under its name and id.
    ReportAndConnect("sA");
    pairing().OpenCat1();
    h.Advance(1);
    h.Press(std::string(kManagePage) + "/QualityLow");
    h.Advance(0.1);
    // The last message is taken, as the medium choice from before is still in the list.
    EXPECT_EQ(Messages("set_quality").back(), "0");
    EXPECT_EQ(store().GetInt("Windows_sA", -1), 0);
}

TEST_F(PairingTest, DisconnectSendsTwoFramesAndForgetsTheScreenApp) {
    ReportAndConnect("sA");
    pairing().OpenCat1();
    h.Advance(1);
    ASSERT_EQ(Page(), "1-1");
    EXPECT_EQ(h.TextOf(std::string(kManagePage) + "/ScreenAppName"),
              "You are connected to an Nolvi Screen App Running on Windows");
    // Cleared so that the reset line checked below must come from this disconnect.
    h.ClearLogs();
    h.Press(std::string(kManagePage) + "/DisconnectButton");
    h.Advance(0.1);
    // The order is part of the check: the first frame names the Screen App, the second names
    // kDevice.
    EXPECT_EQ(Messages("control_disconnect"), (std::vector<std::string>{"sA", kDevice}));
    EXPECT_EQ(screens().connectedScreenApp, nullptr);
    EXPECT_TRUE(screens().registeredScreenApps.empty());
    EXPECT_FALSE(store().HasKey("screenapp"));
    EXPECT_TRUE(h.Logged("SensorManager: Reset!"));
    // Its next status registers it again.
    Deliver(Status("sA"));
    // Disconnecting does not bar the Screen App: it was removed from the list, so its status makes
    // a fresh entry.
    EXPECT_EQ(screens().registeredScreenApps.size(), 1u);
}

TEST_F(PairingTest, DisconnectWhileARideStartIsPendingLeavesRidingMode) {
    ReportAndConnect("sA");
    CatXRiding& riding = *PageManager::instance->CatXRiding.Get();
    // The pending start is set up through the flags alone, with no ride requested, so just the
    // disconnect's own clean-up is tested.
    riding.ridingModeEnabled = true;
    gateway().isLoading = true;
    pairing().DisconnnectScreenApp();
    h.Advance(0.1);
    EXPECT_FALSE(riding.ridingModeEnabled);
    EXPECT_EQ(Messages("control_disconnect").size(), 2u);
}

TEST_F(PairingTest, ThePageResumesTheRideOnlyWithAFreshStatusOfTheMenu) {
    ReportAndConnect("sA");
    PageManager::instance->cat5Manager->resumeRoadUUID = "srv-r";
    CatXRiding& riding = *PageManager::instance->CatXRiding.Get();

    // The Screen App still rides: nothing to resume.
    riding.ridingModeEnabled = true;
    // This status names the road and says a ride is on; the later ones, built from the id alone,
    // report the menu.
    Deliver(Status("sA", "srv-r", true));
    Jump("1", "1");
    EXPECT_TRUE(Sent("start_ride").empty());
    // A start pending from here on: the riding page waits for it and sends nothing of its own.
    riding.loadRequest = true;

    // Its status of the menu, 16 s old: the Screen App counts as absent.
    Jump("2", "0");
    Deliver(Status("sA"));
    // The second that Jump takes comes on top, so the status is over 16 s old by the time the page
    // is checked.
    h.Advance(15.5);
    Jump("1", "1");
    EXPECT_TRUE(Sent("start_ride").empty());
    EXPECT_EQ(Page(), "1-1");

    // A fresh one: the ride starts again at once, once.
    Deliver(Status("sA"));
    h.Advance(0.5);
    // The page was already open, so the status itself sets off the ride, without another jump. The
    // earlier checks found no start_ride, hence exactly one in total.
    ASSERT_EQ(Sent("start_ride").size(), 1u);
    EXPECT_EQ(Sent("start_ride")[0]["payload"]["roadUUID"], "srv-r");
    EXPECT_EQ(Page(), "10-0");
}

TEST_F(PairingTest, TheTopBarAndTheSidePanelOpenTheKeypadOrTheManagePage) {
    Jump("1", "1");  // a page with the back button shows the status area
    h.Advance(2.5);  // the registry's first check sets the status
    h.Press(std::string(kStatusArea) + "/NoScreen");
    h.Advance(1);
    EXPECT_EQ(Page(), "1-0");
    Jump("2", "0");
    PageManager::instance->sidePanel->Open();
    h.Advance(1);
    h.Press("MobileAPP/SidePanel/Panel/Items/ScreenApp");
    h.Advance(1);
    EXPECT_EQ(Page(), "1-0");

    ReportAndConnect("sA");
    // Gives the registry time for its next check, which swaps the NoScreen button for ScreenOK in
    // the status area.
    h.Advance(2.5);
    h.Press(std::string(kStatusArea) + "/ScreenOK");
    h.Advance(1);
    EXPECT_EQ(Page(), "1-1");
    EXPECT_EQ(h.TextOf(std::string(kManagePage) + "/ScreenAppName"),
              std::string(Cat1Screen::PreScreenAppDevice) + "Windows");
}

}  // namespace
}  // namespace nolvi::testing
