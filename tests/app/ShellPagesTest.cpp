#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ShellTest.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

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
         {"1-0", "2-0", "3-0", "3-1", "6-0", "6-2", "6-3", "6-4", "7-0", "10-1"}) {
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
                    {"3-1", "5-0", "6-0", "9-0", "4-0", "back", "back", "back", "back"},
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
