/*
 * Tests the side panel: dragging it open and closed, its menu button, items, header, status icons
 * and settings, and the small widgets it is built from. SidePanelTest starts logged in on page
 * 2-0, and its Gesture feeds pointer moves frame by frame and reports how far the panel moved.
 * State is read after Settle, since opening, closing and page changes take time to slide; tests
 * that check something mid-slide leave it out on purpose. The widget tests at the end build their
 * own nodes in a bare harness instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ButtonDisable.h"
#include "app/DragEvent.h"
#include "app/MenuButton.h"
#include "app/NolviUtils.h"
#include "app/ShellTest.h"
#include "app/SidePanel.h"
#include "backend/APIManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "link/ScreenManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "roads_events/Cat5Manager.h"
#include "support/WebApiReplies.h"

namespace nolvi::testing {
namespace {

constexpr const char* kPanel = "MobileAPP/SidePanel/Panel";
constexpr const char* kMenu = "MobileAPP/SidePanel/TopBar/MenuButton";
constexpr const char* kInfo = "MobileAPP/SidePanel/TopBar/ScreenAppInfo/";
// Horizontal positions of the panel at rest, 780 px apart.
constexpr float kOpenX = 390;
constexpr float kClosedX = -390;

class SidePanelTest : public ShellFixture {
protected:
    void SetUp() override {
        // The server list, so the web API client puts up no reconnecting popup over the panel.
        RouteServers(h.platform());
        // The dashboard's browser lists the running roads.
        h.platform().http().Route("GET", "roads/started",
                                  TestHttp::Reply{200, Envelope(200, "[]")});
        // Comes before the page is opened because the panel closes itself and ignores drags while
        // nobody is logged in.
        LogIn("Zoë", "FR");
        Jump("2-0");
        Settle();
    }

    // Writes the login state directly, with no request sent. A test that reads the name or flag
    // calls SetUserInfo afterwards.
    void LogIn(const std::string& shortName, const std::string& country) {
        auto user = std::make_shared<LoginManager::UserInfo>();
        user->short_name = shortName;
        user->country = std::make_shared<APIDef::CountriesData>();
        user->country->code1 = country;
        LoginManager::instance->loggedInUserInfo = user;
        LoginManager::instance->isLoggedIn = true;
    }

    SidePanel& panel() { return *pm().sidePanel.Get(); }
    float PanelX() { return h.Find(kPanel)->anchoredPosition.x; }
    Input& input() { return h.app().GetInput(); }
    // Reads the icon's own flag, so the answer does not depend on whether the status area around
    // it is shown.
    bool IconOn(const std::string& name) { return h.Find(kInfo + name)->ActiveSelf(); }

    // A gesture as a finger makes it: a press, a move of at most 10 px each frame along each
    // leg, a release a frame later. Returns how far the panel strayed from where it was.
    // It starts beside the panel, on no button, so its release is no tap.
    float Gesture(const std::vector<Vec2>& legs) {
        // The open panel covers the left part of the screen, so the finger then starts at x = 1000
        // instead of 100.
        const Vec2 from = panel().isOpen ? Vec2{1000, 1000} : Vec2{100, 1000};
        const float startX = PanelX();
        float strayed = 0;
        input().PointerDown(from);
        h.StepFrames(1);
        Vec2 at = from;
        for (Vec2 leg : legs) {
            // The longer axis sets the number of steps, so neither axis moves more than 10 px in a
            // frame.
            const float length = std::max(std::fabs(leg.x), std::fabs(leg.y));
            // A leg of 433 px gives 44 steps of about 9.8 px; one of 5 px gives a single step. The
            // minimum of 1 keeps a zero leg from dividing by zero.
            const int steps = std::max(1, static_cast<int>(std::ceil(length / 10)));
            const Vec2 start = at;
            for (int i = 1; i <= steps; ++i) {
                // Worked out from the start of the leg rather than added up, so the last step
                // lands on the leg's end without rounding drift.
                at = start + leg * (static_cast<float>(i) / static_cast<float>(steps));
                input().PointerMove(at);
                h.StepFrames(1);
                // Keeps the largest distance, so a panel that followed the finger and then slid
                // back still counts as moved.
                strayed = std::max(strayed, std::fabs(PanelX() - startX));
            }
        }
        input().PointerUp(at);
        h.StepFrames(1);
        return strayed;
    }

    // A tap on the shaded page beside the open panel; false when something else takes it.
    bool TapShade() {
        const Vec2 at{1000, 1000};
        // Looks at what lies under the point first, so a popup over the shade gives false instead
        // of receiving the tap.
        Node* hit = input().HitTest(at);
        if (!hit || hit->Path() != "MobileAPP/SidePanel/TouchPanel") return false;
        input().PointerDown(at);
        input().PointerUp(at);
        h.StepFrames(1);
        return true;
    }

    // A failed assertion here leaves this helper but not the test that called it.
    void OpenPanel() {
        panel().Open();
        Settle();
        ASSERT_TRUE(panel().isOpen);
        ASSERT_FLOAT_EQ(PanelX(), kOpenX);
    }
};

TEST_F(SidePanelTest, StartsClosedOffTheLeftEdge) {
    EXPECT_FALSE(panel().isOpen);
    EXPECT_FLOAT_EQ(PanelX(), kClosedX);
    EXPECT_FALSE(h.IsShown("MobileAPP/SidePanel/TouchPanel"));
    EXPECT_TRUE(h.IsShown(kMenu));
}

TEST_F(SidePanelTest, DragsOnA1080PixelScreen) {
    // One drag, with the state of the panel before and after it.
    struct Case {
        const char* name;
        bool startOpen;
        std::vector<Vec2> legs;
        bool endsOpen;
        // Separate from endsOpen, because a drag can pull the panel along and still be too short
        // to change its state.
        bool follows;  // the panel moved with the finger
    };
    // The rows sit on both sides of the limits. From closed, 300 px is followed but falls back
    // while 433 px opens; from open, 150 px to the left is undone while 170 px closes. The last
    // two rows share the 433 px leg that opens, so the one extra pixel downwards is what decides.
    const Case cases[] = {
        {"5 px right", false, {{5, 0}}, false, false},
        {"30 px right: not followed, closes again", false, {{30, 0}}, false, false},
        {"300 px right: followed, closes again", false, {{300, 0}}, false, true},
        {"433 px right opens", false, {{433, 0}}, true, true},
        {"right on an open panel is ignored", true, {{300, 0}}, true, false},
        {"170 px left closes", true, {{-170, 0}}, false, true},
        {"150 px left re-opens", true, {{-150, 0}}, true, true},
        {"151 px down ends the drag", false, {{0, 151}, {433, 0}}, false, false},
        {"150 px down does not", false, {{0, 150}, {433, 0}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.startOpen) {
            OpenPanel();
        } else {
            // The row before may have left the panel open, so the start state is set anew each
            // time.
            panel().Close();
            Settle();
        }
        const float strayed = Gesture(c.legs);
        Settle();
        EXPECT_EQ(panel().isOpen, c.endsOpen);
        EXPECT_FLOAT_EQ(PanelX(), c.endsOpen ? kOpenX : kClosedX);
        EXPECT_EQ(h.IsShown("MobileAPP/SidePanel/TouchPanel"), c.endsOpen);
        EXPECT_EQ(strayed > 0, c.follows) << strayed;
    }
}

TEST_F(SidePanelTest, APressStartsWithNothingTravelled) {
    // Short gestures leave their distances behind; the next gesture must not add to them.
    EXPECT_EQ(Gesture({{-5, 0}}), 0);
    EXPECT_EQ(Gesture({{-5, 0}}), 0);
    EXPECT_EQ(Gesture({{-35, 0}}), 0);  // 45 px in all, but none followed
    Gesture({{0, 100}});
    // Had the 100 px of the gesture before been kept, this one would have ended at the vertical
    // limit, as the 151 px row above does, and the panel would have stayed closed.
    Gesture({{0, 60}, {433, 0}});  // 160 px down in all, but no gesture went past 150
    Settle();
    EXPECT_TRUE(panel().isOpen);
}

TEST_F(SidePanelTest, ADragThatOpensLocksTheRestOfTheGestureForHalfASecond) {
    // Stepped by hand instead of through Gesture, since the finger has to turn back without being
    // lifted.
    input().PointerDown({100, 1000});
    h.StepFrames(1);
    for (int x = 110; x <= 540; x += 10) {
        input().PointerMove({static_cast<float>(x), 1000});
        h.StepFrames(1);
    }
    // Open while the finger is still down: the distance alone triggers it, not the release.
    EXPECT_TRUE(panel().isOpen);
    // Back to the left at once: ignored while the lock holds.
    for (int x = 520; x >= 100; x -= 20) {
        input().PointerMove({static_cast<float>(x), 1000});
        h.StepFrames(1);
    }
    input().PointerUp({100, 1000});
    h.StepFrames(1);
    Settle();
    // The finger is back where it started, so the gesture's net travel is zero, and the panel has
    // still stayed open.
    EXPECT_TRUE(panel().isOpen);
    EXPECT_FLOAT_EQ(PanelX(), kOpenX);
    // After it, the same move closes the panel.
    Gesture({{-420, 0}});
    Settle();
    EXPECT_FALSE(panel().isOpen);
}

TEST_F(SidePanelTest, PopupsAndTheOverlayStopDragsButNotOpening) {
    // Each entry pairs a name for the trace with a function that puts the blocker up on true and
    // takes it down on false.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> blockers = {
        {"popup",
         [this](bool up) {
             if (up)
                 pm().ShowCustomPopup("Title", "Message", {});
             else
                 pm().HideCustomPopup("");
         }},
        {"wait overlay", [this](bool up) { pm().Wait(up); }},
    };
    Jump("6-4");  // a page with the back button
    Settle();
    for (const auto& [name, show] : blockers) {
        SCOPED_TRACE(name);
        show(true);
        // Exactly 0: the panel must not even begin to follow, although 500 px would open it
        // otherwise.
        EXPECT_EQ(Gesture({{500, 0}}), 0);
        Settle();
        EXPECT_FALSE(panel().isOpen);
        // The menu button lies over the blocker and opens the panel over it; the back button
        // there does nothing.
        EXPECT_TRUE(h.TryPress(kBack));
        // The press did land on the back button, so it is the unchanged page that shows it had no
        // effect.
        Settle();
        EXPECT_EQ(CurrentKey(), "6-4");
        EXPECT_TRUE(h.TryPress(kMenu));
        Settle();
        EXPECT_TRUE(panel().isOpen);
        // A tap on the shaded page closes it; the blocker is still there.
        EXPECT_TRUE(TapShade());
        Settle();
        EXPECT_FALSE(panel().isOpen);
        // The tap that closed the panel must not have reached the page beneath as well.
        EXPECT_EQ(CurrentKey(), "6-4");
        // Taken down before the next round, or the two blockers would be tested on top of each
        // other.
        show(false);
        Settle();
    }
}

TEST_F(SidePanelTest, ClosingThePanelGivesThePageItsBackButtonAgain) {
    // One page with a back button and one without: closing has to restore what the page wants, not
    // simply show the button.
    for (const auto& [key, back] : {std::pair{"6-4", true}, {"2-0", false}}) {
        SCOPED_TRACE(key);
        Jump(key);
        Settle();
        EXPECT_EQ(h.IsShown(kBack), back);
        h.Press(kMenu);
        Settle();
        // Hidden while the panel is open, whichever page is below.
        EXPECT_FALSE(h.IsShown(kBack));
        EXPECT_TRUE(TapShade());
        Settle();
        EXPECT_FALSE(panel().isOpen);
        EXPECT_EQ(h.IsShown(kBack), back);
        EXPECT_TRUE(h.IsShown(kMenu));
    }
    Jump("6-4");
    Settle();
    OpenPanel();
    Gesture({{-420, 0}});  // closed by a drag as well
    Settle();
    ASSERT_TRUE(h.IsShown(kBack));
    // Visible is not enough; the button must work again too, and it leads to the page opened
    // before this one.
    h.Press(kBack);
    Settle();
    EXPECT_EQ(CurrentKey(), "2-0");
}

TEST_F(SidePanelTest, TheHeaderOpensTheAccountWithItsLogout) {
    // The fixture leaves the account pages out of the start; here they are wanted.
    pm().cat3Manager = h.Find("MobileAPP")->GetComponentInChildren<Cat3Manager>(true);
    ASSERT_TRUE(pm().cat3Manager);
    panel().SetUserInfo();
    OpenPanel();
    h.Press(std::string(kPanel) + "/Header");
    Settle();
    EXPECT_FALSE(panel().isOpen);
    EXPECT_EQ(CurrentKey(), "3-0");
    // Logging out asks first: the press brings up a confirmation, and the user is still logged in
    // behind it.
    h.Press("MobileAPP/Pages/3-0/LogOutButton");
    EXPECT_EQ(pm().alertTitleLabel->text, "SIGN OUT CONFIRMATION");

    // Logged out, the same entry is the login page.
    h.Press("MobileAPP/CustomPopup/Buttons/No");
    // Drops the user record but leaves isLoggedIn set. The panel can therefore still be opened,
    // and the header has to choose the login page by the missing record.
    LoginManager::instance->loggedInUserInfo.reset();
    OpenPanel();
    // A press on the flag inside the header counts as a press on the header.
    h.Press(std::string(kPanel) + "/Header/Flag");
    Settle();
    EXPECT_EQ(CurrentKey(), "3-5");
}

TEST_F(SidePanelTest, DuringAPageSwitchNeitherDragNorMenuButtonOpens) {
    Jump("6-0");
    Settle();
    Jump("6-4");  // slides in, then blocks input for a moment
    // No Settle after the second jump, as the drag has to fall within the switch. This makes the
    // test fail early if the switch were already over.
    ASSERT_TRUE(pm().switchingBetweenScreens);
    input().PointerDown({100, 1000});
    h.StepFrames(1);
    // Travels 500 px in all, more than the 433 px that opens the panel at other times.
    for (int x = 120; x <= 600; x += 20) {
        input().PointerMove({static_cast<float>(x), 1000});
        h.StepFrames(1);
    }
    input().PointerUp({600, 1000});
    panel().Open();
    h.StepFrames(1);
    EXPECT_FALSE(panel().isOpen);
    // Once the switch is over, neither the drag nor the call to Open may take effect late.
    Settle();
    EXPECT_FALSE(panel().isOpen);
    EXPECT_FLOAT_EQ(PanelX(), kClosedX);
}

TEST_F(SidePanelTest, LoggedOutThePanelClosesAndDoesNotDrag) {
    OpenPanel();
    // Nothing tells the panel about the change; it has to notice by itself within one frame.
    LoginManager::instance->isLoggedIn = false;
    h.StepFrames(1);
    EXPECT_FALSE(panel().isOpen);
    Settle();
    EXPECT_EQ(Gesture({{500, 0}}), 0);
    EXPECT_FALSE(panel().isOpen);
}

TEST_F(SidePanelTest, MenuButtonOpensAndDraggingShadesThePage) {
    h.Press(kMenu);
    EXPECT_TRUE(panel().isOpen);
    // The menu button goes as soon as opening begins, before the slide has ended.
    EXPECT_FALSE(h.IsShown(kMenu));
    Settle();
    EXPECT_FLOAT_EQ(PanelX(), kOpenX);
    Image* shade = panel().gradient.Get();
    EXPECT_FLOAT_EQ(shade->color.a, 0.5f);
    panel().Close();
    // The shade clears at once on Close, while the menu button is checked only after the slide.
    EXPECT_FLOAT_EQ(shade->color.a, 0);
    Settle();
    EXPECT_TRUE(h.IsShown(kMenu));
}

TEST_F(SidePanelTest, ScreenStatusIsRefreshedOncePerGesture) {
    Jump("5-0");  // a page with the status area
    Settle();
    input().PointerDown({100, 1000});
    h.StepFrames(1);
    // One jump of 50 px, enough for the panel to start following, which is when the status is
    // asked for. No Screen App is connected here, so the answer is NoScreen.
    input().PointerMove({150, 1000});  // past the first 40 px: the panel follows
    h.StepFrames(1);
    EXPECT_TRUE(IconOn("NoScreen"));
    // A report arrives mid-gesture; the rest of the gesture must not ask again.
    panel().SetScreenButton("ok");
    for (int x = 160; x <= 400; x += 10) {
        input().PointerMove({static_cast<float>(x), 1000});
        h.StepFrames(1);
    }
    // Another request during these moves would have put NoScreen back over the reported state.
    EXPECT_TRUE(IconOn("ScreenOK"));
    EXPECT_FALSE(IconOn("NoScreen"));
    input().PointerUp({400, 1000});
    h.StepFrames(1);
    Settle();
    // The next gesture asks once more.
    Gesture({{100, 0}});
    EXPECT_TRUE(IconOn("NoScreen"));

    // A tap on the open panel is no gesture: it asks nothing.
    OpenPanel();
    // Gives the icon a state that a request would overwrite, so a stray request would show.
    panel().SetScreenButton("ok");
    input().PointerDown({400, 1450});  // below the items
    h.StepFrames(1);
    input().PointerUp({400, 1450});
    h.StepFrames(1);
    Settle();
    EXPECT_TRUE(panel().isOpen);
    EXPECT_TRUE(IconOn("ScreenOK"));
}

TEST_F(SidePanelTest, ScreenStatusUnderTheOverlayIsOnlyRemembered) {
    Jump("5-0");
    Settle();
    ASSERT_TRUE(IconOn("NoScreen"));
    // While the overlay is up, a new status is stored but the icons are left as they were.
    pm().Wait(true);
    panel().SetScreenButton("pb");
    EXPECT_TRUE(IconOn("NoScreen"));
    EXPECT_FALSE(IconOn("ScreenNOTOK"));
    pm().Wait(false);
    // Refreshing the top bar for the page is what brings the remembered "pb" onto the icons.
    panel().ShowBackButton(Page("5-0"));
    EXPECT_TRUE(IconOn("ScreenNOTOK"));
    EXPECT_FALSE(IconOn("NoScreen"));

    // "off" and "on" switch the whole status area rather than choosing one of its icons.
    panel().SetScreenButton("off");
    EXPECT_FALSE(h.IsShown("MobileAPP/SidePanel/TopBar/ScreenAppInfo"));
    panel().SetScreenButton("on");
    EXPECT_TRUE(h.IsShown("MobileAPP/SidePanel/TopBar/ScreenAppInfo"));
}

TEST_F(SidePanelTest, EachItemOpensItsPageAndIsTheOneSelected) {
    const std::vector<std::pair<std::string, std::string>> items = {
        {"Home", "2-0"},      {"Roads", "5-0"},       {"Events", "6-0"},
        {"Equipment", "4-0"}, {"OrvaneRoads", "8-0"}, {"Workouts", "9-0"},
    };
    EXPECT_FALSE(h.IsShown(std::string(kPanel) + "/Items/Unused"));
    Jump("7-0");  // start from a page that is none of theirs
    for (const auto& [item, key] : items) {
        SCOPED_TRACE(item);
        OpenPanel();
        h.Press(std::string(kPanel) + "/Items/" + item);
        Settle();
        EXPECT_EQ(CurrentKey(), key);
        EXPECT_FALSE(panel().isOpen);
        // The selection is kept per group, so it is looked up by the group's ID and not through
        // the panel.
        MenuButton* selected = MenuButton::SelectedOf("SidePanel");
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->GetNode().Name(), item);
        // Checks the whole list in each round, so an item left bright from the round before would
        // be caught.
        for (const auto& ref : panel().MenuButtons) {
            const bool on = ref.Get() == selected;
            EXPECT_EQ(ref->txt->color, on ? theme::kText : theme::kTextDim)
                << ref->GetNode().Name();
        }
    }
    // A category without an item greys them all; the roads with a workout loaded select
    // Workouts.
    Jump("3-5");
    for (const auto& ref : panel().MenuButtons) EXPECT_EQ(ref->txt->color, theme::kTextDim);
    // Page 5-0 selected Roads in the loop above; a workout to resume makes the same page count as
    // Workouts.
    pm().cat5Manager->resumeWorkoutId = "42";
    Jump("5-0");
    EXPECT_EQ(MenuButton::SelectedOf("SidePanel")->GetNode().Name(), "Workouts");
}

TEST_F(SidePanelTest, UserInfoUpperCasesPerCodePoint) {
    panel().SetUserInfo();
    EXPECT_EQ(panel().userLabel->text, "ZOË");
    // The country code was set as "FR", so it is lower-cased to form the resource name.
    EXPECT_EQ(panel().flag->sprite, "FlagIcons/flag_fr");
    EXPECT_TRUE(panel().flag->GetNode().ActiveSelf());

    LogIn("Ana", "F1");  // a code that makes no resource name: no flag
    panel().SetUserInfo();
    EXPECT_FALSE(panel().flag->GetNode().ActiveSelf());

    // Upper-casing works on UTF-8 and can change the lead byte as well: ÿ is C3 BF and becomes Ÿ,
    // C5 B8. The ß stays, as it is not expanded to two letters, and characters without case are
    // copied.
    const std::pair<std::string, std::string> cases[] = {
        {"ÿann", "ŸANN"},
        {"łukasz", "ŁUKASZ"},
        {"σοφία", "ΣΟΦΊΑ"},
        {"жора", "ЖОРА"},
        {"straße", "STRAßE"},
        {"李 li", "李 LI"},
        {"a\xC3", "A\xC3"},  // a cut sequence
                             // passes unchanged
        {"\xE9t\xE9", "\xE9T\xE9"},
    };
    // In the broken sequences the stray bytes pass through while the ASCII letters beside them are
    // still upper-cased.
    for (const auto& [in, out] : cases) EXPECT_EQ(NolviUtils::ToUpper(in), out) << in;
}

TEST_F(SidePanelTest, VersionTextNamesTheTestersFlavour) {
    OpenPanel();
    EXPECT_EQ(panel().versionLabel->text, h.platform().device().appVersion);
    panel().Close();
    Settle();
    // Changed while the panel is closed; nothing but reopening it happens before the text is
    // checked.
    APIManager::instance->CurrentAppType = APIManager::AppType::SuperTest;
    OpenPanel();
    EXPECT_EQ(panel().versionLabel->text, h.platform().device().appVersion + " - SuperTest");
}

TEST_F(SidePanelTest, SettingsPanelAndDisconnectButtons) {
    OpenPanel();
    EXPECT_FALSE(panel().isSettingsPanelActive());
    h.Press(std::string(kPanel) + "/SettingsButton");
    EXPECT_TRUE(panel().isSettingsPanelActive());
    panel().isSettingsPanelActive(true);  // true toggles
    EXPECT_FALSE(panel().isSettingsPanelActive());
    panel().isSettingsPanelActive(true);
    // The argument is not a plain setter: true flips the state, while false closes whatever the
    // state was.
    panel().isSettingsPanelActive(false);
    EXPECT_FALSE(panel().isSettingsPanelActive());
    panel().isSettingsPanelActive(true);
    panel().Close();
    // Closing the side panel takes its settings along, so it does not reopen with them showing.
    EXPECT_FALSE(panel().isSettingsPanelActive());
    Settle();

    // The block reaches the menu button as well, and lifting it makes the button pressable again.
    panel().BlockDisconnectButtons(true);
    EXPECT_FALSE(h.TryPress(kMenu));
    panel().BlockDisconnectButtons(false);
    EXPECT_TRUE(h.TryPress(kMenu));
}

TEST_F(SidePanelTest, UnauthorizedEndsTheSessionAndForgetsTheStoredLogin) {
    // The login name lives in the settings, the token and uuid in the secure store, so ending the
    // session has to clear both places.
    auto& settings = *h.app().GetPlatform().settings;
    auto& secrets = *h.app().GetPlatform().secureStore;
    settings.SetString("login", "zoe@example.com");
    secrets.Set("token", "t0k");
    secrets.Set("uuid", "u1");
    settings.SetString("login_superTest", "kept@example.com");
    // Raised directly; no request has to fail for it.
    APIManager::OnUnauthorized.Invoke();
    h.StepFrames(1);
    // Counted rather than just looked for, so that handling the event twice would fail.
    EXPECT_EQ(h.CountLogged("Quendra: Unauthorized!"), 1);
    EXPECT_FALSE(LoginManager::instance->isLoggedIn);
    EXPECT_FALSE(settings.HasKey("login"));
    EXPECT_FALSE(secrets.Get("token").has_value());
    EXPECT_FALSE(secrets.Get("uuid").has_value());
    EXPECT_TRUE(settings.HasKey("login_superTest"));  // the other flavour's
    EXPECT_EQ(CurrentKey(), "3-5");
}

TEST(SidePanelWidgets, ASwipeReportsStartMinusEnd) {
    AppHarness h;
    NodePtr area = h.app().CreateNode("SwipeArea");
    area->Stretch();
    area->AddComponent<Image>();
    auto& swipe = area->AddComponent<DragEvent>();
    std::vector<Vec2> starts, ends;
    swipe.OnSwipeStart.Add([&](Vec2 p) { starts.push_back(p); });
    swipe.OnSwipeEnd.Add([&](Vec2 d) { ends.push_back(d); });
    h.StepFrames(1);
    Input& input = h.app().GetInput();
    // The whole swipe runs without a frame in between, so both reports have to come from the
    // pointer events themselves.
    input.PointerDown({300, 900});
    for (float x = 280; x >= 100; x -= 20) input.PointerMove({x, 900});
    input.PointerUp({100, 900});
    ASSERT_EQ(ends.size(), 1u);
    // Start minus end: 300 - 100 = 200, so a swipe to the left comes out positive.
    EXPECT_FLOAT_EQ(ends[0].x, 200);
    EXPECT_FLOAT_EQ(ends[0].y, 0);
    EXPECT_FLOAT_EQ(starts.at(0).x, 300);
}

TEST(SidePanelWidgets, MenuButtonsOfOneGroup) {
    AppHarness h;
    // Builds one item of the "Tabs" group. Its fields are filled in before the first frame is
    // stepped, and the label is added beforehand so that wake-up can find it.
    auto make = [&](const std::string& name, float x) {
        NodePtr node = h.app().CreateNode(name);
        node->SetTopLeftRect({x, 800, 300, 150});
        auto& bg = node->AddComponent<Image>();
        node->AddComponent<Button>();
        NodePtr label = node->AddChild("Label");
        label->AddComponent<Text>(name);
        auto& item = node->AddComponent<MenuButton>();
        item.ID = "Tabs";
        item.bgImg = &bg;
        item.textDefaultColor = theme::kTextDim;
        item.textSelectedColor = theme::kText;
        return &item;
    };
    // The items span x from 100 to 400 and from 600 to 900, so a press hits one of them.
    MenuButton* first = make("First", 100);
    MenuButton* second = make("Second", 600);
    h.StepFrames(1);
    ASSERT_NE(first->txt.Get(), nullptr);  // its first text, found at wake-up

    h.Press("First");
    // No handler is attached here; the press alone moves the group's selection.
    EXPECT_EQ(MenuButton::SelectedOf("Tabs"), first);
    h.Press("Second");
    EXPECT_EQ(MenuButton::SelectedOf("Tabs"), second);
    EXPECT_EQ(first->txt->color, theme::kTextDim);
    EXPECT_EQ(second->txt->color, theme::kText);

    MenuButton::DeselectCurrent("Tabs");  // greyed, not forgotten
    EXPECT_EQ(second->txt->color, theme::kTextDim);
    EXPECT_EQ(MenuButton::SelectedOf("Tabs"), second);

    first->Interactable = false;
    h.Press("First");
    // The press went to a button that does not take part at the moment, so the earlier choice
    // stays.
    EXPECT_EQ(MenuButton::SelectedOf("Tabs"), second);
}

TEST(SidePanelWidgets, DoubleClickIsDebounced) {
    AppHarness h;
    // Puts ButtonDisable beside a Button; the flag also picks the x position, which keeps the two
    // buttons from overlapping.
    auto make = [&](const std::string& name, bool turnAround) {
        NodePtr node = h.app().CreateNode(name);
        node->SetTopLeftRect({turnAround ? 600.f : 100.f, 800, 300, 150});
        node->AddComponent<Image>();
        auto& button = node->AddComponent<Button>();
        node->AddComponent<ButtonDisable>().isTurnAroundButton = turnAround;
        return &button;
    };
    Button* plain = make("Plain", false);
    Button* turn = make("TurnAround", true);
    int clicks = 0;
    plain->onClick.Add([&] { ++clicks; });
    h.StepFrames(1);

    h.Press("Plain");
    // No time has passed since the first press, so the button is still switched off.
    EXPECT_FALSE(h.TryPress("Plain"));  // the second click of a double click
    EXPECT_EQ(clicks, 1);
    // A second is long enough for a plain button to come back on.
    h.Advance(1.0);
    EXPECT_TRUE(h.TryPress("Plain"));
    EXPECT_EQ(clicks, 2);

    // Hidden mid-debounce: usable again at once.
    plain->GetNode().SetActive(false);
    // The click just before had switched the button off and no time has passed since, so hiding it
    // must be what restored it.
    EXPECT_TRUE(plain->interactable);

    // No road can be turned on yet: the turn-around button stays off after its click.
    h.Press("TurnAround");
    // Longer than the plain button needed, so a mere delay would have ended by now.
    h.Advance(1.5);
    EXPECT_FALSE(turn->interactable);
}

}  // namespace
}  // namespace nolvi::testing
