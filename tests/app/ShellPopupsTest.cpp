/*
 * Drives the custom popup, the vertical options popup, the wait overlay and the deselect panel
 * through PageManager, then reads the outcome back from the node tree, the side panel's block flag
 * and what the test platform recorded. ShellPopups opens page 2-0 before a test and supplies Show,
 * which raises a popup and steps a frame, and Buttons, which reads back the labels on screen.
 * Callbacks run through presses at node paths, so a test sees both the callback's effect and
 * whether the popup closed. ShellOptions reuses that start for the options popup. The popup and
 * overlay tests share one block flag and one stacking order, which the last tests pin down.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ShellTest.h"
#include "app/SidePanel.h"
#include "app/VerticalOptionsPopup.h"
#include "link/MobileGateway.h"
#include "link/ScreenApp.h"
#include "link/ScreenManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"

namespace nolvi::testing {
namespace {

using Button = PageManager::CustomPopupButton;
using Msg = PageManager::CustomPredefinedMessage;

constexpr const char* kPopup = "MobileAPP/CustomPopup";

class ShellPopups : public ShellFixture {
protected:
    void SetUp() override {
        Jump("2-0");
        h.StepFrames(1);
    }
    // A button's node carries its label as name, so "OK" gives MobileAPP/CustomPopup/Buttons/OK.
    // Two buttons with the same label could not be told apart by this path.
    std::string Btn(const std::string& label) { return std::string(kPopup) + "/Buttons/" + label; }
    // The labels of the popup's buttons, in order.
    std::vector<std::string> Buttons() {
        std::vector<std::string> out;
        // Goes by active children, so a button that exists but is hidden is not reported. The
        // Buttons node itself must exist, as the result of Find is used unchecked.
        for (const auto& b : h.Find(std::string(kPopup) + "/Buttons")->Children())
            if (b->ActiveInHierarchy()) out.push_back(h.TextOf(b->Path()));
        return out;
    }
    // One flag that popups and the wait overlay both write; it does not count how many of them are
    // up.
    bool PanelBlocked() { return pm().sidePanel->block; }
    // Leaving out the name makes the popup unnamed, which lets a later unnamed one replace it.
    void Show(const std::string& title, const std::string& msg, std::vector<Button> buttons,
              const std::string& name = "") {
        pm().ShowCustomPopup(title, msg, buttons, name);
        h.StepFrames(1);  // lays the button row out
    }
};

TEST_F(ShellPopups, OnePopupAtATimeAndANamedOneIsNotReopened) {
    int first = 0;
    // The last argument of a button tells whether its press closes the popup once the callback has
    // run.
    Show("Title 1", "Message 1",
         {Button(
             "OK", [&] { ++first; }, true)},
         "named");
    // The same name is already up, so this call is dropped: the checks below still find the first
    // title and the first button.
    Show("Title 2", "Message 2", {Button("Other", std::function<void()>(), true)}, "named");
    EXPECT_EQ(h.TextOf(std::string(kPopup) + "/Title"), "Title 1");
    EXPECT_EQ(Buttons(), std::vector<std::string>{"OK"});
    EXPECT_TRUE(PanelBlocked());

    pm().HideCustomPopup("ServerError");  // another name: stays
    EXPECT_TRUE(h.IsShown(kPopup));
    h.Press(Btn("OK"));
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(h.IsShown(kPopup));
    // With no popup up the name has no value at all. An unnamed popup that is up has the empty
    // string instead, so the two states stay distinct.
    EXPECT_FALSE(pm().currentPopupName.has_value());
    EXPECT_FALSE(PanelBlocked());

    Show("A", "a", {Button("One", std::function<void()>(), true)});
    Show("B", "b", {Button("Two", std::function<void()>(), true)});  // unnamed: replaces
    h.StepFrames(1);
    EXPECT_EQ(h.TextOf(std::string(kPopup) + "/Title"), "B");
    EXPECT_EQ(Buttons(), std::vector<std::string>{"Two"});
    pm().HideCustomPopup("named");  // not the popup that is up
    EXPECT_TRUE(h.IsShown(kPopup));
    pm().HideCustomPopup("");
    EXPECT_FALSE(h.IsShown(kPopup));
}

TEST_F(ShellPopups, EmptyMessageAndNoButtonsHideTheirParts) {
    // Both the text and the button list are empty, so the title is left alone. Spinner and input
    // field must be off too, since nothing here asks for them.
    Show("Only a title", "", {});
    EXPECT_FALSE(h.IsShown(std::string(kPopup) + "/Message"));
    EXPECT_FALSE(h.IsShown(std::string(kPopup) + "/Buttons"));
    EXPECT_FALSE(h.IsShown(std::string(kPopup) + "/Spinner"));
    EXPECT_FALSE(h.IsShown(std::string(kPopup) + "/InputField"));
    // The same nodes serve the next popup, so the parts hidden a moment ago have to come back on.
    Show("", "With a button", {Button("OK", std::function<void()>(), true)});
    EXPECT_TRUE(h.IsShown(std::string(kPopup) + "/Message"));
    EXPECT_EQ(Buttons(), std::vector<std::string>{"OK"});
}

TEST_F(ShellPopups, StringButtonShowsTheFieldAndEveryButtonPassesItsText) {
    std::string sent;
    int cancelled = 0;
    // A callback that takes a string is what brings up the input field; the plain Cancel beside it
    // does not prevent that.
    Show("Rename", "",
         {Button(
              "Cancel", [&] { ++cancelled; }, false),
          Button(
              "Save", [&](const std::string& s) { sent = s; }, true)});
    const std::string field = std::string(kPopup) + "/InputField";
    ASSERT_TRUE(h.IsShown(field));
    // The field needs the focus before text is typed, or the text has nowhere to go.
    h.Press(field);
    h.app().GetInput().TypeText("Evening ride");
    h.Press(Btn("Cancel"));  // does not close
    EXPECT_EQ(cancelled, 1);
    ASSERT_TRUE(h.IsShown(kPopup));
    // The typed text must have survived the press on Cancel, which left the popup open.
    h.Press(Btn("Save"));
    EXPECT_EQ(sent, "Evening ride");
    EXPECT_FALSE(h.IsShown(kPopup));

    Show("Again", "",
         {Button(
             "Save", [&](const std::string& s) { sent = s; }, true)});
    h.Press(Btn("Save"));
    EXPECT_EQ(sent, "");  // the field starts empty for each popup
}

TEST_F(ShellPopups, ButtonThatOpensAnotherPopupLeavesThatOneUp) {
    Show("First", "",
         {Button(
             "Next",
             [&] {
                 // Both popups are unnamed and use the same nodes. The close that Next's own flag
                 // asks for must therefore not hit the popup its callback has just put up.
                 pm().ShowCustomPopup("Second", "",
                                      {Button("Done", std::function<void()>(), true)});
             },
             true)});
    h.Press(Btn("Next"));
    h.StepFrames(1);
    EXPECT_TRUE(h.IsShown(kPopup));
    EXPECT_EQ(h.TextOf(std::string(kPopup) + "/Title"), "Second");
    // ChildCount includes inactive children, so a Next button that was merely hidden would make
    // this 2.
    EXPECT_EQ(h.Find(std::string(kPopup) + "/Buttons")->ChildCount(), 1u);  // Next is gone
    h.Press(Btn("Done"));
    EXPECT_FALSE(h.IsShown(kPopup));
}

// One row of the table below: a message and what the popup must look like once it is raised.
struct PredefinedCase {
    Msg msg;
    std::string text;
    // Empty means the whole button row must be hidden, not just bare.
    std::vector<std::string> buttons;
    // Compared with currentPopupName, so an empty string stands for a popup that is up without a
    // name.
    std::string name;
    bool spinner;
};

TEST_F(ShellPopups, PredefinedMessagesShowTheirTexts) {
    const std::vector<PredefinedCase> cases = {
        {Msg::ServerDown, "Server status is down, please try again later.", {}, "", false},
        {Msg::ServerError,
         "There was an error connecting to the server, reconnecting...",
         {},
         "ServerError",
         true},
        {Msg::UpdateClient,
         "We've upgraded. Please take a moment to download the latest version of Nolvi Cycling "
         "#trovexa",
         {"OK"},
         "",
         false},
    };
    // Nothing closes the popup between rows, so each message has to replace the one before it. The
    // name goes from empty to "ServerError" and back to empty, and the spinner has to go on for
    // the second row and off again for the third.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        pm().ShowCustomPredefinedMessage(c.msg);
        h.StepFrames(1);
        ASSERT_TRUE(h.IsShown(kPopup));
        EXPECT_EQ(h.TextOf(std::string(kPopup) + "/Title"), "");
        EXPECT_EQ(h.TextOf(std::string(kPopup) + "/Message"), c.text);
        EXPECT_EQ(h.IsShown(std::string(kPopup) + "/Spinner"), c.spinner);
        EXPECT_EQ(pm().currentPopupName, c.name);
        if (c.buttons.empty())
            EXPECT_FALSE(h.IsShown(std::string(kPopup) + "/Buttons"));
        else
            EXPECT_EQ(Buttons(), c.buttons);
    }
}

TEST_F(ShellPopups, ServerErrorRaisedAgainChangesNothingAndClosesOnlyByItsName) {
    pm().ShowCustomPredefinedMessage(Msg::ServerError);
    // Held across the second call, so the check below looks at the very node that was spinning
    // before.
    Node* spinner = h.Find(std::string(kPopup) + "/Spinner");
    pm().ShowCustomPredefinedMessage(Msg::ServerError);
    EXPECT_TRUE(spinner->ActiveInHierarchy());
    pm().HideCustomPopup("ServerError");
    EXPECT_FALSE(h.IsShown(kPopup));
}

TEST_F(ShellPopups, ServerDownTellsTheScreenAppTheServerStatus) {
    MobileGateway* gateway = MobileGateway::instance;
    ASSERT_NE(gateway, nullptr);
    // Navigation frames go only to a connected Screen App.
    ASSERT_NE(ScreenManager::instance, nullptr);
    auto screenApp = std::make_shared<ScreenApp>();
    screenApp->uniqueID = "screen-1";
    screenApp->connected = true;
    ScreenManager::instance->connectedScreenApp = screenApp;
    // These two are raised while a Screen App is already connected. The empty queue afterwards
    // therefore means they send nothing, not that there was no receiver.
    pm().ShowCustomPredefinedMessage(Msg::ServerError);
    pm().ShowCustomPredefinedMessage(Msg::UpdateClient);
    EXPECT_TRUE(gateway->PendingPackets().empty());

    // Read before the message is raised and the frames are stepped; the timestamp in the packet
    // has to match this moment.
    const auto sentAt = h.app().GetClock().UtcSeconds();
    pm().ShowCustomPredefinedMessage(Msg::ServerDown);
    h.StepFrames(2);
    EXPECT_TRUE(h.IsShown(kPopup));
    const auto frames = gateway->PendingPackets();
    ASSERT_EQ(frames.size(), 1u);
    const std::string& frame = frames[0];
    // A packet is JSON followed by a three-character end mark. The mark is cut off before parsing,
    // because the parser rejects trailing characters.
    ASSERT_TRUE(frame.ends_with("|||")) << frame;
    const auto json = nlohmann::json::parse(frame.substr(0, frame.size() - 3));
    EXPECT_EQ(json.at("type"), "request");
    EXPECT_EQ(json.at("request"), "nav_info");
    EXPECT_EQ(json.at("payload").at("command"), "server_status");
    // The status travels as a string; a JSON number 500 would not compare equal.
    EXPECT_EQ(json.at("payload").at("param"), "500");
    EXPECT_EQ(json.at("timestamp"), sentAt);
    EXPECT_EQ(gateway->latestNavCommand, "server_status");
    // Nobody is logged in, so there is no gateway socket: the frame waits in the queue.
    EXPECT_EQ(h.platform().sockets().LastWebSocket(), nullptr);
}

TEST_F(ShellPopups, UpdateClientOkOpensTheStorePageAndKeepsThePopup) {
    pm().ShowCustomPredefinedMessage(Msg::UpdateClient);
    h.StepFrames(1);
    h.Press(Btn("OK"));
    // No address is stored yet, so the built-in one is used.
    EXPECT_EQ(h.platform().browser().lastOpened(), PageManager::kDefaultStorePageUrl);
    EXPECT_TRUE(h.IsShown(kPopup));

    // Stored while the popup is already up: the second press must use it, so the address is looked
    // up at the press and not when the popup is built.
    h.platform().settings().SetString(PageManager::kStorePageUrlKey, "https://store.test/nolvi");
    h.Press(Btn("OK"));
    EXPECT_EQ(h.platform().browser().lastOpened(), "https://store.test/nolvi");
}

TEST_F(ShellPopups, UpdateClientOkWithARefusedStoreAddressOpensTheDefaultStorePage) {
    pm().ShowCustomPredefinedMessage(Msg::UpdateClient);
    h.StepFrames(1);
    // Each of these falls back to the default page: two other schemes, an empty value, an address
    // with a user part and one with a backslash.
    for (const char* stored : {"javascript:alert(1)", "", "market://details?id=nolvi",
                               "https://user@store.test/", "https://store.test\\@evil.test/"}) {
        SCOPED_TRACE(stored);
        h.platform().settings().SetString(PageManager::kStorePageUrlKey, stored);
        // The last opened address is the same in each round, so only the count shows that this
        // press opened a page, and opened it once.
        const auto before = h.platform().browser().opened().size();
        h.Press(Btn("OK"));
        EXPECT_EQ(h.platform().browser().opened().size(), before + 1);
        EXPECT_EQ(h.platform().browser().lastOpened(), PageManager::kDefaultStorePageUrl);
        EXPECT_TRUE(h.IsShown(kPopup));
    }
    EXPECT_TRUE(h.Logged("opening the default store page"));
}

TEST_F(ShellPopups, UserInfoUpdateWarningOnlyWhileRiding) {
    // With no ride running the warning is dropped, and None puts up nothing.
    pm().ShowCustomPredefinedMessage(Msg::UserInfoUpdateWarning);
    pm().ShowCustomPredefinedMessage(Msg::None);
    EXPECT_FALSE(h.IsShown(kPopup));

    h.Find("MobileAPP/Pages/10-0/Content/Ride/RidingArea")->SetActive(true);  // a ride runs
    // The same call as above now shows a popup, so the riding area's state is read when the
    // message is raised.
    pm().ShowCustomPredefinedMessage(Msg::UserInfoUpdateWarning);
    h.StepFrames(1);
    EXPECT_EQ(h.TextOf(std::string(kPopup) + "/Message"),
              "These changes will apply starting your next ride.");
    h.Press(Btn("OK"));
    EXPECT_FALSE(h.IsShown(kPopup));
}

TEST_F(ShellPopups, OpenUrlOpensOnlyWebAddresses) {
    // The first three go through. The others fail on the scheme, a missing host, a backslash, a
    // user part, a space or a tab; "httpx" shows that the scheme is matched whole.
    for (const char* url :
         {"https://nolvi.test/a", "http://nolvi.test/b", "HTTPS://nolvi.test/c",
          "ftp://nolvi.test/d", "javascript:alert(1)", "file:///etc/passwd", "",
          "httpx://nolvi.test", "https://", "https://nolvi.test\\@evil.test/",
          "https://user:pw@nolvi.test/", "https://nolvi.test/a b", "https://nolvi.test/\tx"})
        pm().OpenUrl(url);
    // The scheme is compared without regard to case, but the address is passed on as it was
    // written.
    EXPECT_EQ(h.platform().browser().opened(),
              (std::vector<std::string>{"https://nolvi.test/a", "http://nolvi.test/b",
                                        "HTTPS://nolvi.test/c"}));
    // The browser keeps its own list of refusals. It stays empty because OpenUrl stops the bad
    // addresses before they get there.
    EXPECT_TRUE(h.platform().browser().refused().empty());
}

TEST_F(ShellPopups, DeselectPanelClosesTheOpenDropDownUnlessItIsGone) {
    constexpr const char* kPanel = "MobileAPP/DeselectPanel";
    NodePtr dropDown = h.Find("MobileAPP/Pages/2-0")->AddChild("DropDown");
    auto& owner = dropDown->AddComponent<Image>();
    int deselected = 0;
    // The owner is handed over with the callback so that the panel can tell later whether the
    // drop-down still exists.
    pm().DropDownDeselectPanel(&owner, [&] { ++deselected; });
    ASSERT_TRUE(h.IsShown(kPanel));
    h.Press(kPanel);
    EXPECT_EQ(deselected, 1);
    EXPECT_FALSE(h.IsShown(kPanel));

    // Registered again, because the press above closed the panel. This time the owner goes first:
    // the press must still hide the panel but leave the callback alone, so the count stays at 1.
    pm().DropDownDeselectPanel(&owner, [&] { ++deselected; });
    h.app().Destroy(dropDown.get());
    h.StepFrames(1);
    h.Press(kPanel);
    EXPECT_EQ(deselected, 1);
    EXPECT_FALSE(h.IsShown(kPanel));
}

// Inherits the start page and Show, so a test can have a custom popup up before it opens the
// options popup.
class ShellOptions : public ShellPopups {
protected:
    static constexpr const char* kOptions = "MobileAPP/VerticalOptionsPopup";
    std::string Opt(const std::string& label) {
        return std::string(kOptions) + "/Options/" + label;
    }
};

TEST_F(ShellOptions, OptionsRunTheirActionAndThePopupDestroysItself) {
    // Put up first so that there is something for the options popup to close.
    Show("Custom", "up", {Button("OK", std::function<void()>(), true)});
    std::vector<std::string> ran;
    pm().ShowVerticalOptionsPopup(
        "Share",
        {Button(
             "Copy link", [&] { ran.push_back("copy"); }, true),
         Button(
             "Broken", [&](const std::string&) { ran.push_back("broken"); }, true),
         Button(
             "Keep open", [&] { ran.push_back("keep"); }, false)},
        true);
    h.StepFrames(1);
    EXPECT_FALSE(h.IsShown(kPopup));  // the custom popup closed
    ASSERT_TRUE(h.IsShown(kOptions));
    EXPECT_EQ(h.TextOf(std::string(kOptions) + "/Title"), "Share");
    EXPECT_EQ(h.Find(Opt("Broken")), nullptr);  // no plain action: left out
    EXPECT_TRUE(h.Logged("Broken has no action"));
    EXPECT_TRUE(h.IsShown(Opt("Close")));

    // Pressed before "Copy link", which closes the popup and would leave nothing to press.
    h.Press(Opt("Keep open"));
    EXPECT_TRUE(h.IsShown(kOptions));
    h.Press(Opt("Copy link"));
    EXPECT_EQ(ran, (std::vector<std::string>{"keep", "copy"}));
    // Hidden at once, while the node itself is gone a frame later; PageManager's reference must
    // then read as empty.
    EXPECT_FALSE(h.IsShown(kOptions));
    h.StepFrames(1);
    EXPECT_EQ(h.Find(kOptions), nullptr);
    EXPECT_FALSE(pm().verticalOptionsPopup);
    pm().HideAllPopups("");  // nothing left to close
}

TEST_F(ShellOptions, CloseButtonAndAnOptionOpeningAnotherPopup) {
    pm().ShowVerticalOptionsPopup(
        "First",
        {Button(
            "Next", [&] { pm().ShowVerticalOptionsPopup("Second", {}, true); }, true)},
        false);
    h.StepFrames(1);
    EXPECT_EQ(h.Find(Opt("Close")), nullptr);
    // Both popups live at the same path. After the frame, the lookup has to find "Second" and not
    // the one that is closing.
    h.Press(Opt("Next"));
    h.StepFrames(1);
    ASSERT_TRUE(h.IsShown(kOptions));
    EXPECT_EQ(h.TextOf(std::string(kOptions) + "/Title"), "Second");
    h.Press(Opt("Close"));
    h.StepFrames(1);
    EXPECT_EQ(h.Find(kOptions), nullptr);
}

TEST_F(ShellPopups, WaitOverlayCoversTheScreenAndDoesNotNest) {
    pm().Wait(true);
    pm().Wait(true);
    EXPECT_TRUE(h.IsShown("MobileAPP/WaitScreen"));
    EXPECT_TRUE(PanelBlocked());
    // Only the menu button stays within reach over the overlay.
    EXPECT_TRUE(h.TryPress("MobileAPP/SidePanel/TopBar/MenuButton"));
    // One call takes the overlay down after two that raised it, so the calls are not counted.
    pm().Wait(false);
    EXPECT_FALSE(h.IsShown("MobileAPP/WaitScreen"));
    EXPECT_FALSE(PanelBlocked());
}

TEST_F(ShellPopups, WaitOverlayAndPopupEachComeInFrontWhenShown) {
    int pressed = 0;
    // The button does not close its popup, so the same one can be tried again after each change in
    // the stacking.
    const std::vector<Button> ok = {Button(
        "OK", [&] { ++pressed; }, false)};
    Show("Up", "", ok);
    pm().Wait(true);  // over the popup
    EXPECT_FALSE(h.TryPress(Btn("OK")));
    pm().Wait(false);
    EXPECT_TRUE(h.TryPress(Btn("OK")));
    pm().Wait(true);
    // Raised while the overlay is up, the popup comes in front of it and takes the press.
    Show("Over the overlay", "", ok);
    EXPECT_TRUE(h.TryPress(Btn("OK")));
    pm().Wait(true);  // in front again
    EXPECT_FALSE(h.TryPress(Btn("OK")));
    // Four tries, two of them under the overlay: those must not have run the callback.
    EXPECT_EQ(pressed, 2);
}

TEST_F(ShellPopups, SidePanelBlockFollowsTheLastCall) {
    Show("Up", "", {Button("OK", std::function<void()>(), true)});
    pm().Wait(true);
    pm().Wait(false);  // unblocks although the popup is still up
    EXPECT_TRUE(h.IsShown(kPopup));
    EXPECT_FALSE(PanelBlocked());
    // The reverse case: closing the popup unblocks the panel although the overlay is still up.
    pm().Wait(true);
    pm().HideCustomPopup("");
    EXPECT_TRUE(h.IsShown("MobileAPP/WaitScreen"));
    EXPECT_FALSE(PanelBlocked());
}

}  // namespace
}  // namespace nolvi::testing
