#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ShellTest.h"
#include "app/SidePanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "roads_events/Cat5Manager.h"
#include "support/WebApiReplies.h"

namespace nolvi::testing {
namespace {

using Keys = std::vector<std::string>;

TEST(ShellStartUp, RegistersHidesAndPreparesBeforeTheFirstFrame) {
    std::filesystem::path folder;
    AppHarness h([&](TestPlatform& p) {
        folder = p.dataFolder().Root() / "webimages";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "banner.png") << "old picture";
        std::ofstream(p.dataFolder().Root() / "webImageReg") << R"({"list":[]})";
    });
    PageManager& pm = *PageManager::instance;
    for (const char* key :
         {"1-0", "2-0", "3-0", "3-5", "6-0", "6-2", "6-3", "6-4", "7-0", "10-1"}) {
        const std::string k = key;
        EXPECT_NE(pm.GetPage(k.substr(0, k.find('-')), k.substr(k.find('-') + 1)), nullptr) << k;
        EXPECT_FALSE(h.IsShown("MobileAPP/Pages/" + k)) << k;
    }
    EXPECT_TRUE(pm.PageStackManagement->pagesStack.empty());
    EXPECT_EQ(pm.PageStackManagement->defaultFixPage->Key(), "2-0");
    EXPECT_EQ(pm.PageStackManagement->maximumPagesStack, 4);
    EXPECT_EQ(h.platform().device().targetFrameRate(), 120);
    EXPECT_TRUE(h.platform().device().neverSleep());
    EXPECT_FALSE(pm.currentPopupName.has_value());
    EXPECT_FALSE(h.IsShown("MobileAPP/CustomPopup"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "webImageReg"));
}

// The app's scene leaves the popup closed; one that leaves it open is closed at start-up.
struct AppWithPopupLeftOpen : App {
    explicit AppWithPopupLeftOpen(Platform p)
        : App(std::move(p), [](Node& app) {
              app.Find("CustomPopup")->SetActive(true);
              app.Find("CustomPopup/Buttons")->SetActive(false);
              app.Find("SidePanel")->GetComponent<SidePanel>()->Block();
          }) {}
};

TEST(ShellStartUp, ClosesAPopupTheSceneLeftOpen) {
    Harness<AppWithPopupLeftOpen> h;
    EXPECT_FALSE(h.IsShown("MobileAPP/CustomPopup"));
    EXPECT_TRUE(h.Find("MobileAPP/CustomPopup/Buttons")->ActiveSelf());
    EXPECT_FALSE(PageManager::instance->sidePanel->block);
    EXPECT_FALSE(PageManager::instance->currentPopupName.has_value());
}

TEST(ShellStartUp, PrivateEventServerSettingMakesSevenZeroTheStartPage) {
    AppHarness h([](TestPlatform& p) { p.settings().SetString("CustomPrivateEventServer", ""); });
    EXPECT_EQ(PageManager::instance->PageStackManagement->defaultFixPage->Key(), "7-0");
    PageManager::instance->JumpToPage("5", "0");
    PageManager::instance->GoBack();
    EXPECT_TRUE(h.IsShown("MobileAPP/Pages/7-0"));
}

TEST_F(ShellFixture, ASecondPageManagerOrPageKeyIsRefused) {
    PageManager* first = PageManager::instance;
    NodePtr copy = h.app().CreateNode("SecondShell");
    copy->AddComponent<PageManager>();
    NodePtr dup = h.app().CreateNode("Dup", h.Find("MobileAPP/Pages"));
    dup->SetActive(false);
    auto& clash = dup->AddComponent<MAPage>();
    clash.pageManager = first;
    clash.category = "2";
    clash.ID = "0";
    dup->SetActive(true);
    h.StepFrames(1);
    EXPECT_EQ(PageManager::instance, first);
    EXPECT_EQ(h.Find("SecondShell"), nullptr);
    EXPECT_TRUE(h.Logged("a page is registered under 2-0 already"));
    EXPECT_EQ(Page("2-0")->GetNode().Name(), "2-0");
}

// One step: a key to jump to, "back" for the back action, or "<key>><key>" to give the first
// page the second as its back-page override.
struct HistoryCase {
    const char* name;
    Keys steps;
    Keys history;  // after the last step; its first entry is the page shown
};

class ShellHistory : public ShellFixture, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(ShellHistory, EndsOnTheExpectedPages) {
    for (const auto& step : GetParam().steps) {
        if (step == "back") {
            pm().GoBack();
        } else if (auto arrow = step.find('>'); arrow != std::string::npos) {
            Page(step.substr(0, arrow))->backPageOverride = Page(step.substr(arrow + 1));
            continue;
        } else {
            Jump(step);
        }
        Settle();
    }
    EXPECT_EQ(History(), GetParam().history);
    EXPECT_EQ(ShownPages(), Keys{GetParam().history.front()});
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, ShellHistory,
    ::testing::Values(
        HistoryCase{"FifthPageDropsTheOldest",
                    {"2-0", "5-0", "6-0", "9-0", "4-0"},
                    {"4-0", "9-0", "6-0", "5-0"}},
        HistoryCase{"FourBacksFromAFullHistoryEndOnTheStartPage",
                    {"3-5", "5-0", "6-0", "9-0", "4-0", "back", "back", "back", "back"},
                    {"2-0"}},
        HistoryCase{"BackWithOnePageReturnsToTheStartPage", {"5-0", "back"}, {"2-0"}},
        HistoryCase{"BackOnTheStartPageAloneChangesNothing", {"2-0", "back"}, {"2-0"}},
        HistoryCase{"BackGoesToThePageJustBelowWhateverItsCategory",
                    {"2-0", "1-0", "5-0", "back"},
                    {"1-0", "2-0"}},
        HistoryCase{"BackFromAScreenAppPageSkipsOlderScreenAppPages",
                    {"2-0", "5-0", "1-0", "1-1", "back"},
                    {"5-0", "2-0"}},
        HistoryCase{
            "BackFromScreenAppPagesOnlyReachesTheStartPage", {"1-0", "1-1", "back"}, {"2-0"}},
        HistoryCase{"EveryScreenAppPageSkipsTheOthers",
                    {"2-0", "5-0", "1-1", "1-0", "back"},
                    {"5-0", "2-0"}},
        HistoryCase{"OverrideWithSeveralPagesReplacesThePageBelow",
                    {"2-0", "5-0", "6-4", "6-4>6-0", "back"},
                    {"6-0", "2-0"}},
        HistoryCase{"OverrideWithOnePageIsInsertedBelowIt", {"6-4", "6-4>6-0", "back"}, {"6-0"}},
        HistoryCase{
            "BackFromSixTwoOpensSixFourForward", {"6-0", "6-2", "back"}, {"6-4", "6-2", "6-0"}},
        HistoryCase{
            "BackToSixThreeEndsOnSixZero", {"2-0", "6-3", "5-0", "back"}, {"6-0", "6-3", "2-0"}},
        HistoryCase{"OpeningTheCurrentPageDoesNothing", {"2-0", "2-0"}, {"2-0"}},
        HistoryCase{"UnknownKeyChangesNothing", {"5-0", "2-99"}, {"5-0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellFixture, UnknownKeyLogsTheError) {
    pm().JumpToPage("2", "99");
    EXPECT_TRUE(h.Logged("Jump to page: Page not found, Id: 99"));
    EXPECT_TRUE(pm().PageStackManagement->pagesStack.empty());
}

// A tappable probe on a page, to see whether the page takes touches.
Node& AddProbe(Node& page) {
    NodePtr probe = page.AddChild("Probe");
    probe->sizeDelta = {300, 300};
    probe->AddComponent<Image>();
    probe->AddComponent<Button>();
    return *probe;
}

TEST_F(ShellFixture, SameCategorySlidesThenBlocksAndIgnoresBackFor0_9s) {
    Jump("6-0");
    Settle();
    Node& target = Page("6-4")->GetNode();
    Node& probe = AddProbe(target);
    Jump("6-4");

    EXPECT_EQ(target.anchoredPosition.x, 1080);  // starts at the right edge
    EXPECT_EQ(ShownPages(), (Keys{"6-0", "6-4"}));
    h.Advance(0.2);
    EXPECT_GT(target.anchoredPosition.x, 0);
    EXPECT_LT(target.anchoredPosition.x, 1080);
    EXPECT_TRUE(pm().switchingBetweenScreens);
    h.Advance(0.21);
    EXPECT_EQ(target.anchoredPosition.x, 0);
    EXPECT_EQ(ShownPages(), Keys{"6-4"});
    EXPECT_FALSE(h.TryPress(&probe));  // input block after the slide

    h.Advance(0.45);  // 0.86 s after the switch
    h.Press(kBack);
    EXPECT_EQ(CurrentKey(), "6-4");
    EXPECT_FALSE(h.TryPress(&probe));

    h.Advance(0.07);  // past 0.9 s
    EXPECT_FALSE(pm().switchingBetweenScreens);
    EXPECT_TRUE(h.TryPress(&probe));
    h.Press(kBack);
    EXPECT_EQ(CurrentKey(), "6-0");
    EXPECT_EQ(ShownPages(), (Keys{"6-0", "6-4"}));  // 6-4 slides off, uncovering 6-0
    Settle();
    EXPECT_EQ(ShownPages(), Keys{"6-0"});
    EXPECT_EQ(target.anchoredPosition.x, 2160);
}

TEST_F(ShellFixture, SwitchBetweenCategoriesIsInstantAndOnlyBackBlocks) {
    Jump("2-0");
    Jump("5-0");
    EXPECT_EQ(ShownPages(), Keys{"5-0"});
    EXPECT_FALSE(pm().switchingBetweenScreens);  // forward: no block
    h.Press(kBack);
    EXPECT_EQ(ShownPages(), Keys{"2-0"});
    EXPECT_EQ(History(), Keys{"2-0"});
    EXPECT_TRUE(pm().switchingBetweenScreens);  // back: 0.5 s block
    h.Advance(0.45);
    EXPECT_TRUE(pm().switchingBetweenScreens);
    h.Advance(0.1);
    EXPECT_FALSE(pm().switchingBetweenScreens);
}

TEST_F(ShellFixture, BackButtonFollowsThePageAndItsPressGoesBack) {
    Jump("2-0");
    EXPECT_FALSE(h.IsShown(kBack));
    Jump("5-0");
    ASSERT_TRUE(h.IsShown(kBack));
    h.Press(kBack);
    EXPECT_EQ(CurrentKey(), "2-0");
    EXPECT_FALSE(h.IsShown(kBack));
}

TEST_F(ShellFixture, EverySwitchSelectsTheMenuItemOfTheNewCategory) {
    struct Step {
        const char* key;
        int menuIndex;
    };
    // Each step changes the category. With a workout loaded, 5 and 10 select the workout item.
    const Step steps[] = {{"2-0", 0}, {"5-0", 1},  {"6-0", 3},  {"4-0", 4},
                          {"8-0", 5}, {"9-0", 6},  {"10-0", 1}, {"1-0", -1},
                          {"2-0", 0}, {"3-5", -1}, {"7-0", -1}, {"6-4", 3}};
    SidePanel& panel = *pm().sidePanel.Get();
    for (const auto& step : steps) {
        Jump(step.key);
        EXPECT_EQ(panel.selectedMenuIndex, step.menuIndex) << step.key;
    }
    pm().cat5Manager->resumeWorkoutId = "42";
    for (const auto& step : {Step{"5-0", 6}, Step{"2-0", 0}, Step{"10-1", 6}}) {
        Jump(step.key);
        EXPECT_EQ(panel.selectedMenuIndex, step.menuIndex) << step.key << " with a workout";
    }
}

TEST_F(ShellFixture, MenuButtonIsHiddenWhileAPageThatAsksSoIsCurrent) {
    constexpr const char* kMenu = "MobileAPP/SidePanel/TopBar/MenuButton";
    Page("5-0")->hideMenuButton = true;  // a page with the back button
    Page("7-0")->hideMenuButton = true;  // and one without
    Jump("2-0");
    EXPECT_TRUE(h.IsShown(kMenu));
    Jump("5-0");
    EXPECT_FALSE(h.IsShown(kMenu));
    EXPECT_TRUE(h.IsShown(kBack));
    h.Press(kBack);
    EXPECT_TRUE(h.IsShown(kMenu));
    Jump("7-0");
    EXPECT_FALSE(h.IsShown(kMenu));
    EXPECT_FALSE(h.IsShown(kBack));
    Jump("6-0");
    EXPECT_TRUE(h.IsShown(kMenu));
}

// The account pages give the rest position of a page and the start of a slide; here they are
// not at the origin, so a switch that places a page anywhere else shows.
struct AppWithShiftedPages : App {
    static constexpr Vec2 kRest{0, 40};
    static constexpr Vec2 kSlideStart{60, 90};
    explicit AppWithShiftedPages(Platform p)
        : App(std::move(p), [](Node& app) {
              app.Find("Pages/3-0")->anchoredPosition = kRest;
              app.Find("Pages/3-5")->anchoredPosition = kSlideStart;
          }) {}
};

// The account pages take part here, so the app starts as it does for a rider: on the login
// page, once the server says it is up; the switches come after.
TEST(ShellAnchors, SwitchesPlacePagesFromTheAccountPagesLayout) {
    Harness<AppWithShiftedPages> h([](TestPlatform& p) {
        RouteServers(p);
        p.http().Route("GET", "server/status",
                       TestHttp::Reply{200, Envelope(200, R"({"status":1,"interval":0})")});
    });
    using A = AppWithShiftedPages;
    PageManager& pm = *PageManager::instance;
    auto pos = [&](const std::string& key) {
        return h.Find("MobileAPP/Pages/" + key)->anchoredPosition;
    };
    h.Advance(1);
    ASSERT_EQ(pm.PageStackManagement->CurrentPage()->Key(), "3-5");
    EXPECT_EQ(pos("3-5"), A::kRest);
    EXPECT_EQ(h.platform().http().CountTo("server/status"), 1);
    pm.JumpToPage("5", "0");  // instant
    EXPECT_EQ(pos("5-0"), A::kRest);
    pm.JumpToPage("6", "0");
    EXPECT_EQ(pos("6-0"), A::kRest);
    h.Advance(1);
    pm.JumpToPage("6", "4");  // slides in from the right edge at the slide start's height
    EXPECT_EQ(pos("6-4"), (Vec2{Engine::kCanvasWidth, A::kSlideStart.y}));
    h.Advance(0.2);
    EXPECT_GT(pos("6-4").y, A::kRest.y);
    EXPECT_LT(pos("6-4").y, A::kSlideStart.y);
    h.Advance(0.3);
    EXPECT_EQ(pos("6-4"), A::kRest);
    h.Advance(1);
    pm.GoBack();  // 6-4 leaves from the slide start to twice the right edge, at its height
    EXPECT_EQ(pos("6-4"), A::kSlideStart);
    h.Advance(0.2);
    EXPECT_EQ(pos("6-4").y, A::kSlideStart.y);
    h.Advance(0.3);
    EXPECT_EQ(pos("6-4"), (Vec2{2 * Engine::kCanvasWidth, A::kSlideStart.y}));
    EXPECT_EQ(pos("6-0"), A::kRest);
    h.Advance(1);
    pm.GoBack();  // instant, back to 5-0
    EXPECT_EQ(pos("5-0"), A::kRest);
}

TEST_F(ShellFixture, PageReachedBackAfterSlidesIsAtRest) {
    for (const char* key : {"6-0", "6-4", "6-0"}) {
        Jump(key);
        Settle();
    }
    h.Press(kBack);
    Settle();
    h.Press(kBack);
    Settle();
    EXPECT_EQ(History(), Keys{"6-0"});
    EXPECT_EQ(ShownPages(), Keys{"6-0"});
    EXPECT_EQ(Page("6-0")->GetNode().anchoredPosition, pm().initAnchorPos);
}

TEST_F(ShellFixture, HidingABlockedPageDoesNotLeaveTheSwitchFlagSet) {
    Node& probe = AddProbe(Page("2-0")->GetNode());
    Jump("2-0");
    Jump("5-0");
    pm().GoBack();  // blocks 2-0 for 0.5 s
    Jump("6-0");    // hides 2-0 during its block
    h.Advance(0.6);
    EXPECT_FALSE(pm().switchingBetweenScreens);
    h.Press(kBack);
    EXPECT_EQ(CurrentKey(), "2-0");
    EXPECT_FALSE(h.TryPress(&probe));
    Settle();
    EXPECT_TRUE(h.TryPress(&probe));
}

TEST_F(ShellFixture, PageOpenedByCodeDuringASlideSwitchesAtOnceAndStaysShown) {
    Jump("6-0");
    Settle();
    Jump("6-4");
    h.Advance(0.1);
    Jump("6-0");  // back to the page that is being left, going forward
    Settle();
    EXPECT_EQ(History(), (Keys{"6-0", "6-4", "6-0"}));
    EXPECT_EQ(ShownPages(), Keys{"6-0"});
    EXPECT_EQ(Page("6-0")->GetNode().anchoredPosition, pm().initAnchorPos);
}

// A code-driven switch to another category in the middle of a slide or of the block after
// it: the new page alone is shown and takes touches at once, and nothing of the old switch
// (the slide's end, its input block) lands later.
struct SwitchDuringSlideCase {
    const char* name;
    bool slideBack;      // the slide runs back (6-4 slides off) rather than forward
    double switchAfter;  // seconds into the slide; past 0.4 the slide's input block runs
    friend void PrintTo(const SwitchDuringSlideCase& c, std::ostream* os) { *os << c.name; }
};

class ShellSwitchDuringSlide : public ShellFixture,
                               public ::testing::WithParamInterface<SwitchDuringSlideCase> {};

TEST_P(ShellSwitchDuringSlide, LeavesOnlyTheNewPageShownAndTakingInput) {
    const auto& c = GetParam();
    Node& roads = AddProbe(Page("5-0")->GetNode());
    Node& events = AddProbe(Page("6-0")->GetNode());
    Node& detail = AddProbe(Page("6-4")->GetNode());
    Jump("6-0");
    Settle();
    Jump("6-4");
    if (c.slideBack) {
        Settle();
        h.Press(kBack);
    }
    h.Advance(c.switchAfter);
    Jump("5-0");

    EXPECT_EQ(ShownPages(), Keys{"5-0"});
    EXPECT_FALSE(pm().switchingBetweenScreens);  // a forward switch to another category
    EXPECT_TRUE(h.TryPress(&roads));
    for (double t : {0.2, 0.3, 0.5}) {  // through the old slide's end and its block
        h.Advance(0.1);
        SCOPED_TRACE(t);
        EXPECT_EQ(ShownPages(), Keys{"5-0"});
        EXPECT_FALSE(pm().switchingBetweenScreens);
        EXPECT_TRUE(h.TryPress(&roads));
    }

    // The back button works at once and the page reached is whole and at rest.
    const std::string below = c.slideBack ? "6-0" : "6-4";
    h.Press(kBack);
    EXPECT_EQ(CurrentKey(), below);
    EXPECT_EQ(ShownPages(), Keys{below});
    Settle();
    EXPECT_EQ(Page(below)->GetNode().anchoredPosition, pm().initAnchorPos);
    EXPECT_TRUE(h.TryPress(c.slideBack ? &events : &detail));
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ShellSwitchDuringSlide,
    ::testing::Values(SwitchDuringSlideCase{"EarlyInAForwardSlide", false, 0.05},
                      SwitchDuringSlideCase{"LateInAForwardSlide", false, 0.35},
                      SwitchDuringSlideCase{"DuringTheBlockAfterAForwardSlide", false, 0.45},
                      SwitchDuringSlideCase{"EarlyInABackSlide", true, 0.05},
                      SwitchDuringSlideCase{"DuringTheBlockAfterABackSlide", true, 0.45}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellFixture, SameCategorySwitchDuringASlideShowsOnlyTheTwoPagesOfTheNewSlide) {
    Jump("6-0");
    Settle();
    Jump("6-4");
    h.Advance(0.1);
    Jump("6-2");
    EXPECT_EQ(ShownPages(), (Keys{"6-4", "6-2"}));
    EXPECT_EQ(Page("6-4")->GetNode().anchoredPosition, pm().initAnchorPos);
    Settle();
    EXPECT_EQ(ShownPages(), Keys{"6-2"});
    EXPECT_EQ(History(), (Keys{"6-2", "6-4", "6-0"}));
}

bool Inside(const Node* hit, const Node& node) {
    for (const Node* n = hit; n; n = n->Parent())
        if (n == &node) return true;
    return false;
}

// 6-4 lies after 6-0 under the pages parent, so 6-0 is in front during these slides only when
// the slide brings it there.
class ShellSlideFront : public ShellFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ShellSlideFront, MovingPageIsInFrontAndNeitherPageTakesTouches) {
    const bool back = GetParam();
    Node& zero = Page("6-0")->GetNode();
    Node& four = Page("6-4")->GetNode();
    NodePtr probe = four.AddChild("Probe");  // on the side of 6-4 that 6-0 covers last
    probe->sizeDelta = {200, 200};
    probe->anchoredPosition = {150 - 540, 0};
    probe->AddComponent<Image>();
    auto& button = probe->AddComponent<Button>();
    Jump("6-4");
    Settle();
    if (back) {
        Jump("2-0");
        Jump("6-0");  // instant: 6-0 stays behind 6-4 in the sibling order
        Page("6-0")->backPageOverride = Page("6-4");
        h.Press(kBack);  // 6-0 slides off in front, uncovering 6-4
    } else {
        Jump("6-0");  // 6-0 slides in over 6-4
    }
    h.Advance(0.05);
    EXPECT_EQ(ShownPages(), (Keys{"6-4", "6-0"}));  // back to front
    EXPECT_GT(zero.anchoredPosition.x, 300);
    EXPECT_LT(zero.anchoredPosition.x, 1000);
    // Where both pages lie, and where only 6-4 does, a touch reaches neither.
    for (Vec2 at : {Vec2{1040, 960}, Vec2{150, 960}}) {
        Node* hit = h.app().GetInput().HitTest(at);
        EXPECT_FALSE(Inside(hit, zero)) << at.x << " lands on " << hit->Path();
        EXPECT_FALSE(Inside(hit, four)) << at.x << " lands on " << hit->Path();
    }
    EXPECT_FALSE(h.TryPress(probe.get()));
    EXPECT_FALSE(button.IsInteractable());
    Settle();
    EXPECT_EQ(ShownPages(), Keys{back ? "6-4" : "6-0"});
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellSlideFront, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Back" : "Forward"; });

TEST_F(ShellFixture, PagesRaiseTheirShowAndHideListeners) {
    int shown = 0, hidden = 0;
    Page("5-0")->OnPageEnableEvent.Add([&] { ++shown; });
    Page("5-0")->OnPageDisableEvent.Add([&] { ++hidden; });
    Jump("5-0");
    Jump("6-0");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
}

}  // namespace
}  // namespace nolvi::testing
