/*
 * Paints small scenes with QtRenderer and checks the resulting pixels, paint counts, log lines and
 * saved picture. A test builds nodes with Box and Fill, sets their components and calls Render,
 * which leaves a copy of the picture in image_ for At, IsBackground and InkIn to read. A change to
 * a component therefore shows in image_ only after another Render. At the default size a canvas
 * unit is one pixel, with y running down from the top left, so the numbers given to Box can be
 * compared directly with those given to At.
 */
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/qt/QtRenderer.h"
#include "platform/qt/QtWallClock.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace nolvi::qttest {
namespace {

// The engine gets a wall clock and nothing else; the other members of the platform keep their
// defaults, which is enough to build and paint a scene.
Platform ClockOnly() {
    Platform p;
    p.wallClock = std::make_shared<QtWallClock>();
    return p;
}

class QtRendererTest : public ::testing::Test {
protected:
    // A node at a canvas rectangle (top-left anchored), under parent or the root.
    Node& Box(const std::string& name, float x, float y, float w, float h, Node* parent = nullptr) {
        // The reference returned below outlives the local n, so this relies on the scene keeping
        // the node once it has been created.
        auto n = engine_.CreateNode(name, parent);
        n->SetTopLeftRect({x, y, w, h});
        return *n;
    }
    // Returns the new component so that a test can go on to set its sprite, radius or fill amount
    // in the same statement.
    Image& Fill(Node& n, Color c) {
        auto& i = n.AddComponent<Image>();
        i.color = c;
        return i;
    }
    QColor At(int x, int y) const { return image_.pixelColor(x, y); }
    // An exact comparison: a pixel that is even slightly blended with a neighbouring fill does not
    // count as background.
    bool IsBackground(int x, int y) const { return At(x, y) == renderer_.background; }
    // The deep copy cuts image_ loose from the renderer's own picture, so a picture kept from one
    // render can be compared with the next.
    void Render(QSize size = QtRenderer::kCanvasSize) { image_ = renderer_.Render(size).copy(); }

