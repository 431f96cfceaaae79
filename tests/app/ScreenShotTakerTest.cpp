/*
 * Runs ScreenShotTaker inside the app harness, where frames and time are stepped by the test and
 * the platform's screen capture is a fake that lists the files asked for. A run goes through the
 * listed pages, then the listed tutorial screens, and reports its end through onFinished with true
 * or false. The tests set the taker's fields, start a run, advance the clock to a chosen point
 * between two captures and then look at the list, the log and the disk. Many of the time steps
 * depend on the delays checked in the first test, so a changed delay means changing them too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "app/PageStackManager.h"
#include "app/ScreenShotTaker.h"
#include "backend/LoginManager.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

class ScreenShotTakerTest : public ::testing::Test {
protected:
    AppHarness h{nullptr, WithoutAccountStart()};
    // Points at a component held by a node of the app in h, so it is valid only while h and that
    // node live.
    ScreenShotTaker* taker = nullptr;
    std::string folder;

    void SetUp() override {
        h.StepFrames(1);
        taker = &h.app().MobileApp().AddChild("ScreenShotTaker")->AddComponent<ScreenShotTaker>();
        // The path is only named here. A run makes the folder itself, and one test needs the name
        // still free so that it can put a plain file there.
        folder = (h.platform().dataFolder().Root() / "shots").string();
        taker->FolderPath = folder;
    }
    std::vector<std::string> Captures() { return h.platform().screenCapture().captures(); }
    std::string CurrentPage() {
        const MAPage* page = PageManager::instance->PageStackManagement->CurrentPage();
        // An empty string stands for no current page, so a comparison with a key fails without a
        // null access.
        return page ? page->Key() : "";
    }
    bool TutorialShown(int nr) {
        Node* container = h.Find("MobileAPP/TutorialScreens");
        Node* screen = container ? container->Find("Tutorial" + std::to_string(nr)) : nullptr;
        // A missing container, a missing screen and a hidden one all give false, so a false result
        // doesn't prove that the screen exists.
        return screen && screen->ActiveInHierarchy();
    }
};

TEST_F(ScreenShotTakerTest, TheRunCapturesEachPageAndTutorialScreenInTurn) {
    taker->Screens = {{5, 0}, {10, 1}};
    taker->TutorialScreens = {0, 3};
    std::vector<bool> finished;
    taker->onFinished = [&](bool ok) { finished.push_back(ok); };
    EXPECT_EQ(ScreenShotTaker::GetMainGameViewSize(), (Vec2{1080, 1920}));
    // A tutorial screen up before the run is hidden first.
    LoginManager::instance->ShowTutorialScreen(1);
    ASSERT_TRUE(TutorialShown(1));
    const double start = h.app().GetClock().Time();
    // The checks up to the first page key run with no frame stepped in between: hiding the
    // tutorial, making the size folder and opening the first page must all happen inside this
    // call.
    taker->StartTakingScreenShots();
    EXPECT_FALSE(TutorialShown(1));
    EXPECT_FALSE(h.IsShown("MobileAPP/TutorialScreens"));
    const std::string size = folder + "/1080x1920";
    EXPECT_TRUE(std::filesystem::is_directory(size));
    EXPECT_EQ(CurrentPage(), "5-0");

    // Frame by frame: when each capture is made, and what the screen shows then.
    struct Shot {
        std::string file;
        double at;
        std::string page;
        bool tutorial0;
    };
    std::vector<Shot> shots;
    double hiddenAgainAt = -1;
    while (h.app().GetClock().Time() - start < 9) {
        h.StepFrames(1);
        const double at = h.app().GetClock().Time() - start;
        const auto captures = Captures();
        // Takes at most one new capture per frame, since only the last name is stored. Two
        // captures in one frame would lose the first name and shift the later times.
        if (captures.size() > shots.size())
            shots.push_back({captures.back(), at, CurrentPage(), TutorialShown(0)});
        // The negative start value makes this keep the first frame on which the container is
        // hidden after the fourth capture, not a later one.
        if (shots.size() == 4 && hiddenAgainAt < 0 && !h.IsShown("MobileAPP/TutorialScreens"))
            hiddenAgainAt = at;
    }
    ASSERT_EQ(shots.size(), 4u);
    // The first page is captured 2 s after the start and the next one 2.5 s later, at 4.5. The
    // first tutorial screen follows after 1 s, at 5.5, and the second after 1 s more, at 6.5.
    const Shot want[] = {
        {size + "/Screen 5-0.png", 2.0, "5-0", false},
        {size + "/Screen 10-1.png", 4.5, "10-1", false},
        {size + "/Screen Tutorial 0.png", 5.5, "10-1", true},
        {size + "/Screen Tutorial 3.png", 6.5, "10-1", false},  // no screen 3: none shown
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(want[i].file);
        EXPECT_EQ(shots[i].file, want[i].file);
        // Time moves in whole frames, so a capture can land slightly off the exact second; one and
        // a half frames of slack allows for that.
        EXPECT_NEAR(shots[i].at, want[i].at, 1.5 * HarnessBase::kFrame);
        EXPECT_EQ(shots[i].page, want[i].page);
        EXPECT_EQ(shots[i].tutorial0, want[i].tutorial0);
        EXPECT_TRUE(h.Logged(want[i].file));
        EXPECT_TRUE(std::filesystem::is_regular_file(want[i].file));
    }
    // The tutorial screens are hidden again half a second after the last capture.
    EXPECT_NEAR(hiddenAgainAt, 7.0, 1.5 * HarnessBase::kFrame);
    EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(ScreenShotTakerTest, NumbersAreWrittenInTheirShortestForm) {
    taker->FolderPath = "/tmp/s";
    EXPECT_EQ(taker->SizeFolder(), "/tmp/s/1080x1920");
    // Whole numbers lose their decimals and others keep them: 5 gives "5" and 2.5 gives "2.5".
    EXPECT_EQ(taker->ScreenFile({2.5, 0}), "/tmp/s/1080x1920/Screen 2.5-0.png");
    EXPECT_EQ(taker->ScreenFile({5, 10}), "/tmp/s/1080x1920/Screen 5-10.png");
    EXPECT_EQ(taker->TutorialFile(3), "/tmp/s/1080x1920/Screen Tutorial 3.png");
    EXPECT_EQ(ScreenShotTaker::Number(0.1), "0.1");
    EXPECT_EQ(ScreenShotTaker::Number(-2), "-2");
}

TEST_F(ScreenShotTakerTest, TheSettingsAreCheckedFirst) {
    struct Case {
        std::vector<std::pair<double, double>> screens;
        std::string folderPath;
        const char* error;
    } cases[] = {
        {{}, "x", "Please fill in at least one screen"},
        {{}, "", "Please fill in at least one screen"},
        {{{2, 0}}, "", "Please fill a folder path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Drops what earlier cases logged, so that the count of exactly one entry below belongs to
        // this case.
        h.ClearLogs();
        taker->Screens = c.screens;
        taker->FolderPath = c.folderPath;
        taker->StartTakingScreenShots();
        // Goes past the 2 s at which a run makes its first capture, so a run that started in spite
        // of the error would show up.
        h.Advance(3);
        ASSERT_EQ(h.logs().size(), 1u);
        EXPECT_EQ(h.logs()[0].kind, LogKind::Error);
        EXPECT_EQ(h.logs()[0].message, c.error);
        EXPECT_TRUE(Captures().empty());
    }
}

TEST_F(ScreenShotTakerTest, AFailedCaptureEndsTheRun) {
    h.platform().screenCapture().succeed = false;
    taker->Screens = {{2, 0}, {2, 1}};
    taker->TutorialScreens = {0};
    std::vector<bool> finished;
    taker->onFinished = [&](bool ok) { finished.push_back(ok); };
    taker->StartTakingScreenShots();
    h.Advance(10);
    EXPECT_EQ(finished, std::vector<bool>{false});
    // The fake lists a failed attempt too, so one entry means that 2-1 was never tried.
    EXPECT_EQ(Captures().size(), 1u);
    EXPECT_TRUE(h.Logged("ScreenShotTaker: could not capture the screen into " + folder +
                         "/1080x1920/Screen 2-0.png"));
    EXPECT_FALSE(TutorialShown(0));
}

TEST_F(ScreenShotTakerTest, AFailedCaptureOfATutorialScreenEndsTheRun) {
    taker->Screens = {{2, 0}};
    taker->TutorialScreens = {0, 1};
    taker->StartTakingScreenShots();
    // The page is captured at 2 s and the tutorial screen is due at 3 s, so at 2.6 s the switch to
    // failure below hits the tutorial capture alone.
    h.Advance(2.6);
    ASSERT_EQ(Captures().size(), 1u);
    std::vector<bool> finished;
    // Set while the run is under way: the result still arrives, so the callback is looked up at
    // the end and not fixed at the start.
    taker->onFinished = [&](bool ok) { finished.push_back(ok); };
    h.platform().screenCapture().succeed = false;
    h.Advance(10);
    EXPECT_EQ(Captures().size(), 2u);
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_TRUE(TutorialShown(0));  // ended where it failed
}

TEST_F(ScreenShotTakerTest, AFolderThatCannotBeMadeEndsTheRun) {
    // A file where the base folder belongs.
    std::ofstream(folder) << "not a folder";
    taker->Screens = {{2, 0}};
    std::vector<bool> finished;
    taker->onFinished = [&](bool ok) { finished.push_back(ok); };
    taker->StartTakingScreenShots();
    h.Advance(3);
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_TRUE(Captures().empty());
    // The error names the base folder, not the size folder inside it, because the outer one is
    // what fails first.
    EXPECT_TRUE(h.Logged("ScreenShotTaker: cannot create the folder " + folder));
}

TEST_F(ScreenShotTakerTest, TheTutorialPartMakesTheFoldersAgain) {
    taker->Screens = {{2, 0}};
    taker->TutorialScreens = {0};
    std::vector<bool> finished;
    taker->onFinished = [&](bool ok) { finished.push_back(ok); };
    taker->StartTakingScreenShots();
    // Stops just after the page capture at 2 s and before the tutorial capture at 3 s, so the
    // folder vanishes between the two parts.
    h.Advance(2.1);
    ASSERT_EQ(Captures().size(), 1u);
    // Gone while the run went on: made again.
    std::filesystem::remove_all(folder);
    h.Advance(1);
    EXPECT_EQ(Captures().size(), 2u);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/1080x1920/Screen Tutorial 0.png"));
    h.Advance(1);
    EXPECT_EQ(finished, std::vector<bool>{true});

    // A file where the size folder belongs: the tutorial part ends there.
    finished.clear();
    taker->StartTakingScreenShots();
    h.Advance(2.1);
    std::filesystem::remove_all(folder + "/1080x1920");
    std::ofstream(folder + "/1080x1920") << "not a folder";
    h.Advance(2);
    // The list carries on across runs: two captures from the first run plus the page of this one,
    // and none for the tutorial screen.
    EXPECT_EQ(Captures().size(), 3u);
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_TRUE(h.Logged("ScreenShotTaker: cannot create the folder " + folder + "/1080x1920"));
}

}  // namespace
}  // namespace nolvi::testing
