// The rider survey: a question set with member names in any letter case, shown question by
// question as an options popup, its answers posted back when an answer leads nowhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PageManager.h"
#include "app/VerticalOptionsPopup.h"
#include "home/QuizManager.h"
#include "link/GatewayFixture.h"
#include "ride/CatXRiding.h"

namespace nolvi::testing {
namespace {

using nlohmann::json;

constexpr const char* kPopup = "MobileAPP/VerticalOptionsPopup";

// Member names in any letter case, beside others of the same length; "Start" names the third
// question; the survey still opens with the first in the document.
// Answer 52 leads to a question the set lacks, 999 is offered by no question, 51 leads back.
constexpr const char* kBranchingSet = R"({
  "NOTE": "a member of the name's length", "NAME": "Welcome survey", "version": "3",
  "MAP": {"start": 5, "DIAGRAM": {"11": 5, "12": 9, "4294967297": 9, "51": 2, "52": 8,
                                  "999": 5}},
  "questions": {
    "2": {"CONTENT": "How often do you ride?", "answervariants": [
      {"ID": 11, "content": "Every week"}, {"id": 12, "Content": "Now and then"},
      {"Id": 4294967297, "CONTENT": "Never yet"}]},
    "intro": {"Content": "Not a number", "AnswerVariants": [{"Id": 70, "Content": "Skip"}]},
    "99999999999999999999": {"Content": "Too large", "AnswerVariants": [{"Id": 71}]},
    "": {"Content": "No key", "AnswerVariants": [{"Id": 72}]},
    "5": {"Content": "Which trainer?", "AnswerVariants": [
      {"Id": 51, "Content": "Smart trainer"}, {"Id": 52, "Content": "Rollers"}]},
    "9": {"Content": "Join a group ride?", "AnswerVariants": [{"Id": 91, "Content": "Yes"}]}
  }
})";

class SurveyTest : public GatewayFixture {
protected:
    void SetUp() override {
        GatewayFixture::SetUp();
        Serve(kBranchingSet);
        http().Route("POST", "quiz", TestHttp::Reply{200, Envelope(200, "null")});
        ASSERT_NO_FATAL_FAILURE(LogIn());
    }

    TestHttp& http() { return h.platform().http(); }
    QuizManager& quiz() { return *QuizManager::instance; }
    void Serve(const std::string& set, const std::string& path = "quiz") {
        http().Route("GET", path, TestHttp::Reply{200, Envelope(200, set)});
    }
    // Opens the survey from the checklist page, as the rider does.
    void Start() {
        PageManager::instance->JumpToPage("2", "4");
        h.Advance(1.0);
        h.Press("MobileAPP/Pages/2-4/SurveyBtn");
        h.Advance(0.5);
    }
    std::string Title() {
        return h.IsShown(kPopup) ? h.TextOf(std::string(kPopup) + "/Title") : "";
    }
    void Answer(const std::string& label) {
        h.Press(std::string(kPopup) + "/Options/" + label);
        h.StepFrames(1);
    }
    std::vector<RecordedRequest> Posts(const std::string& path = "quiz") {
        std::vector<RecordedRequest> out;
        for (const auto& r : http().RequestsTo(path))
            if (r.Method() == "POST") out.push_back(r);
        return out;
    }
};

struct Branch {
    std::vector<std::string> answers;
    std::vector<std::string> titles;  // the question each answer was given to
    std::string sent;
};

TEST_F(SurveyTest, AnswersFollowTheirBranchAndThePathEndsWithThePost) {
    const std::vector<Branch> branches = {
        // Back to the answered first question: the survey ends there.
        {{"Every week", "Smart trainer"},
         {"How often do you ride?", "Which trainer?"},
         R"({"2":11,"5":51})"},
        // To a question the set lacks: it ends as if the answer led nowhere.
        {{"Every week", "Rollers"},
         {"How often do you ride?", "Which trainer?"},
         R"({"2":11,"5":52})"},
        {{"Now and then", "Yes"},
         {"How often do you ride?", "Join a group ride?"},
         R"({"2":12,"9":91})"},
        // A 64-bit id travels exactly.
        {{"Never yet", "Yes"},
         {"How often do you ride?", "Join a group ride?"},
         R"({"2":4294967297,"9":91})"},
    };
    std::size_t posted = 0;
    for (const Branch& b : branches) {
        SCOPED_TRACE(b.sent);
        Start();
        for (std::size_t i = 0; i < b.answers.size(); ++i) {
            EXPECT_EQ(Title(), b.titles[i]);
            EXPECT_EQ(Posts().size(), posted);
            Answer(b.answers[i]);
        }
        h.Advance(0.5);
        EXPECT_FALSE(h.IsShown(kPopup));
        const auto posts = Posts();
        ASSERT_EQ(posts.size(), ++posted);
        EXPECT_EQ(posts.back().Form("answer"), b.sent);
        EXPECT_EQ(posts.back().Form("version"), "3");
        EXPECT_EQ(posts.back().Form("name"), "Welcome survey");
        EXPECT_TRUE(h.Logged("QuizManager: answer " + b.sent));
    }
}