    // Must stay declared before renderer_, which is built from it and, as members are destroyed in
    // reverse order, goes away first.
    Engine engine_{ClockOnly()};
    QtRenderer renderer_{engine_};
    QImage image_;
};

TEST_F(QtRendererTest, ImageTextAndLineLandWhereTheirRectanglesAre) {
    Fill(Box("red", 100, 100, 200, 100), Color::Rgb(255, 0, 0));
    auto& label = Box("label", 100, 400, 600, 200).AddComponent<Text>("WWWW", 100);
    label.color = Color::White();
    auto& line = Box("line", 0, 1000, 1080, 200).AddComponent<LineRenderer>();
    // Points count from the top left of the node's rectangle: y 100 in a box at 1000 is canvas y
    // 1100. With a width of 10 the stroke covers about 1095 to 1105, so 1120 is clear of it.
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

    // Counts bright pixels instead of naming positions, since glyph shapes depend on the font.
    // 2000 of the 120000 pixels in the rectangle is a low bar that real text passes easily.
    int inked = 0;
    for (int y = 400; y < 600; ++y)
        for (int x = 100; x < 700; ++x) inked += At(x, y).lightness() > 200;
    EXPECT_GT(inked, 2000) << "centred text in its rectangle";
    // The strip right above the label must stay bare, which shows that the text does not spill
    // upwards. Every third column is enough to meet a glyph.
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
    // The position is relative to the group, so this white square covers canvas y 800 to 1200 and
    // the sample at (200, 1000) is its middle.
    Fill(Box("white", 0, 0, 400, 400, &group), Color::White());
    Node& faded = Box("faded", 600, 800, 200, 200);
    // Red with an alpha of 0 must leave the background untouched, unlike an inactive node, which
    // is skipped for another reason.
    Fill(faded, Color::Rgb(255, 0, 0)).color.a = 0;
    Render();

    EXPECT_EQ(At(100, 100), QColor(0, 0, 255));
    EXPECT_EQ(At(300, 300), QColor(0, 255, 0)) << "a later sibling draws on top";
    EXPECT_EQ(At(500, 500), QColor(0, 255, 0));
    EXPECT_TRUE(IsBackground(900, 100)) << "an inactive node is not drawn";
    const QColor half = At(200, 1000);
    // White at half alpha lands midway between 255 and the background: a background red of 25
    // would give 140. The tolerance of 2 absorbs rounding in the blend.
    const int expected = (255 + renderer_.background.red()) / 2;
    EXPECT_NEAR(half.red(), expected, 2);
    EXPECT_NEAR(half.blue(), (255 + renderer_.background.blue()) / 2, 2);
    EXPECT_TRUE(IsBackground(700, 900));
}

TEST_F(QtRendererTest, RectMaskCutsItsSubtreeToItsRectangle) {
    Node& viewport = Box("viewport", 100, 100, 400, 400);
    viewport.AddComponent<RectMask>();
    // Placed 200 above the viewport's top at 100, the content runs from canvas y -100 to 1100. Its
    // row then covers -100 to -50, so the pixel at y 101 shows the green content and not the red
    // row.
    Node& content = Box("content", 0, -200, 400, 1200, &viewport);  // a scrolled list's content
    Fill(content, Color::Rgb(0, 255, 0));
    Fill(Box("row", 0, 0, 2000, 50, &content), Color::Rgb(255, 0, 0));
    // A sibling of the viewport, to the right of its edge at 500. It would vanish if the clip were
    // still set after the masked subtree was painted.
    Fill(Box("after", 600, 100, 100, 100), Color::Rgb(0, 0, 255));
    Render();
    EXPECT_EQ(At(300, 300), QColor(0, 255, 0));
    EXPECT_EQ(At(300, 101), QColor(0, 255, 0)) << "the row above the viewport is cut away";
    EXPECT_TRUE(IsBackground(300, 95));
    EXPECT_TRUE(IsBackground(300, 505));
    EXPECT_EQ(At(650, 150), QColor(0, 0, 255)) << "the mask ends with its subtree";
}

TEST_F(QtRendererTest, PerPointColoursAndFractionalPoints) {
    auto& line = Box("line", 0, 0, 1080, 200).AddComponent<LineRenderer>();
    line.fractional = true;
    // Fractions of the rectangle: 0.5 of 1080 puts the middle point at x 540, and 0.5 of 200 puts
    // the line at y 100.
    line.points = {{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}};
    line.colors = {Color::Rgb(255, 0, 0), Color::Rgb(0, 0, 255), Color::Rgb(0, 255, 0)};
    line.width = 8;
    // A translucent run of one colour is stroked as one line: no darker spot where its
    // points join.
    auto& glass = Box("glass", 0, 300, 1080, 200).AddComponent<LineRenderer>();
    glass.points = {{100, 100}, {500, 100}, {900, 100}};
    glass.colors = {Color{1, 0, 0, 0.5f}, Color{1, 0, 0, 0.5f}, Color{1, 0, 0, 0.5f}};
    glass.width = 20;
    Render();

    // A segment takes the colour of the point it starts from. 270 and 810 are the middles of the
    // two segments, red and blue; the green of the last point starts no segment.
    EXPECT_EQ(At(270, 100), QColor(255, 0, 0));
    EXPECT_EQ(At(810, 100), QColor(0, 0, 255));
    EXPECT_TRUE(IsBackground(270, 120));
    // x 500 is the join and x 300 lies inside the first segment. Two separate strokes overlapping
    // at the join would blend the half alpha twice there and make the colours differ.
    EXPECT_EQ(At(500, 400), At(300, 400));
    EXPECT_NE(At(300, 400), renderer_.background);
}

// Centre points are local units from the middle with y up; inset points are fractions of the
// rectangle less its margin, from its bottom-left inner corner, y up.
TEST_F(QtRendererTest, CentreAndInsetPointsLandWhereTheirSpacesPutThem) {
    auto& centre = Box("centre", 0, 1000, 1000, 400).AddComponent<LineRenderer>();
    centre.space = LineRenderer::Space::centre;
    // The middle of the box is (500, 1200), so y 100 upwards is canvas y 1100 and the ends lie at
    // x 100 and 900.
    centre.points = {{-400, 100}, {400, 100}};
    centre.width = 10;
    centre.color = Color::Rgb(255, 0, 0);
    auto& inset = Box("inset", 0, 1500, 1000, 400).AddComponent<LineRenderer>();
    inset.space = LineRenderer::Space::inset;
    // The margin is the total for both sides, half of it on each: 200 leaves x 100 to 900, and 100
    // leaves y 1550 to 1850. The points become (100, 1850), (900, 1850) and (900, 1550).
    inset.margin = {200, 100};
    inset.points = {{0, 0}, {1, 0}, {1, 1}};
    // Two colours suffice for three points, as there are two segments: green for the bottom edge
    // and blue for the right one.
    inset.colors = {Color::Rgb(0, 255, 0), Color::Rgb(0, 0, 255)};
    inset.width = 10;
    Render();

    EXPECT_EQ(At(500, 1100), QColor(255, 0, 0)) << "100 above the middle of 1000..1400";
    EXPECT_TRUE(IsBackground(500, 1300)) << "not 100 below it";
    EXPECT_TRUE(IsBackground(60, 1100)) << "it starts 400 left of the middle";
    EXPECT_EQ(At(500, 1850), QColor(0, 255, 0)) << "the bottom inner edge, 50 above the bottom";
    EXPECT_TRUE(IsBackground(80, 1850)) << "the left inner edge is 100 in";
    EXPECT_EQ(At(900, 1700), QColor(0, 0, 255)) << "the right inner edge, in its own colour";
    EXPECT_TRUE(IsBackground(900, 1530)) << "the top inner edge is 50 down";
    EXPECT_TRUE(IsBackground(930, 1700));
}

// Columns of a width each from the left edge, their tops joining one height to the next (the last
// flat), heights from the bottom, a colour each or the profile's own.
TEST_F(QtRendererTest, ProfileColumnsJoinTheirHeightsInTheirColours) {
    auto& profile = Box("profile", 0, 400, 900, 500).AddComponent<FilledProfile>();
    // Three heights over a width of 900 make columns of 300. The top of column 0 climbs from 100
    // to 400, so at x 10 it stands at 110: a sample at 90 is inside and one at 120 is outside.
    profile.Set({100, 400, 200}, {1, 2, 3},
                {Color::Rgb(255, 0, 0), Color::Rgb(0, 255, 0), Color::Rgb(0, 0, 255)});
    // Three columns of 133.3: neighbours of one colour show no seam where they meet.
    auto& plain = Box("plain", 0, 1200, 400, 400).AddComponent<FilledProfile>();
    plain.Set({200, 200, 200}, {}, {});
    plain.colorUp = Color::Rgb(200, 100, 0);
    Render();

    const int bottom = 900;
    EXPECT_EQ(At(10, bottom - 5), QColor(255, 0, 0));
    EXPECT_EQ(At(10, bottom - 90), QColor(255, 0, 0)) << "column 0 starts at 100";
    EXPECT_TRUE(IsBackground(10, bottom - 120));
    EXPECT_EQ(At(290, bottom - 370), QColor(255, 0, 0)) << "and rises to 400 at its right side";
    EXPECT_EQ(At(310, bottom - 370), QColor(0, 255, 0)) << "column 1 falls from 400";
    // Column 1 falls from 400 to 200 over 300 pixels, which leaves about 207 at x 590. That lies
    // between the samples at 190 and 220.
    EXPECT_EQ(At(590, bottom - 190), QColor(0, 255, 0)) << "to 200";
    EXPECT_TRUE(IsBackground(590, bottom - 220));
    EXPECT_EQ(At(890, bottom - 190), QColor(0, 0, 255)) << "the last column is flat";
    EXPECT_TRUE(IsBackground(890, bottom - 210));
    EXPECT_TRUE(IsBackground(905, bottom - 5)) << "nothing right of the rectangle";
    EXPECT_EQ(At(200, 1600 - 190), QColor(200, 100, 0)) << "no colours: colorUp";
    // The first boundary is at 133.3, inside pixel 133. Columns antialiased separately would let
    // some background through at that pixel.
    EXPECT_EQ(At(133, 1600 - 100), QColor(200, 100, 0)) << "no seam between columns";
    EXPECT_TRUE(IsBackground(200, 1600 - 210));

    profile.Clear();
    Render();
    EXPECT_TRUE(IsBackground(10, bottom - 5)) << "cleared";
}

TEST_F(QtRendererTest, TexturesDecodeOnceAndAnUndecodableOneKeepsItsPlace) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto texture = std::make_shared<Texture>();
    // The string takes the whole PNG by length, zero bytes included. The picture is a single
    // magenta, and the white tint of the image leaves that colour as it is.
    texture->encoded = png.toStdString();
    Image& pic = Fill(Box("pic", 0, 0, 300, 300), Color::White());
    pic.texture = texture;
    auto broken = std::make_shared<Texture>();
    broken->encoded = "not a picture";
    Box("broken", 400, 0, 100, 100).AddComponent<RawImage>().texture = broken;
    Render();
    // The second render meets the same textures again and must not add entries. The count of 2
    // includes the broken one, so a failed decode is remembered as well.
    Render();

