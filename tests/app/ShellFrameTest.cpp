/*
 * Checks the parts of the app shell that work over time or frame by frame: the popup for a lost
 * connection, the queue that starts image loads, and the clearing of pictures on a memory warning.
 * The image tests share a fixture that puts thirty views on the open page 2-0. LoadImage only
 * queues a job, and stepping frames is what starts it, so checks on the queue itself must come
 * before the next step.
 */
#include <gtest/gtest.h>

#include "app/ShellTest.h"
#include "backend/WebImage.h"
#include "platform/ui/Image.h"

namespace nolvi::testing {
namespace {

constexpr const char* kOffline = "MobileAPP/NoInternetPopUp";

TEST_F(ShellFixture, ShortLossOfInternetShowsNothing) {
    h.StepFrames(1);
    h.platform().device().SetReachable(false);
    // The connection returns at 1.5 s, before the check at about 2 s, so the popup must stay away
    // both now and in the 4 s after.
    EXPECT_FALSE(h.RunUntil([&] { return h.IsShown(kOffline); }, 1.5));
    h.platform().device().SetReachable(true);
    EXPECT_FALSE(h.RunUntil([&] { return h.IsShown(kOffline); }, 4));
}

TEST_F(ShellFixture, LongLossShowsThePopupUntilTheNextCheckFindsTheInternet) {
    h.StepFrames(1);
    h.platform().device().SetReachable(false);
    // Brackets the check at 2 s: still hidden at 1.9 s, shown at 2.1 s.
    h.Advance(1.9);
    EXPECT_FALSE(h.IsShown(kOffline));
    h.Advance(0.2);
    ASSERT_TRUE(h.IsShown(kOffline));
    EXPECT_EQ(h.Find("MobileAPP")->Children().back().get(), h.Find(kOffline));  // in front

    h.Advance(2.5);  // the checks at 4 s still find no internet
    h.platform().device().SetReachable(true);
    // The clock stands at 2.1 + 2.5 + 1.3 = 5.9 s, so the popup stays although the connection is
    // back; the 0.3 s below pass the check at 6 s.
    h.Advance(1.3);  // the next check is at 6 s
    EXPECT_TRUE(h.IsShown(kOffline));
    h.Advance(0.3);
    EXPECT_FALSE(h.IsShown(kOffline));

    // A later loss starts a new watch.
    h.platform().device().SetReachable(false);
    EXPECT_TRUE(h.RunUntil([&] { return h.IsShown(kOffline); }, 2.1));
}

class ShellImages : public ShellFixture {
protected:
    void SetUp() override {
        // The page has to be open so that its views are active, since a view that is hidden at its
        // turn loses its job.
        Jump("2-0");
        Node& page = Page("2-0")->GetNode();
        for (int i = 0; i < 30; ++i) {
            NodePtr n = page.AddChild("Image" + std::to_string(i));
            n->AddComponent<RawImage>();
            views.push_back(&n->AddComponent<WebImage>());
        }
    }
    int Started() {
        int n = 0;
        for (const auto& v : views)
            if (v && !v->loadingUrl.empty()) ++n;
        return n;
    }
    std::vector<Ref<WebImage>> views;
};

TEST_F(ShellImages, ThirtyQueuedViewsStartOnePerFrameSkippingDestroyedOnes) {
    for (int i = 0; i < 30; ++i)
        views[i]->LoadImage("https://cdn.test/img/" + std::to_string(i) + ".png");
    views[5]->LoadImage("https://cdn.test/img/5.png");  // the same URL again queues nothing
    h.app().Destroy(&views[7]->GetNode());              // before its turn
    views[9]->GetNode().SetActive(false);               // hidden at its turn: dropped

    for (int frame = 1; frame <= 30; ++frame) {
        h.StepFrames(1);
        // A destroyed or hidden view still uses up its frame. Seven views have started after frame
        // 7, still seven after frame 8 (view 7's turn), eight after frame 9 and still eight after
        // frame 10 (view 9's turn), which leaves 28 after frame 30.
        const int expected = frame - (frame > 7 ? 1 : 0) - (frame > 9 ? 1 : 0);
        ASSERT_EQ(Started(), expected) << "after frame " << frame;
    }
    EXPECT_EQ(views[0]->loadingUrl, "https://cdn.test/img/0.png");
    // Would fail if the repeated URL of view 5 had been queued, as a 31st job would remain.
    EXPECT_TRUE(pm().jobQueue->empty());
    h.StepFrames(5);
    EXPECT_EQ(Started(), 28);

    // The hidden view ignores its URL until it is given another.
    views[9]->GetNode().SetActive(true);
    views[9]->LoadImage("https://cdn.test/img/9.png");
    h.StepFrames(1);
    EXPECT_TRUE(views[9]->loadingUrl.empty());
}

TEST_F(ShellImages, ClearQueueDropsPendingJobsAndFolderUrlsAreNeverQueued) {
    views[0]->LoadImage("https://cdn.test/img/0.png");
    views[1]->LoadImage("https://cdn.test/img/");
    views[2]->LoadImage("not a url");
    EXPECT_EQ(views[1]->prevUrl, "https://cdn.test/img/");
    EXPECT_TRUE(views[2]->prevUrl.empty());
    // Only view 0 is queued. The folder URL is remembered in prevUrl but gets no job, and the text
    // that is no URL isn't even remembered.
    EXPECT_EQ(pm().jobQueue->size(), 1u);
    WebImage::ClearQueue();
    h.StepFrames(3);
    EXPECT_EQ(Started(), 0);
}

TEST_F(ShellImages, LowMemoryClearsLiveViewsAndDropsDestroyedOnes) {
    for (int i = 0; i < 3; ++i)
        views[i]->LoadImage("https://cdn.test/" + std::to_string(i) + ".png");
    h.StepFrames(3);
    for (int i = 0; i < 3; ++i) {
        auto* raw = views[i]->GetNode().GetComponent<RawImage>();
        // The loaded state is set by hand, so the test needs no finished download.
        raw->texture = std::make_shared<Texture>();
        raw->color = Color::White();
        views[i]->wasLoaded = true;
    }
    h.app().Destroy(&views[1]->GetNode());
    // Lets the destruction take effect before the warning, which then has to cope with a view that
    // is gone.
    h.StepFrames(1);
    h.platform().device().RaiseLowMemory();
    h.StepFrames(1);

    EXPECT_TRUE(h.Logged("memory warning"));
    for (int i : {0, 2}) {
        auto* raw = views[i]->GetNode().GetComponent<RawImage>();
        EXPECT_EQ(raw->texture, nullptr);
        EXPECT_EQ(raw->color, Color::Clear());
        EXPECT_FALSE(views[i]->wasLoaded);
        // The URL outlives the clearing, while the texture, colour and loaded mark are reset.
        EXPECT_FALSE(views[i]->prevUrl.empty());
    }
    ASSERT_TRUE(pm().allWebImageLoaded);
    // Views 0 and 2 remain. The other 27 live views were never given a URL and aren't counted.
    EXPECT_EQ(pm().allWebImageLoaded->size(), 2u);
}

}  // namespace
}  // namespace nolvi::testing
