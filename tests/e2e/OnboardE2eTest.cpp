// The checklist and the rider survey against the simulator over real HTTP: the tour ticked and
// kept as the rider's preference, a survey answered along a branch and posted.
#include <gtest/gtest.h>

#include <QJsonObject>

#include <string>

#include "app/PageManager.h"
#include "backend/LoginManager.h"
#include "e2e/E2eHarness.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// Drives page 2-4 by taps on its nodes and reads the outcome from the simulator as well as from
// the scene. SetUp logs in and waits until the page is at rest, so the test can tap at once. The
// tour item comes first and is checked as a stored preference; the survey is then answered
// question by question through its popup, until one more quiz answer has reached the simulator.
constexpr const char* kPage = "MobileAPP/Pages/2-4";
constexpr const char* kPopup = "MobileAPP/VerticalOptionsPopup";

class OnboardE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        PageManager::instance->JumpToPage("2", "4");
        ASSERT_TRUE(h.RunUntil([] { return AtRest("2-4"); }));
    }
    Node* Find(const std::string& path) { return h.GetApp().Root().Find(path); }
    bool Shown(const std::string& path) {
        Node* n = Find(path);
        return n && n->ActiveInHierarchy();
    }
    // Empty while the popup is hidden, so waiting for a question's title also waits for the popup
    // itself.
    std::string Title() {
        Node* title = Find(std::string(kPopup) + "/Title");
        Text* text = title ? title->GetComponent<Text>() : nullptr;
        return text && title->ActiveInHierarchy() ? text->text : "";
    }
    // Answers the question shown with that title.
    void Answer(const std::string& question, const std::string& answer) {
        ASSERT_TRUE(h.RunUntil([&] { return Title() == question; }))
            << question << " / shown: " << Title();
        h.RunFor(0.2);  // the options laid out
        ASSERT_TRUE(Tap(Find(std::string(kPopup) + "/Options/" + answer))) << answer;
        h.RunFor(0.1);
    }

    E2eHarness h;
};

TEST_F(OnboardE2eTest, TheTourIsTickedAndASurveyIsPosted) {
    ASSERT_TRUE(Tap(Find(std::string(kPage) + "/DItem2/Button")));
    ASSERT_TRUE(h.RunUntil([&] { return Shown(std::string(kPage) + "/DItem2/LeftImgChecked"); }));
    const auto stored = h.Sim().web().storedPref(sim::WebApi::kDemoEmail, "Dicovery2Completed");
    ASSERT_TRUE(stored);
    // Read through a variant, so a JSON true and the string "true" both pass.
    EXPECT_EQ(stored->value("value").toVariant().toString(), "true");
    LoginManager::instance->ShowTutorialScreen(-1);

    // Counted before the survey opens, so only an answer posted after this point ends the wait
    // below.
    const auto before = h.Sim().web().quizAnswers().size();
    ASSERT_TRUE(Tap(Find(std::string(kPage) + "/SurveyBtn")));
    Answer("How often do you ride indoors?", "Every week");
    Answer("What do you ride for?", "Fun with friends");
    Answer("Would you join a group ride?", "Yes");
    ASSERT_TRUE(h.RunUntil([&] { return h.Sim().web().quizAnswers().size() > before; }));
    const auto posted = h.Sim().web().quizAnswers().last();
    EXPECT_EQ(posted.email.toStdString(), std::string(sim::WebApi::kDemoEmail));
    // Compared as text, so the order of the keys counts too. 4294967297 is 2^32 + 1: an id cut to
    // 32 bits would arrive as 1.
    EXPECT_EQ(posted.answer.toStdString(), R"({"2":11,"0":4294967297,"9":91})");
    EXPECT_EQ(posted.version.toStdString(), "3");
    EXPECT_EQ(posted.name.toStdString(), "Welcome survey");
    EXPECT_FALSE(Shown(kPopup));
}

}  // namespace
}  // namespace nolvi::e2e