    EXPECT_EQ(At(150, 150), QColor(255, 0, 255));
    EXPECT_FALSE(IsBackground(450, 50)) << "an undecodable texture still shows its place";
    EXPECT_EQ(renderer_.CachedTextures(), 2u);

    pic.texture.reset();
    // Both owners have to let go, the component and this local pointer, before the texture is
    // really gone. The broken texture is still held, which leaves one entry after the next render.
    texture.reset();
    Render();
    EXPECT_EQ(renderer_.CachedTextures(), 1u) << "a texture that is gone leaves the cache";
}

// A raw texture of 4 x 2 pixels drawn 400 x 200: each pixel is a hard-edged 100 x 100 block (no
// blend at the seams), the first row of the buffer is the bottom one, transparent pixels show
// what is behind. A buffer that does not fill its size keeps its place as a missing picture.
TEST_F(QtRendererTest, RawPixelsDrawBottomRowFirstWithHardEdges) {
    const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        clear{0, 0, 0, 0};
    auto raw = std::make_shared<Texture>();
    raw->width = 4;
    raw->height = 2;
    raw->filterMode = Texture::Filter::Point;
    raw->pixels = {red,  green, blue, clear,   // bottom row
                   blue, blue,  red,  green};  // top row
    Box("raw", 100, 100, 400, 200).AddComponent<RawImage>().texture = raw;
    // The same pixels go through Image as well as RawImage, and the loop over left 100 and 600
    // holds both components to the same result.
    auto image = std::make_shared<Texture>(*raw);
    Fill(Box("image", 600, 100, 400, 200), Color::White()).texture = image;
    auto torn = std::make_shared<Texture>(*raw);
    // Seven pixels for a size of 4 x 2, one short of the eight needed.
    torn->pixels.pop_back();
    Box("torn", 100, 400, 400, 200).AddComponent<RawImage>().texture = torn;
    auto broken = std::make_shared<Texture>();
    broken->encoded = "not a picture";
    Box("broken", 600, 400, 100, 100).AddComponent<RawImage>().texture = broken;
    Render();

    const QColor r(255, 0, 0), g(0, 255, 0), b(0, 0, 255);
    for (int left : {100, 600}) {
        // The last bottom entry is the background because the clear pixel lets it through. For
        // left 100 and column 2, x0 is 300, and the top samples at (301, 101) and (398, 198) must
        // both be red.
        SCOPED_TRACE(left);
        // Top row, then bottom row, sampled at both sides of each seam.
        const std::vector<QColor> top = {b, b, r, g}, bottom = {r, g, b, renderer_.background};
        for (int col = 0; col < 4; ++col) {
            const int x0 = left + col * 100;
            EXPECT_EQ(At(x0 + 1, 101), top[std::size_t(col)]) << col;
            EXPECT_EQ(At(x0 + 98, 198), top[std::size_t(col)]) << col;
            EXPECT_EQ(At(x0 + 1, 201), bottom[std::size_t(col)]) << col;
            EXPECT_EQ(At(x0 + 98, 298), bottom[std::size_t(col)]) << col;
        }
    }
    EXPECT_FALSE(IsBackground(300, 450)) << "a torn buffer still shows its place";
    EXPECT_EQ(At(300, 450), At(650, 450)) << "as a picture that did not decode";

    // The same buffer smoothed blends across the seams.
    auto smooth = std::make_shared<Texture>(*raw);
    smooth->filterMode = Texture::Filter::Bilinear;
    Box("smooth", 100, 700, 400, 200).AddComponent<RawImage>().texture = smooth;
    Render();
    // x 300 is where columns 1 and 2 meet, as the box starts at 100 with 100 per pixel, and y 750
    // is the middle of the top row. Smoothing must give neither pure colour there.
    const QColor seam = At(300, 750);  // between blue and red
    EXPECT_NE(seam, b);
    EXPECT_NE(seam, r);
}

