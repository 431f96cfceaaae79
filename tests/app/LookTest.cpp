/*
 * Brings the app to one screen after another and holds each against four rules of its look: texts
 * fit their boxes, controls are high enough to touch, named sprites can be drawn, and the accent
 * colour stays in its places. Look walks the app's node tree and asks the Qt renderer how texts
 * and sprites come out, then saves a picture of the screen. The fixtures start the app logged in
 * or at the login page; a test steers it to a state, lets the time for the change pass, and calls
 * Check. The last test needs no app and compares theme colours only.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include "qtsupport/ColourMatch.h"

#include "app/MenuButton.h"
#include "app/SidePanel.h"
#include "app/SnapPageDots.h"
#include "app/ToggleSpriteSwap.h"
#include "backend/ApiTestBase.h"
#include "backend/LoginManager.h"
#include "backend/records/AccountRecords.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Theme.h"
#include "roads/RoadsPageFixture.h"

namespace nolvi::testing {
namespace {

// The call is what counts: it runs during static initialisation, ahead of the tests, and nothing
// reads the value. Qt needs a QGuiApplication before fonts can be used.
[[maybe_unused]] const bool registered = qtsupport::RegisterQtApp<QGuiApplication>("look_tests");

// Climbs from the node to the top and joins the names with slashes. The loop stops before the node
// that has no parent, so the root's name is left out and a child of the root reads as just its own
// name.
std::string PathOf(const Node& node) {
    std::string path = node.Name();
    for (const Node* p = node.Parent(); p && p->Parent(); p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}

// Visits a node before its children. With activeOnly, an inactive node ends the walk for its whole
// subtree; without it, hidden nodes are visited too.
void Walk(const Node& node, bool activeOnly, const std::function<void(const Node&)>& visit) {
    if (activeOnly && !node.ActiveInHierarchy()) return;
    visit(node);
    for (const auto& child : node.Children()) Walk(*child, activeOnly, visit);
}

// Rounded for reading only. The rules compare the exact values, so a text 0.6 too wide is reported
// even where both printed boxes look almost the same.
std::string Describe(const QRectF& r) {
    return "[" + std::to_string(int(std::lround(r.x()))) + "," +
           std::to_string(int(std::lround(r.y()))) + " " +
           std::to_string(int(std::lround(r.width()))) + "x" +
           std::to_string(int(std::lround(r.height()))) + "]";
}

// The rules, each naming the nodes that break them on the screen shown now.
class Look {
public:
    explicit Look(App& app) : app_(app), renderer_(app) {}

    // Every shown text lies inside its node's rectangle, laid out as the renderer paints it.
    std::vector<std::string> TextsThatDoNotFit() {
        std::vector<std::string> bad;
        Walk(app_.Root(), true, [&](const Node& n) {
            const auto* text = n.GetComponent<Text>();
            // A disabled or empty text has nothing that could be cut off.
            if (!text || !text->Enabled() || text->text.empty()) return;
            const Rect r = n.WorldRect();
            const QRectF rect(r.x, r.y, r.w, r.h);
            const QRectF laid = renderer_.TextBounds(*text, rect);
            // Half a unit of slack on each side keeps fractions in the font's measurements from
            // counting as a break.
            constexpr double kSlack = 0.5;
            if (laid.left() < rect.left() - kSlack || laid.right() > rect.right() + kSlack ||
                laid.top() < rect.top() - kSlack || laid.bottom() > rect.bottom() + kSlack)
                bad.push_back(PathOf(n) + " \"" + text->text + "\" needs " + Describe(laid) +
                              " in " + Describe(rect));
        });
        return bad;
    }

    // Every control that takes a touch now is at least a touch high.
    std::vector<std::string> SmallControls() {
        std::vector<std::string> bad;
        Walk(app_.Root(), true, [&](const Node& n) {
            const auto* control = n.GetComponent<Selectable>();
            if (!control || !control->Enabled() || !control->IsInteractable()) return;
            // Only the height is measured; a narrow control passes. The height is in world units,
            // so it can be held against the theme's minimum wherever the node sits in the tree.
            const float h = n.WorldRect().h;
            if (h < theme::kTouchMin - 0.5f)
                bad.push_back(PathOf(n) + " is " + std::to_string(int(h)) + " high");
        });
        return bad;
    }

    // Every sprite any node names, shown or not yet, is drawn from a glyph.
    std::vector<std::string> SpritesWithoutGlyph() {
        std::vector<std::string> bad;
        Walk(app_.Root(), false, [&](const Node& n) {
            std::vector<std::string> names;
            // Goes through the components one by one because a node may carry an image and a
            // sprite swap together, and the names of both matter. Empty names mean that no sprite
            // is set and are skipped below.
            for (const auto& c : n.Components()) {
                if (const auto* image = dynamic_cast<const Image*>(c.get())) {
                    names.push_back(image->sprite);
                    names.push_back(image->overrideSprite);
                } else if (const auto* swap = dynamic_cast<const ToggleSpriteSwap*>(c.get())) {
                    names.push_back(swap->selectedSprite);
                }
            }
            for (const std::string& name : names)
                if (!name.empty() && !renderer_.DrawsSprite(name))
                    bad.push_back(PathOf(n) + " \"" + name + "\"");
        });
        return bad;
    }

    // The accent marks the main action and what is selected, nothing else: a control's own fill,
    // a page dot, a selection mark, a slider's filled part, the selected menu item's glyph.
    std::vector<std::string> AccentOutOfPlace() {
        std::vector<std::string> bad;
        Walk(app_.Root(), true, [&](const Node& n) {
            const std::string path = PathOf(n);
            const auto* g = n.GetComponent<Image>();
            const auto* t = n.GetComponent<Text>();
            // An image counts by its colour alone, even when it names no sprite, since a plain
            // fill shows the accent as well. A text counts only when there is something to read.
            const bool accent =
                (g && g->Enabled() && g->color == theme::kAccent) ||
                (t && t->Enabled() && !t->text.empty() && t->color == theme::kAccent);
            if (!accent) return;
            const Node* parent = n.Parent();
            // The Selectable must be on the coloured node itself. An accent child inside a button
            // is not excused by its parent being a control.
            const bool control = n.GetComponent<Selectable>() != nullptr;
            const bool dot = parent && parent->GetComponent<SnapPageDots>() != nullptr;
            // Matched by name: after renaming such a node, its accent would be reported.
            const bool mark = n.Name() == "Selected" || n.Name() == "On";
            // A slider's filled part shows the value chosen, as a switch's "on" does.
            const Node* sliderNode = parent ? parent->Parent() : nullptr;
            // The fill sits two levels below its slider, with one node in between, so the
            // grandparent is looked at.
            const bool sliderFill =
                n.Name() == "Fill" && sliderNode && sliderNode->GetComponent<Slider>();
            const bool menuGlyph =
                n.Name() == "Icon" && parent && parent->GetComponent<MenuButton>();
            // One of the five reasons is enough to excuse a node.
            if (!control && !dot && !mark && !sliderFill && !menuGlyph) bad.push_back(path);
        });
        return bad;
    }

    // All of them on the screen shown now; the picture is written for a look by eye.
    void Check(const std::string& view) {
        // Puts the name of the view into each failure message, as many views share the checks
        // below.
        SCOPED_TRACE(view);
        const auto join = [](const std::vector<std::string>& v) {
            std::string s;
            for (const auto& line : v) s += "\n  " + line;
            return s;
        };
        // The rule runs a second time only when it fails, because gtest evaluates the streamed
        // message only then. EXPECT rather than ASSERT lets one run report the breaks of all four
        // rules and still save the picture.
        EXPECT_TRUE(TextsThatDoNotFit().empty()) << "texts cut off:" << join(TextsThatDoNotFit());
        EXPECT_TRUE(SmallControls().empty()) << "controls below a touch:" << join(SmallControls());
        EXPECT_TRUE(SpritesWithoutGlyph().empty())
            << "sprites without a glyph:" << join(SpritesWithoutGlyph());
        EXPECT_TRUE(AccentOutOfPlace().empty())
            << "accent outside the main action and the selection:" << join(AccentOutOfPlace());
        // The directory comes in as a macro at compile time. The view's name becomes the file
        // name, so two checks with the same name would overwrite each other's picture.
        const std::filesystem::path dir = NOLVI_LOOK_SNAPSHOT_DIR;
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(renderer_.SavePng((dir / (view + ".png")).string()));
    }

    QtRenderer& renderer() { return renderer_; }

private:
    // Not owned: the app must outlive this object.
    App& app_;
    QtRenderer renderer_;
};

class LookTest : public RoadsPageTest {
protected:
    void Check(const std::string& view) {
        // Two frames let a change made just before reach the layout before it is measured.
        h.StepFrames(2);
        Look(h.app()).Check(view);
    }
    // The two parts form the page's key: "2" and "0" lead to the page "2-0". A second of app time
    // then passes so that the view is taken after the page change.
    void Jump(const std::string& cat, const std::string& id) {
        PageManager::instance->JumpToPage(cat, id);
        h.Advance(1.0);
    }
    Node* Find(const std::string& path) {
        Node* n = h.Find(path);
        // Records a failure that names the path, but does not end the test; the caller still gets
        // the null.
        EXPECT_NE(n, nullptr) << path;
        return n;
    }
};

TEST_F(LookTest, ThePagesOfALoggedInRider) {
    Jump("2", "0");
    Check("home");
    Jump("1", "0");
    Check("screen-app-pairing");
    Jump("1", "1");
    Check("screen-app");
    Jump("10", "0");
    Check("riding");
    // The panel opens over the riding page reached just above, so the order of the steps decides
    // what the picture shows.
    LoginManager::instance->OnStartPanelClick();
    h.Advance(0.5);
    Check("test-panel");
}

TEST_F(LookTest, TheSidePanelKeepsALongNameOnOneLine) {
    auto user = std::make_shared<LoginManager::UserInfo>();
    user->short_name = "Maximiliane-Aurelia von Hohenberg-Schillingsfurst";
    user->country = std::make_shared<APIDef::CountriesData>();
    user->country->code1 = "de";
    // Must be in place before SetUserInfo below, which takes no user of its own.
    LoginManager::instance->loggedInUserInfo = user;
    Jump("6", "0");
    SidePanel& panel = *PageManager::instance->sidePanel.Get();
    panel.SetUserInfo();
    panel.Open();
    h.Advance(1.0);
    Check("side-panel-long-name");
    // The bar says in words that no Screen App is linked.
    Node* noScreen = Find("MobileAPP/SidePanel/TopBar/ScreenAppInfo/NoScreen");
    ASSERT_TRUE(noScreen->ActiveInHierarchy());
    Node* label = noScreen->Find("Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<Text>()->text, "No Screen App");
}

TEST_F(LookTest, TheRoadsPageWhileItLoadsAndOnceLoaded) {
    ConnectScreenApp();
    // Holds the landmarks back for five seconds, so the first check meets the page while it loads;
    // the six seconds advanced after it carry the page past the delay.
    landmarkDelay = 5;
    Open("srv-b");
    Check("roads-loading");
    h.Advance(6);
    // Without rows, the rules would pass on an empty list and say nothing about the loaded page.
    ASSERT_FALSE(Rows().empty());
    Check("roads-loaded");
    // A long rider name stays on its one line in the riders area.
    riders["list"][0]["name"] = "Maximiliane-Aurelia von Hohenberg-Schillingsfurst";
    page().ShowRiders();
    h.Advance(0.5);
    Check("roads-riders");
    page().ShowDetails();
    landmarkDelay = 0;
    page().DisplayLocationPanel(false);
    h.Advance(0.5);
    Check("roads-panel-raised");

    // Card after card, the rows start at the screen margin.
    for (const char* path :
         {"Figures", "DetailButton", "DetailArea", "Elevation/Content/Page0/Profile",
          "Panel/List/LocationPanel", "Panel/LocationMenuButton", "StartButton"}) {
        // World rectangles make nodes from different depths of the tree comparable; local
        // positions would each count from another parent.
        const Rect r = Find(std::string("MobileAPP/Pages/5-0/") + path)->WorldRect();
        EXPECT_NEAR(r.x, theme::kMargin, 0.5) << path;
    }
    // Page dots are round.
    for (const auto& dot : page().sectionsPageMarker->dots) {
        const Rect r = dot->GetNode().WorldRect();
        EXPECT_EQ(r.w, r.h);
        // A square with a corner radius of at least half its width is a circle: 12 by 12 needs 6
        // or more.
        EXPECT_GE(dot->cornerRadius, r.w / 2);
    }
}

TEST_F(LookTest, PopupsHugTheirText) {
    Jump("2", "0");
    using Button = PageManager::CustomPopupButton;
    PageManager& pm = *PageManager::instance;
    pm.ShowCustomPopup("Leave the ride?",
                       "Your progress is saved. You can pick the ride up from the roads page "
                       "within the next hour, on the same road and from the same place.",
                       {Button("Stay", std::function<void()>(), true),
                        Button("Leave", std::function<void()>(), true)});
    Check("popup-long");
    // The action here takes a string, unlike the plain ones above, as this popup asks for a text.
    pm.ShowCustomPopup("Name your bike", "",
                       {Button("Save", std::function<void(const std::string&)>(), true)});
    Check("popup-input");
    pm.ShowCustomPopup("", "Loading the road...", {}, "", true);
    Check("popup-spinner");
    // The options popup is another kind than the custom ones, so the spinner is cleared first and
    // the picture shows one popup.
    pm.HideAllPopups("");
    pm.ShowVerticalOptionsPopup("Choose a trainer",
                                {Button("Smart trainer", std::function<void()>(), true),
                                 Button("Power meter", std::function<void()>(), true)},
                                true);
    Check("popup-options");
    pm.HideAllPopups("");
    // Switched on directly, so the look is checked without acting out a lost connection.
    h.Find("MobileAPP/NoInternetPopUp")->SetActive(true);
    Check("popup-offline");
}

// The login page as the start-up leaves it, form filled, and the maintenance notice over it.
class LoginLookTest : public ApiTestBase {
protected:
    // Boots the app with a server that reports the given status and interval. The account start
    // has to be chosen before Boot, and the routes are set inside it so that the first requests
    // already find their answers.
    void Start(int status, int interval = 0) {
        WithAccountStart();
        Boot(
            [&](TestPlatform& p) {
                p.http().Route("GET", "servers.json",
                               TestHttp::Reply{200, Envelope(200, std::string("[{\"name\":"
                                                                              "\"public\",\"api\":"
                                                                              "\"") +
                                                                      kTestApi + "\"}]")});
                p.http().Route("GET", "gateway", TestHttp::Reply{200, Envelope(200, "null")});
                p.http().Route(
                    "GET", "server/status",
                    TestHttp::Reply{
                        200, Envelope(200, "{\"status\":" + std::to_string(status) +
                                               ",\"interval\":" + std::to_string(interval) + "}")});
            },
            true);
        // Waits until the app has asked for the status, then gives it a second to act on the
        // answer; a check any earlier could miss the notice.
        ASSERT_TRUE(h().RunUntil([&] { return http().CountTo("server/status") > 0; }, 1.0));
        h().Advance(1.0);
    }
    void Check(const std::string& view) {
        h().StepFrames(2);
        Look(h().app()).Check(view);
    }
};

TEST_F(LoginLookTest, TheLoginPageAndTheMaintenanceNotice) {
    Start(1);
    ASSERT_TRUE(h().IsShown("MobileAPP/Pages/3-5/loginPrompt/Form"));
    Check("login");
    // Boots a second time within the test, now with the status that brings up the notice.
    Start(2, 7200);
    ASSERT_TRUE(Popup().has_value());
    Check("login-maintenance");
}

TEST(LookTheme, TextAndCardsStandOut) {
    EXPECT_GE(Contrast(theme::kPrimaryButton.label.color, theme::kPrimaryButton.fill), 4.5);
    EXPECT_GE(Contrast(theme::kText, theme::kAccent), 4.5);
    // Both text colours are measured on all three grounds, six pairs in all, so a change to one
    // theme colour can break several.
    for (const Color& ground : {theme::kBackground, theme::kSurface, theme::kSurfaceRaised}) {
        EXPECT_GE(Contrast(theme::kText, ground), 4.5);
        EXPECT_GE(Contrast(theme::kTextDim, ground), 4.5);
    }
    EXPECT_GE(Contrast(theme::kDisabledButton.label.color, theme::kDisabledButton.fill), 4.5);
    // A card only has to be told apart from the page behind it, not read, so a far lower contrast
    // than for text is enough.
    EXPECT_GE(Contrast(theme::kSurface, theme::kBackground), 1.5);
}

}  // namespace
}  // namespace nolvi::testing
