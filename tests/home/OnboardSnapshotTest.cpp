/*
 * Draws the checklist page and the survey popup opened from it, saves a picture of each and checks
 * sizes, positions and colours. SetUp serves eight checklist values and a one-question quiz, logs
 * in and opens the page, so each test starts on the checklist. Layout is read from the live nodes
 * and colours from the saved picture, which must therefore be taken before the page changes.
 */
#include <QGuiApplication>
#include <QImage>
#include "qtsupport/ColourMatch.h"
#include "qtsupport/LookFaults.h"
#include "qtsupport/QtAppEnvironment.h"
#include "qtsupport/SavedSnapshot.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/PageManager.h"
#include "link/GatewayFixture.h"
#include "platform/qt/QtRenderer.h"
#include "platform/ui/Theme.h"

namespace nolvi::testing {
namespace {

[[maybe_unused]] const bool registered =
    qtsupport::RegisterQtApp<QGuiApplication>("onboard_snapshots");

using nlohmann::json;

// The last part matches the "2", "4" that SetUp jumps to; change both together.
constexpr const char* kPage = "MobileAPP/Pages/2-4";
constexpr const char* kPopup = "MobileAPP/VerticalOptionsPopup";

class OnboardSnapshotTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        json list = json::array();
        // Items 1, 2 and 4 are true. TheChecklist repeats this condition for its ticks, so the two
        // must stay alike.
        for (int n = 1; n <= 8; ++n)
            list.push_back({{"key", "Dicovery" + std::to_string(n) + "Completed"},
                            {"type", "bool"},
                            {"value", n == 1 || n == 2 || n == 4}});
        // Both answers are in place before the login and the jump, so whichever step asks first
        // already gets them.
        auto& http = h.platform().http();
        http.Route("GET", "app-config/list", TestHttp::Reply{200, Envelope(200, list.dump())});
        http.Route("GET", "quiz", TestHttp::Reply{200, Envelope(200, R"({"Name": "Welcome",
            "Questions": {"0": {"Content": "What do you ride for?", "AnswerVariants": [
              {"Id": 1, "Content": "Fitness"}, {"Id": 2, "Content": "Racing"},
              {"Id": 3, "Content": "Fun with friends"}]}}})")});
        // A failed login ends SetUp with a fatal failure, and the test body is then not run.
        ASSERT_NO_FATAL_FAILURE(LogIn());
        PageManager::instance->JumpToPage("2", "4");
        h.Advance(1.0);
    }
    QImage Snapshot(const std::string& name) {
        h.StepFrames(2);
        QtRenderer renderer(h.app());
        return SavedSnapshot(renderer, NOLVI_ONBOARD_SNAPSHOT_DIR, name);
    }
    // Samples the middle of the node's width, 8 below its top edge: a node at x 40, y 200 and
    // width 1000 gives pixel (540, 208). ASSERT needs a void function, so a missing node is
    // reported and an invalid colour returned.
    QColor At(const QImage& image, const std::string& path) {
        Node* node = h.Find(path);
        EXPECT_NE(node, nullptr) << path;
        if (!node) return {};
        const Rect r = node->WorldRect();
        return image.pixelColor(int(r.x + r.w / 2), int(r.y + 8));
    }
    void ExpectFits(const std::string& path) {
        Node* node = h.Find(path);
        ASSERT_NE(node, nullptr) << path;
        for (const std::string& fault : LookFaultsUnder(*node)) ADD_FAILURE() << fault;
    }
};

// Three of eight done: the rows are cards on the page, the buttons touch targets, the survey
// entry the one accent.
TEST_F(OnboardSnapshotTest, TheChecklist) {
    const QImage image = Snapshot("checklist");
    ExpectFits(kPage);
    for (int n = 1; n <= 8; ++n) {
        const std::string row = std::string(kPage) + "/" + ("DItem" + std::to_string(n));
        EXPECT_EQ(h.IsShown(row + "/LeftImgChecked"), n == 1 || n == 2 || n == 4) << n;
        EXPECT_TRUE(Near(At(image, row), theme::kSurface)) << n;
        const Rect r = h.Find(row)->WorldRect();
        EXPECT_GE(r.h, theme::kTouchMin);
        EXPECT_NEAR(r.x + r.w / 2, 540, 0.5) << n;  // centred on the page
        // A row without a button is accepted here; where there is one, it must stay within the
        // row's sides.
        if (Node* button = h.Find(row + "/Button")) {
            const Rect b = button->WorldRect();
            EXPECT_GE(b.x, r.x) << n;
            EXPECT_LE(b.x + b.w, r.x + r.w) << n;
        }
        // Each row has to end above the survey entry, so a taller row or an added one fails here.
        EXPECT_LE(r.y + r.h, h.Find(std::string(kPage) + "/SurveyBtn")->WorldRect().y);
    }
    for (const char* button : {"/DItem2/Button", "/DItem8/Button", "/SurveyBtn"})
        EXPECT_GE(h.Find(std::string(kPage) + button)->WorldRect().h, theme::kTouchMin);
    const Rect survey = h.Find(std::string(kPage) + "/SurveyBtn")->WorldRect();
    EXPECT_NEAR(survey.x + survey.w / 2, 540, 0.5);
    EXPECT_TRUE(Near(At(image, std::string(kPage) + "/SurveyBtn"), theme::kAccent));
}

// Opens the survey by its button and checks the popup's options as touch targets. The option nodes
// are found by their labels, so the three answers must match the quiz text in SetUp; "Close" is
// not among those answers and comes from the popup's side.
TEST_F(OnboardSnapshotTest, ASurveyQuestion) {
    h.Press(std::string(kPage) + "/SurveyBtn");
    h.Advance(0.5);
    // Stops here if the popup did not open, since the lookups below use their nodes without a null
    // check.
    ASSERT_TRUE(h.IsShown(kPopup));
    Snapshot("survey-question");
    ExpectFits(kPopup);
    for (const char* option : {"Fitness", "Racing", "Fun with friends", "Close"})
        EXPECT_GE(h.Find(std::string(kPopup) + "/Options/" + option)->WorldRect().h,
                  theme::kTouchMin);
}

}  // namespace
}  // namespace nolvi::testing
