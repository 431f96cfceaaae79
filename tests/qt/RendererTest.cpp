#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/Engine.h"
#include "platform/qt/QtRenderer.h"
#include "platform/qt/QtWallClock.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"

namespace nolvi::qttest {
namespace {

Platform ClockOnly() {
    Platform p;
    p.wallClock = std::make_shared<QtWallClock>();
    return p;
}

class QtRendererTest : public ::testing::Test {
protected:
    // A node at a canvas rectangle (top-left anchored), under parent or the root.
    Node& Box(const std::string& name, float x, float y, float w, float h, Node* parent = nullptr) {
        auto n = engine_.CreateNode(name, parent);
        n->SetTopLeftRect({x, y, w, h});
        return *n;
    }
    Image& Fill(Node& n, Color c) {
        auto& i = n.AddComponent<Image>();
        i.color = c;
        return i;
    }
    QColor At(int x, int y) const { return image_.pixelColor(x, y); }
    bool IsBackground(int x, int y) const { return At(x, y) == renderer_.background; }
    void Render(QSize size = QtRenderer::kCanvasSize) { image_ = renderer_.Render(size).copy(); }

    Engine engine_{ClockOnly()};
    QtRenderer renderer_{engine_};
    QImage image_;
};

TEST_F(QtRendererTest, ImageTextAndLineLandWhereTheirRectanglesAre) {
    Fill(Box("red", 100, 100, 200, 100), Color::Rgb(255, 0, 0));
    auto& label = Box("label", 100, 400, 600, 200).AddComponent<Text>("WWWW", 100);
    label.color = Color::White();
    auto& line = Box("line", 0, 1000, 1080, 200).AddComponent<LineRenderer>();
    line.points = {{0, 100}, {1080, 100}};
    line.width = 10;
    line.color = Color::Rgb(0, 255, 0);
    Render();

    ASSERT_EQ(image_.size(), QSize(1080, 1920));
    EXPECT_EQ(At(200, 150), QColor(255, 0, 0));
    EXPECT_EQ(At(101, 101), QColor(255, 0, 0));
    EXPECT_TRUE(IsBackground(98, 150));
    EXPECT_TRUE(IsBackground(302, 150));
    EXPECT_TRUE(IsBackground(200, 202));

    int inked = 0;
    for (int y = 400; y < 600; ++y)
        for (int x = 100; x < 700; ++x) inked += At(x, y).lightness() > 200;
    EXPECT_GT(inked, 2000) << "centred text in its rectangle";
    for (int y = 300; y < 400; ++y)
        for (int x = 0; x < 1080; x += 3) ASSERT_TRUE(IsBackground(x, y)) << x << "," << y;

    EXPECT_EQ(At(540, 1100), QColor(0, 255, 0));
    EXPECT_EQ(At(10, 1100), QColor(0, 255, 0));
    EXPECT_TRUE(IsBackground(540, 1120));
}

TEST_F(QtRendererTest, OrderActivityAndGroupAlpha) {
    Fill(Box("under", 0, 0, 400, 400), Color::Rgb(0, 0, 255));
    Fill(Box("over", 200, 200, 400, 400), Color::Rgb(0, 255, 0));
    Node& hidden = Box("hidden", 0, 0, 1080, 1920);
    Fill(hidden, Color::Rgb(255, 255, 0));
    hidden.SetActive(false);
    Node& group = Box("group", 0, 800, 400, 400);
    group.AddComponent<CanvasGroup>().alpha = 0.5f;
    Fill(Box("white", 0, 0, 400, 400, &group), Color::White());
    Node& faded = Box("faded", 600, 800, 200, 200);
    Fill(faded, Color::Rgb(255, 0, 0)).color.a = 0;
    Render();

    EXPECT_EQ(At(100, 100), QColor(0, 0, 255));
    EXPECT_EQ(At(300, 300), QColor(0, 255, 0)) << "a later sibling draws on top";
    EXPECT_EQ(At(500, 500), QColor(0, 255, 0));
    EXPECT_TRUE(IsBackground(900, 100)) << "an inactive node is not drawn";
    const QColor half = At(200, 1000);
    const int expected = (255 + renderer_.background.red()) / 2;
    EXPECT_NEAR(half.red(), expected, 2);
    EXPECT_NEAR(half.blue(), (255 + renderer_.background.blue()) / 2, 2);
    EXPECT_TRUE(IsBackground(700, 900));
}

TEST_F(QtRendererTest, RectMaskCutsItsSubtreeToItsRectangle) {
    Node& viewport = Box("viewport", 100, 100, 400, 400);
    viewport.AddComponent<RectMask>();
    Node& content = Box("content", 0, -200, 400, 1200, &viewport);  // a scrolled list's content
    Fill(content, Color::Rgb(0, 255, 0));
    Fill(Box("row", 0, 0, 2000, 50, &content), Color::Rgb(255, 0, 0));
    Fill(Box("after", 600, 100, 100, 100), Color::Rgb(0, 0, 255));
    Render();
    EXPECT_EQ(At(300, 300), QColor(0, 255, 0));
    EXPECT_EQ(At(300, 101), QColor(0, 255, 0)) << "the row above the viewport is cut away";
    EXPECT_TRUE(IsBackground(300, 95));
    EXPECT_TRUE(IsBackground(300, 505));
    EXPECT_EQ(At(650, 150), QColor(0, 0, 255)) << "the mask ends with its subtree";
}

TEST_F(QtRendererTest, PerPointColoursFractionalPointsAndProfile) {
    auto& line = Box("line", 0, 0, 1080, 200).AddComponent<LineRenderer>();
    line.fractional = true;
    line.points = {{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}};
    line.colors = {Color::Rgb(255, 0, 0), Color::Rgb(0, 0, 255), Color::Rgb(0, 255, 0)};
    line.width = 8;
    auto& profile = Box("profile", 0, 400, 1000, 500).AddComponent<FilledProfile>();
    profile.heights = {0, 1};
    profile.fillColor = Color::Rgb(200, 100, 0);
    profile.lineWidth = 0;
    Render();

    EXPECT_EQ(At(270, 100), QColor(255, 0, 0));
    EXPECT_EQ(At(810, 100), QColor(0, 0, 255));
    EXPECT_TRUE(IsBackground(270, 120));
    EXPECT_EQ(At(900, 850), QColor(200, 100, 0)) << "below the rising line";
    EXPECT_TRUE(IsBackground(100, 450)) << "above it";
}

TEST_F(QtRendererTest, TexturesDecodeOnceAndSpritesAreLabelledSwatches) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto texture = std::make_shared<Texture>();
    texture->encoded = png.toStdString();
    Image& pic = Fill(Box("pic", 0, 0, 300, 300), Color::White());
    pic.texture = texture;
    auto broken = std::make_shared<Texture>();
    broken->encoded = "not a picture";
    Box("broken", 400, 0, 100, 100).AddComponent<RawImage>().texture = broken;
    Image& icon = Fill(Box("icon", 0, 600, 400, 120), Color::Rgb(60, 60, 160));
    icon.sprite = "icon_bike";
    Render();
    Render();