TEST_F(SurveyTest, TheSetIsParsedInDocumentOrderWithAKeyThatIsNoNumberSkipped) {
    Start();
    const auto& set = quiz().questionSet();
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0].Index, 2);
    EXPECT_EQ(set[1].Index, 5);
    EXPECT_EQ(set[2].Index, 9);
    ASSERT_EQ(set[0].Answers.size(), 3u);
    EXPECT_EQ(set[0].Answers[2].Id, 4294967297LL);
    EXPECT_EQ(set[0].Answers[2].NextQuestionIndex, 9);
    EXPECT_EQ(set[0].Answers[2].Text, "Never yet");
    EXPECT_EQ(set[2].Answers[0].NextQuestionIndex, -1);
    EXPECT_EQ(set[1].QuestionText, "Which trainer?");
    EXPECT_TRUE(h.Logged("QuizManager: the question key \"intro\" is no whole number"));
    EXPECT_TRUE(h.Logged("the question key \"99999999999999999999\" is no whole number"));
    EXPECT_TRUE(h.Logged("the question key \"\" is no whole number"));
    // One button per answer and the close button.
    EXPECT_TRUE(h.IsShown(std::string(kPopup) + "/Options/Now and then"));
    EXPECT_TRUE(h.IsShown(std::string(kPopup) + "/Options/Close"));
}

// A question is painted the frame it shows: its buttons already stand one under another.
TEST_F(SurveyTest, AQuestionsOptionsAreLaidOutAtOnce) {
    Start();
    quiz().DisplayQuestionSet(&quiz().questionSet()[1]);
    // The first question's popup goes at the end of the frame: the new one is the shell's.
    auto* popup = PageManager::instance->verticalOptionsPopup.Get();
    ASSERT_NE(popup, nullptr);
    const auto rect = [&](const std::string& option) {
        Node* n = popup->GetNode().Find("Options/" + option);
        EXPECT_NE(n, nullptr) << option;
        return n ? n->WorldRect() : Rect{};
    };
    const Rect smart = rect("Smart trainer");
    const Rect rollers = rect("Rollers");
    const Rect close = rect("Close");
    EXPECT_GE(rollers.y, smart.y + smart.h);
    EXPECT_GE(close.y, rollers.y + rollers.h);
}

TEST_F(SurveyTest, ClosingOnTheSecondQuestionSendsNothing) {
    Start();
    Answer("Every week");
    EXPECT_EQ(Title(), "Which trainer?");
    Answer("Close");
    h.Advance(1.0);
    EXPECT_FALSE(h.IsShown(kPopup));
    EXPECT_TRUE(Posts().empty());
}

TEST_F(SurveyTest, AnAnswerWithoutBranchEndsAOneQuestionSet) {
    Serve(R"({"questions": {"7": {"content": "Ready?", "answerVariants": [
                {"id": 3, "content": "Sure"}, {"id": 4, "content": "Later"}]}}})");
    Start();
    EXPECT_EQ(Title(), "Ready?");
    Answer("Later");
    h.Advance(0.5);
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts()[0].Form("answer"), R"({"7":4})");
    EXPECT_EQ(Posts()[0].Form("version"), "");
}

TEST_F(SurveyTest, AFailedOrUnfitLoadShowsNothing) {
    const std::vector<TestHttp::Reply> replies = {
        TestHttp::Reply{200, Envelope(500, "null")},
        TestHttp::Reply{200, Envelope(200, R"({"Questions": {"1": {"AnswerVariants": [
                                                  {"Id": "one"}]}}})")},
        TestHttp::Reply{200, Envelope(200, R"({"Questions": []})")},
        TestHttp::Reply{200, Envelope(200, R"({"Questions": {}})")},
    };
    for (const auto& reply : replies) {
        http().Route("GET", "quiz", reply);
        h.ClearLogs();
        Start();
        EXPECT_FALSE(h.IsShown(kPopup));
    }
    EXPECT_TRUE(Posts().empty());
    h.ClearLogs();
    // The server's error messages are logged with the failure.
    http().Route("GET", "quiz",
                 TestHttp::Reply{200, Envelope(503, "null", R"({"quiz": ["closed for now"]})")});
    Start();
    EXPECT_TRUE(h.Logged("QuizManager: the survey could not be loaded"));
    EXPECT_TRUE(h.Logged("closed for now"));
}

