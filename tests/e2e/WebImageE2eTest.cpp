// Pictures from the web through the image cache, over real HTTP against the simulator, drawn by
// the Qt renderer: the spinner while a slow picture downloads, then the picture in its place.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <string>

#include "app/App.h"
#include "app/Spinner.h"
#include "backend/WebImage.h"
#include "e2e/E2eHarness.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// Two pictures under paths with the same last segment, each its own colour.
constexpr const char* kSpringPath = "pics/spring/cover.png";
constexpr const char* kAutumnPath = "pics/autumn/cover.png";
const QColor kSpring(46, 160, 120);
const QColor kAutumn(214, 120, 40);

QByteArray Banner(const QColor& colour) {
    QImage image(640, 320, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(0, 250, 640, 40, Qt::white);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

class WebImageE2eTest : public ::testing::Test {
protected:
    static E2eHarness::Options Options() {
        E2eHarness::Options o;
        o.configure = [](sim::Simulator& sim, QtPlatform&) {
            for (auto [path, colour] : {std::pair{kSpringPath, kSpring}, {kAutumnPath, kAutumn}}) {
                const QByteArray png = Banner(colour);
                sim.web().addRoute(path, [png](const sim::WebApi::Request&) {
                    return sim::WebApi::Reply{200, "image/png", png};
                });
            }
            // Slow enough to see the spinner.
            sim.web().setFault(kSpringPath, sim::Fault(sim::Fault::Late, 1500));
        };
        return o;
    }
    // A card in front of every page, holding an image view.
    WebImage& AddView(const std::string& name, float y) {
        Node& root = *h.GetApp().Root().Find("MobileAPP");
        NodePtr card = ui::Anchored(root, name, {0.5f, 0.5f}, {0, y}, {960, 540});
        card->AddComponent<Image>().color = theme::kSurface;
        NodePtr picture = ui::Anchored(*card, "Picture", {0.5f, 0.5f}, {0, 0}, {900, 450});
        picture->AddComponent<RawImage>().color = Color::Clear();
        card->SetAsLastSibling();
        return picture->AddComponent<WebImage>();
    }
    static bool HasSpinner(const WebImage& v) {
        for (const auto& child : v.GetNode().Children())
            if (child->GetComponent<Spinner>() && child->ActiveInHierarchy()) return true;
        return false;
    }
    // The snapshot's colour at the middle of a view's upper half (above the white stripe).
    static QColor ColourOf(const QImage& shot, const WebImage& v) {
        const Rect r = v.GetNode().WorldRect();
        const double sx = shot.width() / 1080.0, sy = shot.height() / 1920.0;
        return shot.pixelColor(int((r.x + r.w / 2) * sx), int((r.y + r.h * 0.3) * sy));
    }
    // Pixels of the spinner's colour inside a view.
    static int SpinnerPixels(const QImage& shot, const WebImage& v) {
        const Rect r = v.GetNode().WorldRect();
        const double sx = shot.width() / 1080.0, sy = shot.height() / 1920.0;
        const QColor spinner =
            QColor::fromRgbF(theme::kTextDim.r, theme::kTextDim.g, theme::kTextDim.b);
        int n = 0;
        for (int y = int(r.y * sy); y < int((r.y + r.h) * sy); ++y)
            for (int x = int(r.x * sx); x < int((r.x + r.w) * sx); ++x)
                if (Near(shot.pixelColor(x, y), spinner)) ++n;
        return n;
    }
    std::string Url(const char* path) {
        return (h.Sim().baseUrl() + QString::fromUtf8(path)).toStdString();
    }

    E2eHarness h{Options()};
};

TEST_F(WebImageE2eTest, ASlowPictureShowsItsSpinnerThenThePicture) {
    h.RunFor(0.5);
    WebImage& spring = AddView("SpringCard", -300);
    WebImage& autumn = AddView("AutumnCard", 300);
    spring.LoadImage(Url(kSpringPath));
    autumn.LoadImage(Url(kAutumnPath));

    ASSERT_TRUE(h.RunUntil([&] { return autumn.wasLoaded; }, 5));
    ASSERT_TRUE(HasSpinner(spring));
    const QImage loading(QString::fromStdString(h.Snapshot("web_image_loading").string()));
    ASSERT_FALSE(loading.isNull());
    EXPECT_GT(SpinnerPixels(loading, spring), 200) << "the spinner is drawn";
    EXPECT_TRUE(Near(ColourOf(loading, autumn), kAutumn))
        << ColourOf(loading, autumn).name().toStdString();

    ASSERT_TRUE(h.RunUntil([&] { return spring.wasLoaded; }, 5));
    h.RunFor(0.2);
    EXPECT_FALSE(HasSpinner(spring));
    const QImage loaded(QString::fromStdString(h.Snapshot("web_image_loaded").string()));
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(SpinnerPixels(loaded, spring), 0) << "the spinner is gone";
    EXPECT_TRUE(Near(ColourOf(loaded, spring), kSpring))
        << ColourOf(loaded, spring).name().toStdString();
    EXPECT_TRUE(Near(ColourOf(loaded, autumn), kAutumn));
    ASSERT_TRUE(spring.GetNode().GetComponent<RawImage>()->texture);
    EXPECT_EQ(spring.GetNode().GetComponent<RawImage>()->texture->width, 640);

    // A third view of the first URL comes from the cache: the simulator sees no new request.
    WebImage& again = AddView("AgainCard", 0);
    again.LoadImage(Url(kSpringPath));
    ASSERT_TRUE(h.RunUntil([&] { return again.wasLoaded; }, 2));
    EXPECT_EQ(h.Sim().log().requests(QString::fromUtf8(kSpringPath)).size(), 1);
}

}  // namespace
}  // namespace nolvi::e2e