    EXPECT_EQ(At(150, 150), QColor(255, 0, 255));
    EXPECT_FALSE(IsBackground(450, 50)) << "an undecodable texture still shows its place";
    EXPECT_EQ(renderer_.CachedTextures(), 2u);
    EXPECT_EQ(At(5, 605), QColor(60, 60, 160));
    int label = 0;
    for (int y = 600; y < 720; ++y)
        for (int x = 0; x < 400; ++x) label += At(x, y) != QColor(60, 60, 160);
    EXPECT_GT(label, 100) << "the sprite's name is written on it";

    pic.texture.reset();
    texture.reset();
    Render();
    EXPECT_EQ(renderer_.CachedTextures(), 1u) << "a texture that is gone leaves the cache";
}

TEST_F(QtRendererTest, CanvasScalesToTheOutputAndMapsBack) {
    Fill(Box("red", 100, 100, 200, 100), Color::Rgb(255, 0, 0));
    Render(QSize(540, 960));
    EXPECT_EQ(At(100, 75), QColor(255, 0, 0));
    EXPECT_TRUE(IsBackground(160, 75));

    // A landscape output keeps the canvas's shape, centred between bars.
    Render(QSize(1920, 1080));
    const QRectF r = QtRenderer::ToOutput({100, 100, 200, 100}, QSize(1920, 1080));
    EXPECT_NEAR(r.left(), (1920 - 1080 * 0.5625) / 2 + 100 * 0.5625, 0.01);
    EXPECT_EQ(At(int(r.center().x()), int(r.center().y())), QColor(255, 0, 0));
    EXPECT_EQ(At(10, 10), renderer_.letterbox);
    const QPointF back = QtRenderer::ToCanvas(r.topLeft(), QSize(1920, 1080));
    EXPECT_NEAR(back.x(), 100, 0.01);
    EXPECT_NEAR(back.y(), 100, 0.01);
}

TEST_F(QtRendererTest, SavePngWritesTheCurrentScreen) {
    TempFolder dir;
    Fill(Box("red", 0, 0, 1080, 960), Color::Rgb(255, 0, 0));
    const auto file = (dir.Path() / "screen.png").string();
    ASSERT_TRUE(renderer_.SavePng(file));
    QImage saved(QString::fromStdString(file));
    ASSERT_EQ(saved.size(), QSize(1080, 1920));
    EXPECT_EQ(saved.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(saved.pixelColor(10, 1500), renderer_.background);
    EXPECT_FALSE(renderer_.SavePng((dir.Path() / "missing" / "x.png").string()));
}

}  // namespace
}  // namespace nolvi::qttest