TEST_F(SurveyTest, NoQuestionShowsWhileRidingOrWhenTheConditionSaysNo) {
    PageManager::instance->CatXRiding->ridingModeEnabled = true;
    quiz().DisplayQuiz(QuizManager::QuizType::Default);
    h.Advance(0.5);
    EXPECT_EQ(http().CountTo("quiz"), 1);
    EXPECT_FALSE(h.IsShown(kPopup));
    PageManager::instance->CatXRiding->ridingModeEnabled = false;
    quiz().DisplayQuiz(QuizManager::QuizType::Default);
    h.Advance(0.5);
    EXPECT_EQ(Title(), "How often do you ride?");
    // Turning false mid-way ends the survey silently.
    bool allowed = false;
    quiz().CanDisplaySurvey = [&allowed] { return allowed; };
    Answer("Every week");
    h.Advance(0.5);
    EXPECT_FALSE(h.IsShown(kPopup));
    EXPECT_TRUE(Posts().empty());
}

TEST_F(SurveyTest, TheFinishSendsThePathAndAnswersOfTheSurveyThatEnded) {
    Start();
    Answer("Now and then");
    Answer("Yes");
    h.Advance(0.5);
    ASSERT_EQ(Posts().size(), 1u);
    // Another kind of set at another path: a new answer map, posted there.
    Serve(R"({"Name": "Short", "Version": "9", "Questions": {"1": {"Content": "Ok?",
              "AnswerVariants": [{"Id": 9007199254740993, "Content": "Ok"}]}}})",
          "survey/short");
    quiz().quizPath = "survey/short";
    quiz().DisplayQuiz(0);
    h.Advance(0.5);
    Answer("Ok");
    h.Advance(0.5);
    EXPECT_EQ(Posts().size(), 1u);
    const auto other = Posts("survey/short");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].Form("answer"), R"({"1":9007199254740993})");
    EXPECT_EQ(other[0].Form("name"), "Short");
    EXPECT_EQ(other[0].Form("version"), "9");
}

// A survey opened again while its set still loads: only the newer load is shown.
TEST_F(SurveyTest, ALoadReplacedByANewerOneIsDropped) {
    int asked = 0;
    http().Route("GET", "quiz", [&asked](const HttpRequest&) {
        const bool first = asked++ == 0;
        const std::string set = std::string(R"({"Questions": {"1": {"Content": ")") +
                                (first ? "Older" : "Newer") +
                                R"(", "AnswerVariants": [{"Id": 1, "Content": "Ok"}]}}})";
        return TestHttp::Reply{200, Envelope(200, set)}.After(first ? 2.0 : 0.5);
    });
    quiz().DisplayQuiz(0);
    h.Advance(0.2);
    quiz().DisplayQuiz(0);
    h.Advance(1.0);
    EXPECT_EQ(Title(), "Newer");
    h.Advance(2.0);
    EXPECT_EQ(Title(), "Newer");
    EXPECT_EQ(asked, 2);
}

// Opened again while a question shows: an answer to that question belongs to the old survey.
TEST_F(SurveyTest, AnAnswerToTheSurveyBeingReplacedIsDropped) {
    Start();
    http().Route("GET", "quiz", TestHttp::Reply{200, Envelope(200, kBranchingSet)}.After(2.0));
    quiz().DisplayQuiz(0);
    h.Advance(0.2);
    Answer("Now and then");
    h.Advance(0.5);
    EXPECT_FALSE(h.IsShown(kPopup));
    EXPECT_TRUE(quiz().surveyResult().empty());
    h.Advance(2.0);
    EXPECT_EQ(Title(), "How often do you ride?");
    EXPECT_TRUE(Posts().empty());
}

TEST_F(SurveyTest, AnEmptyPathOrAnUnknownKindLoadsNothing) {
    auto asked = [&] {
        int n = 0;
        for (const auto& r : http().Requests())
            if (r.Method() == "GET" && (r.Path().empty() || r.Path() == "quiz")) ++n;
        return n;
    };
    quiz().DisplayQuiz(0);
    h.Advance(0.5);
    EXPECT_EQ(asked(), 1);
    quiz().DisplayQuiz(7);  // no such kind: not the path of the last one either
    quiz().quizPath = "";
    quiz().DisplayQuiz(0);
    h.Advance(0.5);
    EXPECT_EQ(asked(), 1);
    // No question: nothing shown, nothing sent.
    Answer("Close");
    quiz().DisplayQuestionSet(nullptr);
    h.Advance(0.5);
    EXPECT_FALSE(h.IsShown(kPopup));
    EXPECT_TRUE(Posts().empty());
}

}  // namespace
}  // namespace nolvi::testing