// Pixels of the rectangle that are not the background, and how many of those are coloured
// (neither grey nor the tint).
struct Ink {
    int inked = 0;
    int coloured = 0;
};
Ink InkIn(const QImage& image, const QRect& r, const QColor& background) {
    Ink ink;
    // QRect's bottom and right are the last coordinates inside it, so the inclusive loops visit
    // exactly width times height pixels.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == background) continue;
            ++ink.inked;
            // The floor on value keeps near-black pixels out, whose saturation means little: (10,
            // 0, 0) has the full saturation of 255 but a value of only 10.
            ink.coloured += c.hsvSaturation() > 120 && c.value() > 60;
        }
    return ink;
}

TEST_F(QtRendererTest, SpritesAreGlyphsIconsTintedFlagsInColourUnknownNamesNothing) {
    std::vector<std::string> logged;
    Log::SetSink([&](LogKind, const std::string& m) { logged.push_back(m); });
    const Color white = Color::White();
    Fill(Box("icon", 0, 0, 200, 200), white).sprite = "directions_bike";
    Fill(Box("menu", 300, 0, 200, 200), white).sprite = "menu";
    Fill(Box("flag", 0, 300, 300, 200), white).sprite = "FlagIcons/flag_fr";
    Fill(Box("unknown", 0, 600, 200, 200), white).sprite = "no_such_sprite";
    Fill(Box("code3", 300, 600, 200, 200), white).sprite = "FlagIcons/flag_fra";
    Render();
    // An unchanged scene is not painted again, so the second render uses another size to make the
    // renderer meet the unknown names twice. Both paints happen while the sink is listening.
    Render(QSize(540, 960));
    // The sink writes to logged through a reference, so it has to be taken off before that vector
    // goes out of scope.
    Log::SetSink(nullptr);

    // Back to the canvas size, because the rectangles measured below are in canvas units.
    Render();
    const QColor bg = renderer_.background;
    const Ink bike = InkIn(image_, {0, 0, 200, 200}, bg);
    const Ink menu = InkIn(image_, {300, 0, 200, 200}, bg);
    EXPECT_GT(bike.inked, 2000) << "the icon is drawn";
    // A filled swatch would ink all 40000 pixels of the square; the limit is 30000.
    EXPECT_LT(bike.inked, 200 * 200 * 3 / 4) << "as a glyph, not a filled swatch";
    EXPECT_EQ(bike.coloured, 0) << "in the image's colour";
    EXPECT_GT(menu.inked, 2000);
    EXPECT_NE(bike.inked, menu.inked) << "each name its own glyph";
    const Ink flag = InkIn(image_, {0, 300, 300, 200}, bg);
    EXPECT_GT(flag.coloured, 5000) << "the flag in its colours";
    EXPECT_EQ(InkIn(image_, {0, 600, 200, 200}, bg).inked, 0) << "no labelled swatch";
    EXPECT_EQ(InkIn(image_, {300, 600, 200, 200}, bg).inked, 0);

    const auto mentions = [&](const std::string& name) {
        // Counts the messages that contain the name, so the test does not depend on their wording.
        return std::count_if(logged.begin(), logged.end(), [&](const std::string& m) {
            return m.find(name) != std::string::npos;
        });
    };
    EXPECT_EQ(mentions("no_such_sprite"), 1) << "logged once, however often it is drawn";
    EXPECT_EQ(mentions("flag_fra"), 1);
    EXPECT_EQ(mentions("directions_bike"), 0);
}

