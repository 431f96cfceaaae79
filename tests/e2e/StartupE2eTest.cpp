// The app starts on the Qt platform, takes its server list from the simulator over real HTTP
// and paints its first frame.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <string>

#include "app/MAPage.h"
#include "app/PageManager.h"
#include "backend/APIManager.h"
#include "e2e/E2eHarness.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"

namespace nolvi::e2e {
namespace {

// The colour an Image component asks for, as the painter would lay it on the screen.
QColor Painted(const Node& node) {
    const auto* image = node.GetComponent<Image>();
    EXPECT_NE(image, nullptr) << node.Name();
    if (!image) return {};
    return QColor::fromRgbF(image->color.r, image->color.g, image->color.b);
}

// Pixel comparison with room for antialiasing and rounding.
::testing::AssertionResult Near(const QImage& shot, int x, int y, const QColor& want,
                                const std::string& what) {
    const QColor got = shot.pixelColor(x, y);
    const int d = std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                  std::abs(got.blue() - want.blue());
    if (d <= 6) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " at " << x << "," << y << ": " << got.name().toStdString() << ", wanted "
           << want.name().toStdString();
}

// Pixels inside the rectangle that are nearly white (text and glyphs).
int LightPixels(const QImage& shot, const Rect& r) {
    int count = 0;
    for (int y = int(r.y); y < int(r.y + r.h); ++y)
        for (int x = int(r.x); x < int(r.x + r.w); ++x)
            if (QColor c = shot.pixelColor(x, y); c.lightness() > 200) ++count;
    return count;
}

// The place of a node with nothing light on it: the bar's colour at its top and no glyph.
void ExpectBarOnly(const QImage& shot, const Node& node, const Node& bar) {
    const Rect r = node.WorldRect();
    EXPECT_FALSE(node.ActiveInHierarchy()) << node.Name();
    EXPECT_TRUE(Near(shot, int(r.Center().x), int(r.y + 8), Painted(bar),
                     "where the " + node.Name() + " would be"));
    EXPECT_EQ(LightPixels(shot, r), 0) << node.Name();
}

TEST(StartupE2eTest, FetchesTheServerListAndPaintsTheShellsFirstFrame) {
    E2eHarness h;
    ASSERT_NE(APIManager::instance, nullptr);
    // The list is fetched by reads of it, as the pages do.
    ASSERT_TRUE(h.RunUntil([] { return APIManager::instance->Servers() != nullptr; }));
    EXPECT_EQ(APIManager::instance->CurrentAPI(), h.Sim().baseUrl().toStdString());
    EXPECT_EQ(h.Sim().requests("servers.json").size(), 1);

    // The app starts on the login page, which asks the server for its status first; without a
    // stored login the form follows.
    Node& root = h.GetApp().Root();
    Node* form = root.Find("MobileAPP/Pages/3-5/loginPrompt/Form");
    ASSERT_TRUE(form);
    ASSERT_TRUE(h.RunUntil([&] { return form->ActiveInHierarchy(); }));
    const MAPage* first = PageManager::instance->PageStackManagement->CurrentPage();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Key(), "3-5");
    EXPECT_EQ(h.Sim().requests("server/status").size(), 1);
    EXPECT_TRUE(h.Sim().requests("auth/is_auth").isEmpty());

    h.RunFor(0.1);
    const QImage shot(QString::fromStdString(h.Snapshot("first-frame").string()));
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.size(), QSize(1080, 1920));

    // The elements are looked up in the scene, so their places are the layout's, and each must
    // show at its place in its own colour.
    Node* bar = root.Find("MobileAPP/SidePanel/TopBar");
    Node* menu = root.Find("MobileAPP/SidePanel/TopBar/MenuButton");
    Node* back = root.Find("MobileAPP/SidePanel/TopBar/BackButton");
    Node* popup = root.Find("MobileAPP/CustomPopup");
    ASSERT_TRUE(bar && menu && back && popup);
    const Rect barRect = bar->WorldRect();
    const Rect menuRect = menu->WorldRect();
    EXPECT_LT(barRect.y, 1);
    EXPECT_GT(menuRect.x, 540);  // the menu sits at the right end of the bar

    // The bar between the two buttons; the login page has neither of them.
    EXPECT_TRUE(Near(shot, 540, int(barRect.Center().y), Painted(*bar), "top bar"));
    ExpectBarOnly(shot, *menu, *bar);
    ExpectBarOnly(shot, *back, *bar);

    // No popup or wait overlay over the start: the corners below the bar show the page's dark
    // ground, and the form is painted (its texts are light).
    EXPECT_FALSE(popup->ActiveInHierarchy());
    EXPECT_FALSE(PageManager::instance->waitScreen.lock()->ActiveInHierarchy());
    const QColor below = shot.pixelColor(20, int(barRect.y + barRect.h) + 20);
    EXPECT_LT(below.lightness(), 60) << below.name().toStdString();
    for (const auto& [x, y] : {std::pair{1060, 300}, {20, 1900}, {1060, 1900}})
        EXPECT_TRUE(Near(shot, x, y, below, "the screen below the bar"));
    EXPECT_GT(LightPixels(shot, form->WorldRect()), 500) << "the login form";

    // The shell's start page, as a rider reaches it: the menu button with its light glyph.
    PageManager::instance->JumpToPage("2", "0");
    h.RunFor(0.1);
    ASSERT_TRUE(menu->ActiveInHierarchy());
    const QImage home(QString::fromStdString(h.Snapshot("start-page").string()));
    ASSERT_FALSE(home.isNull());
    EXPECT_TRUE(
        Near(home, int(menuRect.x + 8), int(menuRect.y + 8), Painted(*menu), "menu button"));
    const Rect middle{menuRect.x + menuRect.w / 4, menuRect.y + menuRect.h / 4, menuRect.w / 2,
                      menuRect.h / 2};
    EXPECT_GT(LightPixels(home, middle), 50) << "the menu button's glyph";
    EXPECT_EQ(LightPixels(home, Rect{menuRect.x, menuRect.y, 8, 8}), 0);
    // The start page has no back button either.
    ExpectBarOnly(home, *back, *bar);
    EXPECT_FALSE(popup->ActiveInHierarchy());
}

}  // namespace
}  // namespace nolvi::e2e
