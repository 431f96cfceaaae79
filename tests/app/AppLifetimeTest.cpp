// What one run of the app owns: its managers' single instances, its unit system, the shell's
// subscriptions; all of it ends with the App, and the scene ends before the App's members.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/App.h"
#include "app/PageManager.h"
#include "app/PageManagerUnits.h"
#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "backend/WebImage.h"
#include "link/MobileGateway.h"
#include "platform/ui/Image.h"
#include "support/Harness.h"

namespace nolvi::testing {
namespace {

bool AllInstancesClear() {
    return !PageManager::instance && !APIManager::instance && !LoginManager::instance &&
           !MobileGateway::instance;
}

// Being set is not enough, as a pointer left by an earlier app would pass too; each component must
// belong to this very engine.
bool AllInstancesOf(const App& app) {
    auto of = [&](const Component* c) { return c && &c->GetEngine() == &app; };
    return of(PageManager::instance) && of(APIManager::instance) && of(LoginManager::instance) &&
           of(MobileGateway::instance);
}

TEST(AppLifetime, TheNextAppStartsCleanAfterTheFirstEnds) {
    {
        AppHarness first;
        ASSERT_TRUE(AllInstancesOf(first.app()));
        // Moves the units away from the kilometres a new app starts with, so a setting that leaked
        // would show in the second app.
        PageManagerUnits::SetImperial(true);
        EXPECT_EQ(PageManagerUnits::GetKMUnitstring(), "mi");
        first.StepFrames(2);
    }
    EXPECT_TRUE(AllInstancesClear());
    EXPECT_TRUE(WebImage::onDisplayRequested.Empty()) << "the shell's subscription outlived it";
    EXPECT_TRUE(WebImage::onQueueCleared.Empty());
    EXPECT_FALSE(PageManagerUnits::IsImperial()) << "no app, no imperial units";

    AppHarness second;
    EXPECT_TRUE(AllInstancesOf(second.app()));
    EXPECT_FALSE(PageManagerUnits::IsImperial());
    EXPECT_EQ(PageManagerUnits::GetKMUnitstring(), "km");
    // Exactly one: 0 would mean the new shell did not subscribe, 2 that an old subscription was
    // still there.
    EXPECT_EQ(WebImage::onDisplayRequested.Count(), 1u);

    // An image view below the shell still reaches this app's image queue.
    NodePtr node = second.app().CreateNode("Picture");
    node->AddComponent<RawImage>();
    auto& image = node->AddComponent<WebImage>();
    image.LoadImage("https://img.example/banner.png");
    // LoadImage only queues the request; the address shows up once a frame has run.
    EXPECT_EQ(image.loadingUrl, "");
    second.StepFrames(1);
    EXPECT_EQ(image.loadingUrl, "https://img.example/banner.png");
}

// Adds a second copy of each manager and checks that the first stays the instance. The rules
// differ in how much goes: the whole node with its other components, or the copy alone.
TEST(AppLifetime, ASecondManagerFollowsItsRule) {
    struct Case {
        const char* what;
        std::function<Component*()> instance;
        std::function<Component*(Node&)> addCopy;
        bool nodeKept;
        const char* error;
    };
    const Case cases[] = {
        {"PageManager", [] { return PageManager::instance; },
         [](Node& n) { return &n.AddComponent<PageManager>(); }, false, nullptr},
        {"APIManager", [] { return APIManager::instance; },
         [](Node& n) { return &n.AddComponent<APIManager>(); }, false, nullptr},
        {"LoginManager", [] { return LoginManager::instance; },
         [](Node& n) { return &n.AddComponent<LoginManager>(); }, false, nullptr},
        // The gateway removes only itself, with a complaint.
        {"MobileGateway", [] { return MobileGateway::instance; },
         [](Node& n) { return &n.AddComponent<MobileGateway>(); }, true,
         "Don't try to create multiple instances of MobileGateway!"},
    };
    AppHarness h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Component* first = c.instance();
        ASSERT_NE(first, nullptr);
        NodePtr node = h.app().CreateNode(std::string("Second") + c.what);
        auto& neighbour = node->AddComponent<Image>();
        // Held as a Ref because the copy is destroyed within the next frame; the Ref then tests
        // false where a plain reference would dangle.
        Ref<Component> copy = c.addCopy(*node);
        h.StepFrames(1);
        EXPECT_EQ(c.instance(), first);
        EXPECT_FALSE(copy);
        EXPECT_EQ(h.Find(node->Name()) != nullptr, c.nodeKept);
        // `neighbour` may be read only if its node was kept; otherwise it went with the node.
        if (c.nodeKept) {
            EXPECT_FALSE(neighbour.IsDestroyed());
        }
        if (c.error) {
            EXPECT_EQ(h.CountLogged(c.error), 1);
        }
    }
}

// Reads what an OnDestroy of the app's scene sees of its App.
class Witness : public Component {
public:
    // Kept outside the component, since the test reads it after the scene and the witness are
    // gone.
    struct Seen {
        bool app = false;
        bool imperial = false;
        std::string mobileApp;
    };
    // Must be set before the scene ends: OnDestroy writes through it without a check.
    Seen* seen = nullptr;

protected:
    void OnDestroy() override {
        const App* app = App::Current();
        seen->app = app != nullptr;
        seen->imperial = PageManagerUnits::IsImperial();
        // The name is read from the App itself, which shows that its members can still be used at
        // that point and not just that the pointer is set.
        if (app) seen->mobileApp = app->MobileApp().Name();
    }
};

// The checks come after the block because the witness fills in `seen` while the App is being
// destroyed. Units that were reset too early would show there as not imperial.
TEST(AppLifetime, TheSceneEndsWhileTheAppIsWhole) {
    Witness::Seen seen;
    {
        // Declared before the app, so it is destroyed after it.
        TestPlatform platform;
        App app(platform.Make(), [&](Node& mobileApp) {
            mobileApp.AddChild("Witness")->AddComponent<Witness>().seen = &seen;
        });
        PageManagerUnits::SetImperial(true);
        app.Tick(1.0 / 120);
    }
    EXPECT_TRUE(seen.app);
    EXPECT_TRUE(seen.imperial);
    EXPECT_EQ(seen.mobileApp, "MobileAPP");
}

}  // namespace
}  // namespace nolvi::testing