TEST_F(QtRendererTest, AMirroredImageIsDrawnRightToLeftAboutItsCentre) {
    const Color white = Color::White();
    Fill(Box("arrow", 0, 0, 200, 200), white).sprite = "arrow_forward";
    Image& turned = Fill(Box("turned", 300, 0, 200, 200), white);
    turned.sprite = "arrow_forward";
    turned.flipHorizontal = true;
    // Half of a 400 wide bar is 200; mirrored, it covers x 200 to 400. That is why 300 is red, 100
    // is bare and 402 lies past the right edge.
    Image& bar = Fill(Box("bar", 0, 300, 400, 100), Color::Rgb(255, 0, 0));
    bar.fillAmount = 0.5f;
    bar.flipHorizontal = true;
    Render();

    int mirrored = 0, same = 0, inked = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const int a = At(x, y).lightness();
            inked += a > 128;
            // Column x of the first arrow pairs with column 199 - x of the second: 0 goes with 499
            // and 199 with 300. A lightness gap below 40 counts as equal, which allows for
            // differently blended edges.
            mirrored += std::abs(a - At(300 + 199 - x, y).lightness()) < 40;
            same += std::abs(a - At(300 + x, y).lightness()) < 40;
        }
    EXPECT_GT(inked, 2000);
    EXPECT_GT(mirrored, 200 * 200 - 200) << "each pixel where its mirror image lies";
    // Guards against a symmetric glyph, for which the mirrored comparison would succeed even if
    // nothing had been turned.
    EXPECT_LT(same, mirrored - 1000) << "and not where the unturned one does";
    EXPECT_EQ(At(300, 350), QColor(255, 0, 0)) << "a mirrored bar fills from the right";
    EXPECT_TRUE(IsBackground(100, 350));
    EXPECT_TRUE(IsBackground(402, 350));
}

TEST_F(QtRendererTest, EveryIconOfTheTableHasItsGlyph) {
    std::vector<std::string> logged;
    Log::SetSink([&](LogKind, const std::string& m) { logged.push_back(m); });
    const auto icons = QtRenderer::IconSprites();
    ASSERT_FALSE(icons.empty());
    // Lays the icons out ten to a row, 108 apart with a gap of 8. Icon 23 goes to column 3 and row
    // 2, at (324, 216); the rectangles measured further down repeat this sum with integers.
    for (std::size_t i = 0; i < icons.size(); ++i)
        Fill(Box("icon", float(i % 10) * 108, float(i / 10) * 108, 100, 100), Color::White())
            .sprite = std::string(icons[i]);
    Render();
    Log::SetSink(nullptr);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(logged.empty()) << logged.front();
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const QRect r(int(i % 10) * 108, int(i / 10) * 108, 100, 100);
        EXPECT_GT(InkIn(image_, r, renderer_.background).inked, 100) << icons[i];
    }
}

