#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "ride/RidersFixture.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("riders_snapshots");

double Luminance(const Color& c) {
    auto channel = [](float v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(const Color& a, const Color& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class RidersSnapshotTest : public RidersFixture {};

// A ride among named riders, the card scrolled into view: the title, the column captions and
// rows of flag, name, distance and W/kg, the own row highlighted in the middle.
TEST_F(RidersSnapshotTest, TheRidersNearTheUser) {
    ASSERT_NO_FATAL_FAILURE(Enter(0, 0));
    names = {{11, "Lotte Verbeek"},  {12, "Maximiliane-Aurelia von Hohenberg-Schillingsfurst"},
             {13, "Joaquín Ortega"}, {14, "Sam Okafor"},
             {15, "Aiko Tanaka"},    {16, "Eero Laine"}};
    countries = {{11, "NL"}, {12, "AT"}, {13, "ES"}, {14, "NG"}, {15, "JP"}, {16, "FI"}};
    Ride({{11, 61, 0, false, 0, 30500, 310},
          {12, 55, 0, false, 0, 27000, 288},
          {kShortId, 48, 0, false, 0, 24300, 245},
          {13, 44, 0, false, 0, 22100, 262},
          {14, 40, 0, false, 0, 20800, 199},
          {15, 31, 0, false, 0, 16400, 230},
          {16, 20, 0, false, 0, 9900, 0}});
    AnswerAll();
    Refresh(8);
    ASSERT_EQ(List().Count(), 7);

    ScrollRect& page = *riding().pageScroll.Get();
    Node& card = *h.Find("MobileAPP/Pages/10-0/Content/RideExtras/RideList");
    for (float v = 1; v >= 0 && card.WorldRect().y + card.WorldRect().h > Engine::kCanvasHeight;
         v -= 0.02f) {
        page.SetVerticalNormalizedPosition(v);
        h.StepFrames(2);
    }
    h.StepFrames(3);
    QtRenderer renderer(h.app());
    const QImage image = renderer.Render().copy();
    const std::filesystem::path dir = NOLVI_RIDERS_SNAPSHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(renderer.SavePng((dir / "riders-list.png").string()));

    // Every shown text of the card fits its box as painted (a long name ends in an ellipsis).
    for (const Text* text : card.GetComponentsInChildren<Text>()) {
        if (text->text.empty()) continue;
        const Rect r = text->GetNode().WorldRect();
        const QRectF box(r.x, r.y, r.w, r.h);
        const QRectF laid = renderer.TextBounds(*text, box);
        EXPECT_TRUE(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(laid))
            << text->GetNode().Path() << " \"" << text->text << "\"";
    }
    auto& users = Users();
    const int own = users.PlayerIndex();
    ASSERT_EQ(own, 2);
    Node* ownRow = List().RowFor(own);
    ASSERT_NE(ownRow, nullptr);
    const Rect row = ownRow->WorldRect();
    EXPECT_GE(row.h, theme::kTouchMin);
    ASSERT_GE(row.y, theme::kTopBarHeight);
    ASSERT_LE(row.y + row.h, Engine::kCanvasHeight);
    EXPECT_TRUE(
        Near(image.pixelColor(int(row.x + 8), int(row.y + row.h / 2)), users.selectedBgColor));
    Node* other = List().RowFor(own + 1);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(
        Near(image.pixelColor(int(other->WorldRect().x + 8), int(other->WorldRect().y + row.h / 2)),
             users.defaultBgColor));
    // Legible on both row colours, and the own row told apart from the others.
    EXPECT_GE(Contrast(users.selectedTxtColor, users.selectedBgColor), 4.5);
    EXPECT_GE(Contrast(theme::kText, users.selectedBgColor), 4.5);
    EXPECT_GE(Contrast(users.defaultTxtColor, users.defaultBgColor), 4.5);
    EXPECT_GE(Contrast(theme::kTextDim, theme::kSurface), 4.5);
    EXPECT_NE(users.selectedTxtColor, users.defaultTxtColor);
    // The own row is the selection, in the accent's family: no second highlight colour.
    EXPECT_EQ(ownRow->Find("Panel/Panel/name")->GetComponent<Text>()->color, theme::kAccentText);
}

}  // namespace
}  // namespace nolvi::testing
