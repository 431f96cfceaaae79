/*
 * Boots the app against canned server replies, drives the login screens by pressing and typing,
 * and checks what was painted. Each test calls Start first, which sets the replies and lets the
 * status check finish, then brings the page into the wanted state and calls Snapshot, which
 * renders the screen, saves it as a PNG and returns the picture. The checks combine that picture
 * with the rectangles of the live nodes: one helper samples a point of a node, another counts
 * matching pixels inside it. The nodes must therefore not move between Snapshot and the checks.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "ApiTestBase.h"
#include "app/SnapPageDots.h"
#include "backend/Cat3Manager.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Theme.h"

namespace nolvi::testing {
namespace {

// The initializer runs before main, so the Qt application is registered by the time the tests
// start. Nothing reads the constant, hence maybe_unused.
[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("login_page_snapshots");

constexpr const char* kPage = "MobileAPP/Pages/3-5";
constexpr const char* kForm = "MobileAPP/Pages/3-5/loginPrompt/Form";
constexpr const char* kDemoEmail = "demo@nolvi.test";

// The server's state travels inside an envelope of code 200, so the call itself succeeds whatever
// the state is: Status(2, 7200) carries status 2 and an interval of 7200 seconds.
std::string Status(int status, int interval = 0) {
    return Envelope(200, "{\"status\":" + std::to_string(status) +
                             ",\"interval\":" + std::to_string(interval) + "}");
}

// How many pixels inside the node's rectangle pass the test.
int CountIn(const QImage& image, const Node* node, const std::function<bool(QColor)>& test) {
    // The node must not be null. Its rectangle is cut to the image, so a node partly off the
    // screen counts with its visible part and one fully outside gives 0.
    const Rect r = node->WorldRect();
    int n = 0;
    // Both edges are truncated to whole pixels and the far one is excluded: x 10.6 with width 5
    // covers columns 10 to 14.
    for (int y = std::max(0, int(r.y)); y < std::min(image.height(), int(r.y + r.h)); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(image.width(), int(r.x + r.w)); ++x)
            if (test(image.pixelColor(x, y))) ++n;
    return n;
}

// Lightness is the mean of the strongest and the weakest channel on a scale to 255: white gives
// 255 and passes, pure red gives 127 and does not. Counting such pixels shows that text was
// painted without comparing letter shapes.
bool Light(QColor c) {
    return c.lightness() > 200;
}

class LoginPageSnapshotTest : public ApiTestBase {
protected:
    // The real start-up against a server whose status reply is given.
    void Start(const std::string& status,
               const std::function<void(TestPlatform&)>& more = nullptr) {
        WithAccountStart();
        Boot(
            [&](TestPlatform& p) {
                p.http().Route("GET", "servers.json",
                               TestHttp::Reply{200, Envelope(200, std::string("[{\"name\":"
                                                                              "\"public\",\"api\":"
                                                                              "\"") +
                                                                      kTestApi + "\"}]")});
                p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
                p.http().Route("GET", "server/status", TestHttp::Reply{200, status});
                RouteAccountLists(p);
                // Runs after the common routes and still before the app starts, so a test can add
                // replies or set the clock in time for the first request.
                if (more) more(p);
            },
            true);
        // Waits for the request to go out, then gives the reply one more second to change the
        // page. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(h().RunUntil([&] { return http().CountTo("server/status") > 0; }, 1.0));
        h().Advance(1.0);
    }
    // Text goes to the input system, not to a named field, so the press that focuses the field has
    // to come first.
    void Type(const std::string& field, const std::string& text) {
        h().Press(field);
        h().app().GetInput().TypeText(text);
        h().app().GetInput().Submit();
    }
    // Renders the screen, writes it as name.png and hands the picture back.
    QImage Snapshot(const std::string& name) {
        h().StepFrames(2);
        QtRenderer renderer(h().app());
        // The copy has its own pixels and so outlives the renderer, which is destroyed when this
        // method returns.
        QImage image = renderer.Render().copy();
        EXPECT_EQ(image.size(), QtRenderer::kCanvasSize);
        const std::filesystem::path dir = NOLVI_LOGIN_SNAPSHOT_DIR;
        std::filesystem::create_directories(dir);
        const std::string file = (dir / (name + ".png")).string();
        EXPECT_TRUE(renderer.SavePng(file));
        // Reading the file back shows that it holds a decodable picture, beyond SavePng reporting
        // success.
        EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull());
        return image;
    }
    Node* Find(const std::string& path) {
        Node* n = h().Find(path);
        EXPECT_NE(n, nullptr) << path;
        return n;
    }
    // The offsets count from the node's top left corner. World units are used directly as image
    // pixels, without scaling.
    QColor At(const QImage& image, const std::string& path, float dx, float dy) {
        const Rect r = Find(path)->WorldRect();
        return image.pixelColor(int(r.x + dx), int(r.y + dy));
    }
};

TEST_F(LoginPageSnapshotTest, LoginPageWithCarousel) {
    Start(Status(1));
    ASSERT_TRUE(h().IsShown(kForm));
    Type(std::string(kForm) + "/Email", kDemoEmail);
    Type(std::string(kForm) + "/Password", "ride-on");
    const QImage image = Snapshot("login-page");

    EXPECT_TRUE(Near(image.pixelColor(5, 1900), theme::kBackground));
    // The bar above the form carries the app's name.
    EXPECT_GT(CountIn(image, Find("MobileAPP/SidePanel/TopBar"), Light), 1000);
    const std::string login = std::string(kForm) + "/LoginButton";
    EXPECT_TRUE(Near(At(image, login, 12, 12), theme::kAccent));
    // The e-mail and the masked password are painted in their fields.
    EXPECT_GT(CountIn(image, Find(std::string(kForm) + "/Email"), Light), 200);
    EXPECT_GT(CountIn(image, Find(std::string(kForm) + "/Password"), Light), 100);
    // The first landing page's title shows; the focused dot is the accent, the others not.
    Node* content = Find(std::string(kPage) + "/loginPrompt/LoginLanding/Content");
    ASSERT_FALSE(content->Children().empty());
    EXPECT_GT(CountIn(image, content->Children().front()->Find("Title"), Light), 1000);
    // The dots are taken from the component, and their centres are sampled, away from the blended
    // edges.
    const auto& dots = pages().cat3Manager->LoginLandingPageDots->dots;
    ASSERT_EQ(dots.size(), 3u);
    const Rect first = dots[0]->GetNode().WorldRect();
    const Rect second = dots[1]->GetNode().WorldRect();
    EXPECT_TRUE(Near(image.pixelColor(int(first.x + first.w / 2), int(first.y + first.h / 2)),
                     theme::kAccent));
    EXPECT_TRUE(Near(image.pixelColor(int(second.x + second.w / 2), int(second.y + second.h / 2)),
                     theme::kToggleOff));
    // Under the carousel, above the form.
    const Rect landing = Find(std::string(kPage) + "/loginPrompt/LoginLanding")->WorldRect();
    const Rect form = Find(kForm)->WorldRect();
    EXPECT_GE(first.y, landing.y + landing.h);
    EXPECT_LE(first.y + first.h, form.y);
}

TEST_F(LoginPageSnapshotTest, FailedFormShowsTheErrorInRed) {
    Start(Status(1), [](TestPlatform& p) {
        // The refusal is in the envelope; the HTTP reply itself is 200, so this is a rejected
        // login and not a transport error.
        p.http().Route("POST", "auth/login", TestHttp::Reply{200, Envelope(401, "null")});
    });
    Type(std::string(kForm) + "/Email", kDemoEmail);
    Type(std::string(kForm) + "/Password", "wrong-pass");
    h().Press(std::string(kForm) + "/LoginButton");
    h().Advance(0.5);
    ASSERT_EQ(pages().cat3Manager->page5_loginStatus->text, "Invalid email or password.");
    const QImage image = Snapshot("login-failed");

    // White text fails on green and blue, a dark background on red; a colour such as (220, 60, 60)
    // passes. Only the message in its error colour can reach the count.
    const int red = CountIn(image, Find(std::string(kForm) + "/Status"), [](QColor c) {
        return c.red() > 180 && c.green() < 130 && c.blue() < 130;
    });
    EXPECT_GT(red, 300);
    EXPECT_TRUE(h().IsShown(kForm));
}

TEST_F(LoginPageSnapshotTest, ResetPage) {
    Start(Status(1));
    h().Press(std::string(kForm) + "/ForgotPassword");
    h().Advance(1.0);
    Type("MobileAPP/Pages/3-7/Email", kDemoEmail);
    const QImage image = Snapshot("reset-page");

    EXPECT_TRUE(Near(At(image, "MobileAPP/Pages/3-7/ResetButton", 12, 12), theme::kAccent));
    EXPECT_GT(CountIn(image, Find("MobileAPP/Pages/3-7/Email"), Light), 200);
    // The limit is 120 here instead of the 200 in Light, so text in a greyer tone counts too.
    EXPECT_GT(CountIn(image, Find("MobileAPP/Pages/3-7/Intro"),
                      [](QColor c) { return c.lightness() > 120; }),
              500);
}

TEST_F(LoginPageSnapshotTest, MaintenancePopupOverTheLoginPage) {
    Start(Status(2, 7200), [](TestPlatform& p) {
        p.clock().SetUtcMillis(1798276500000);  // 26 December 2026, 10:15 UTC+1
        p.clock().SetFixedOffset(3600);
    });
    ASSERT_TRUE(Popup().has_value());
    const QImage image = Snapshot("maintenance-popup");

    // The box hugs its text and its button: the padding around them, nothing more.
    const Rect box = Find("MobileAPP/CustomPopup/Box")->WorldRect();
    const Rect message = Find("MobileAPP/CustomPopup/Message")->WorldRect();
    const Rect buttons = Find("MobileAPP/CustomPopup/Buttons")->WorldRect();
    QtRenderer renderer(h().app());
    // Measures the wrapped lines inside the label's rectangle. They must fill over 70 percent of
    // its height, so a label 100 high needs more than 70 of text; otherwise the box would fit the
    // label but not the words.
    const QRectF lines = renderer.TextBounds(*pages().alertMessageLabel.Get(),
                                             QRectF(message.x, message.y, message.w, message.h));
    EXPECT_GT(lines.height(), 0.7 * message.h);
    // The tolerance of 1 absorbs rounding. With a padding of 40 there would be 40 above the
    // message, 20 between message and buttons, and 40 below the buttons.
    EXPECT_NEAR(message.y - box.y, theme::kPopup.padding, 1);
    EXPECT_NEAR(box.y + box.h - (buttons.y + buttons.h), theme::kPopup.padding, 1);
    EXPECT_NEAR(buttons.y - (message.y + message.h), theme::kPopup.padding / 2, 1);
    EXPECT_TRUE(Near(image.pixelColor(int(box.x + 10), int(box.y + box.h / 2)), theme::kPopup.box));
    // A point far down at the left edge lies outside the box, so its darkness shows that the popup
    // dims the page behind it.
    const QColor dimmed = image.pixelColor(20, 1900);
    EXPECT_LT(dimmed.lightness(), 25);
    EXPECT_TRUE(Near(At(image, "MobileAPP/CustomPopup/Buttons/OK", 12, 12), theme::kAccent, 40));
    EXPECT_GT(CountIn(image, Find("MobileAPP/CustomPopup"), Light), 2000);
}

}  // namespace
}  // namespace nolvi::testing