TEST_F(QtRendererTest, AnUnchangedSceneIsNotRepaintedAndEveryDrawnChangeIs) {
    Node& panel = Box("panel", 100, 100, 400, 400);
    Image& fill = Fill(panel, Color::Rgb(0, 0, 255));
    // Overlaps the panel from (300, 300) to (500, 500). Without that overlap, moving the panel to
    // the end of its siblings would not alter the picture.
    Node& other = Box("other", 300, 300, 400, 400);
    Fill(other, Color::Rgb(0, 255, 0));
    Text& label = Box("label", 250, 0, 300, 100, &panel).AddComponent<Text>("250", 60);
    CanvasGroup& group = panel.AddComponent<CanvasGroup>();
    RectMask& mask = panel.AddComponent<RectMask>();
    // Starts switched off so that enabling it can be one of the changes. The label is centred on x
    // 500, the panel's right edge, so the mask then visibly cuts its text.
    mask.SetEnabled(false);
    Node& popup = Box("popup", 0, 1000, 1080, 500);
    Fill(popup, Color::Rgb(80, 80, 80));
    popup.SetActive(false);
    Node& hiddenChild = Box("hiddenChild", 0, 0, 100, 100, &popup);
    Text& hiddenText = hiddenChild.AddComponent<Text>("x");
    Image& glyph = Fill(Box("glyph", 600, 0, 200, 200), Color::White());
    auto line = &Box("line", 0, 1600, 1080, 100).AddComponent<LineRenderer>();
    line->points = {{0, 50}, {1080, 50}};
    auto profile = &Box("profile", 0, 1700, 1080, 100).AddComponent<FilledProfile>();
    auto inset = &Box("inset", 0, 1800, 1080, 100).AddComponent<LineRenderer>();
    inset->space = LineRenderer::Space::inset;
    inset->points = {{0, 0.5f}, {1, 0.5f}};
    // Its first column has a colour of its own, the second the profile's.
    profile->Set({10, 20}, {0, 0}, {Color::White()});

    Render();
    const auto paints = renderer_.Paints();
    Render();
    // Advancing time with no tween running must not count as a change.
    engine_.Tick(0.008);
    Render();
    EXPECT_EQ(renderer_.Paints(), paints) << "nothing changed: the image stands";
    hiddenText.text = "changed while hidden";
    Render();
    EXPECT_EQ(renderer_.Paints(), paints) << "an inactive subtree is not drawn";

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes run in this order on one scene, and later ones build on earlier ones. The popup
    // has to be shown before its tween can be seen, and the node called other is moved and resized
    // before it is destroyed.
    const Change changes[] = {
        {"text", [&] { label.text = "251"; }},
        {"text size", [&] { label.fontSize = 61; }},
        {"colour", [&] { fill.color = Color::Rgb(0, 0, 254); }},
        {"position", [&] { other.anchoredPosition.x += 1; }},
        {"size", [&] { other.sizeDelta.y += 1; }},
        {"sibling order", [&] { panel.SetAsLastSibling(); }},
        {"group alpha", [&] { group.alpha = 0.5f; }},
        {"mask", [&] { mask.SetEnabled(true); }},
        {"popup shown", [&] { popup.SetActive(true); }},
        {"sprite", [&] { glyph.sprite = "menu"; }},
        {"override sprite", [&] { glyph.overrideSprite = "close"; }},
        {"fill amount", [&] { glyph.fillAmount = 0.5f; }},
        {"corner radius", [&] { fill.cornerRadius = 60; }},
        {"mirror", [&] { glyph.flipHorizontal = true; }},
        {"line point", [&] { line->points[1].y = 60; }},
        {"line space", [&] { line->space = LineRenderer::Space::centre; }},
        {"line margin",
         [&] {
             // Half of 200 on each side moves the line's ends from 0 and 1080 to 100 and 980. Its
             // height does not change, as 0.5 is still the middle.
             inset->margin = {200, 40};
         }},
        {"profile height", [&] { profile->heights[1] = 30; }},
        {"profile colour", [&] { profile->colors[0] = Color::Rgb(1, 2, 3); }},
        {"profile default colour", [&] { profile->colorUp = Color::Rgb(1, 2, 3); }},
        {"new node", [&] { Fill(Box("new", 0, 0, 10, 10), Color::White()); }},
        {"destroyed node", [&] { engine_.DestroyImmediate(&other); }},
        {"tween step",
         [&] {
             // Starting the tween and its first tick form one change. The next entry ticks the
             // same tween further, which shows that motion without any direct edit to the scene
             // repaints too.
             engine_.GetTweens().AnchorPos(popup, {0, 500}, 1.0);
             engine_.Tick(0.1);
         }},
        {"tween step again", [&] { engine_.Tick(0.1); }},
        {"background", [&] { renderer_.background = QColor(0, 0, 0); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const QImage before = image_;
        const auto count = renderer_.Paints();
        c.apply();
        Render();
        EXPECT_EQ(renderer_.Paints(), count + 1) << "repainted on the next render";
        // A different count alone would not show that the change reached the picture. This also
        // catches an entry whose effect happens to be hidden by another node.
        EXPECT_NE(image_, before);
    }
    Render(QSize(540, 960));
    EXPECT_EQ(image_.size(), QSize(540, 960)) << "a new size paints anew";
}

TEST_F(QtRendererTest, RoundedFillsDotsAndOneLineTexts) {
    const QColor red(255, 0, 0);
    Fill(Box("card", 100, 100, 200, 100), Color::Rgb(255, 0, 0)).cornerRadius = 30;
    // The radius is limited by the size, so a 40 square becomes a circle of radius 20 around (420,
    // 120). The point (404, 104) is 22.6 from that centre and stays bare.
    Fill(Box("dot", 400, 100, 40, 40), Color::Rgb(255, 0, 0)).cornerRadius = 10000;
    Image& bar = Fill(Box("bar", 100, 300, 400, 40), Color::Rgb(255, 0, 0));
    bar.cornerRadius = 20;
    bar.fillAmount = 0.5f;
    Render();
    // The arc's centre is (130, 130); this pixel is about 39.6 away from it, beyond the radius of
    // 30.
    EXPECT_TRUE(IsBackground(102, 102)) << "the corner is cut";
    EXPECT_EQ(At(200, 150), red);
    EXPECT_EQ(At(101, 150), red) << "the side between the corners is straight";
    EXPECT_EQ(At(100, 150), red) << "no outline around the fill";
    bool smooth = false;  // the arc is antialiased: some pixels blend fill and background
    for (int y = 100; y < 112; ++y)
        for (int x = 100; x < 112; ++x)
            smooth |= At(x, y).red() > renderer_.background.red() + 20 && At(x, y).red() < 235;
    EXPECT_TRUE(smooth);
    EXPECT_EQ(At(200, 101), red);
    EXPECT_TRUE(IsBackground(404, 104)) << "a square with a large radius is a dot";
    EXPECT_EQ(At(420, 120), red);
    EXPECT_EQ(At(420, 101), red);
    // Half of 400 fills x 100 to 300, so 290 is inside and 310 is not.
    EXPECT_EQ(At(290, 320), red) << "a bar fills to its amount";
    EXPECT_TRUE(IsBackground(310, 320));
    EXPECT_TRUE(IsBackground(101, 301));

    // A long text that keeps to one line is cut to its rectangle; wrapped, it needs more lines
    // than the rectangle holds.
    Node& nameNode = Box("name", 100, 500, 400, 70);
    Text& name = nameNode.AddComponent<Text>("MAXIMILIANE-AURELIA VON HOHENBERG", 48);
    const QRectF rect(100, 500, 400, 70);
    // TextBounds measures the text against a rectangle passed to it, so no Render is needed
    // between these changes.
    EXPECT_GT(renderer_.TextBounds(name, rect).height(), rect.height());
    name.wrap = false;
    const QRectF cut = renderer_.TextBounds(name, rect);
    EXPECT_TRUE(rect.contains(cut)) << cut.width() << "x" << cut.height();
    // The cut text must still use most of the line, more than 320 of 400, so dropping it
    // altogether would fail here.
    EXPECT_GT(cut.width(), rect.width() * 0.8);
    name.text = "ZOE";
    EXPECT_LT(renderer_.TextBounds(name, rect).width(), rect.width() / 2) << "a short one is whole";
    // Lines sit in the middle of the rectangle, at the side their alignment names.
    const QRectF tall(100, 500, 400, 300);
    const QRectF middle = renderer_.TextBounds(name, tall);
    EXPECT_NEAR(middle.center().y(), tall.center().y(), 2);
    EXPECT_NEAR(middle.center().x(), tall.center().x(), 2);
    name.alignment = TextAlign::Right;
    EXPECT_NEAR(renderer_.TextBounds(name, tall).right(), tall.right(), 1);
    name.alignment = TextAlign::Left;
    EXPECT_NEAR(renderer_.TextBounds(name, tall).left(), tall.left(), 1);
}

// Rounded fills keep the canvas's mapping for what is painted after them.
TEST_F(QtRendererTest, RoundedFillsKeepTheMappingAtAnotherSize) {
    Fill(Box("card", 0, 0, 200, 200), Color::Rgb(0, 0, 255)).cornerRadius = 40;
    Fill(Box("after", 600, 1200, 200, 200), Color::Rgb(255, 0, 0));
    Render(QSize(540, 960));
    // At half size the later node covers (300, 600) to (400, 700), and this is its middle. Painted
    // without the scaling, it would start at (600, 1200), outside the 540 x 960 picture.
    EXPECT_EQ(At(350, 650), QColor(255, 0, 0)) << "a later node lands at its scaled place";
    EXPECT_NE(At(50, 50), QColor(255, 0, 0));
}

// Buttons, inputs, rows, cards and switches come out of the layout helpers with rounded
// corners in their style's fill.
TEST_F(QtRendererTest, LayoutHelpersRoundTheirFills) {
    Node& root = Box("root", 0, 0, 1080, 1920);
    constexpr theme::ButtonStyle kRoundIcon{Color::Rgb(0, 0, 200), {64, Color::White()}, 120, 30};
    struct Control {
        const char* what;
        Node* node;
        Color fill;
    };
    NodePtr row = ui::MakeListRow(root, "Row", "Harbour", "Landmark");
    // The row's helper takes no position or size, so it is placed by hand. With both anchors on
    // one point, sizeDelta.x is the width itself.
    row->anchorMin = row->anchorMax = {0, 0};
    row->sizeDelta.x = 400;
    row->anchoredPosition = {300, 1000};
    const Control controls[] = {
        {"button",
         ui::MakeButton(root, "Button", {0, 0}, {300, 200}, {400, 120}, "", theme::kPrimaryButton)
             .get(),
         theme::kPrimaryButton.fill},
        {"icon button",
         ui::MakeIconButton(root, "Icon", {0, 0}, {300, 400}, {400, 120}, "", kRoundIcon).get(),
         kRoundIcon.fill},
        {"input", &ui::MakeInput(root, "Input", {0, 0}, {300, 600}, {400, 120}).GetNode(),
         theme::kInput.fill},
        {"card", ui::Card(root, "Card", {0, 0}, {300, 800}, {400, 150}, theme::kSurface).get(),
         theme::kSurface},
        {"row", row.get(), theme::kListRow.fill},
        {"switch", &ui::MakeToggle(root, "Switch", {0, 0}, {300, 1200}).GetNode(),
         theme::kToggle.off},
    };
    for (const Control& c : controls)
        if (c.node->Find("On")) c.node->Find("On")->SetActive(false);  // the switch off
    Render();
    for (const Control& c : controls) {
        SCOPED_TRACE(c.what);
        const Rect r = c.node->WorldRect();
        // Two pixels in from both sides is bare only if the radius is about 7 or more: with 7, the
        // distance to the arc's centre is 5 times 1.414, or 7.07.
        EXPECT_TRUE(IsBackground(int(r.x + 2), int(r.y + 2))) << "the corner is cut";
        EXPECT_EQ(At(int(r.x + 2), int(r.y + r.h / 2)),
                  QColor::fromRgbF(c.fill.r, c.fill.g, c.fill.b));
    }
    // Switched on, the track and its knob are round too.
    Node& on = *controls[5].node->Find("On");
    on.SetActive(true);
    Render();
    const Rect knob = on.Find("Knob")->WorldRect();
    // Compares the middle of the knob with a corner of its own rectangle, where a round knob lets
    // the track show through.
    EXPECT_NE(At(int(knob.x + knob.w / 2), int(knob.y + knob.h / 2)),
              At(int(knob.x + 2), int(knob.y + 2)))
        << "the knob is a disc on the track";
}

TEST_F(QtRendererTest, CanvasScalesToTheOutputAndMapsBack) {
    Fill(Box("red", 100, 100, 200, 100), Color::Rgb(255, 0, 0));
    Render(QSize(540, 960));
    // Everything is halved, so the fill covers (50, 50) to (150, 100) and x 160 is just outside
    // it.
    EXPECT_EQ(At(100, 75), QColor(255, 0, 0));
    EXPECT_TRUE(IsBackground(160, 75));

    // A landscape output keeps the canvas's shape, centred between bars.
    Render(QSize(1920, 1080));
    const QRectF r = QtRenderer::ToOutput({100, 100, 200, 100}, QSize(1920, 1080));
    // The scale is 1080 / 1920 = 0.5625, which makes the canvas 607.5 wide and each side bar
    // 656.25. Adding 100 scaled units gives a left edge of 712.5.
    EXPECT_NEAR(r.left(), (1920 - 1080 * 0.5625) / 2 + 100 * 0.5625, 0.01);
    EXPECT_EQ(At(int(r.center().x()), int(r.center().y())), QColor(255, 0, 0));
    EXPECT_EQ(At(10, 10), renderer_.letterbox);
    // The way back undoes both the scale and the bar, so the rectangle's corner returns to (100,
    // 100).
    const QPointF back = QtRenderer::ToCanvas(r.topLeft(), QSize(1920, 1080));
    EXPECT_NEAR(back.x(), 100, 0.01);
    EXPECT_NEAR(back.y(), 100, 0.01);
}

TEST_F(QtRendererTest, SavePngWritesTheCurrentScreen) {
    TempFolder dir;
    Fill(Box("red", 0, 0, 1080, 960), Color::Rgb(255, 0, 0));
    const auto file = (dir.Path() / "screen.png").string();
    // No Render comes before this call, so SavePng has to paint the scene by itself. The red box
    // fills the top half, which lets one sample check each half of the file.
    ASSERT_TRUE(renderer_.SavePng(file));
    QImage saved(QString::fromStdString(file));
    ASSERT_EQ(saved.size(), QSize(1080, 1920));
    EXPECT_EQ(saved.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(saved.pixelColor(10, 1500), renderer_.background);
    // A folder that does not exist is reported as false; SavePng does not create it.
    EXPECT_FALSE(renderer_.SavePng((dir.Path() / "missing" / "x.png").string()));
}

}  // namespace
}  // namespace nolvi::qttest
