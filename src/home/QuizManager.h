#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/APIManager.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/RecordDecl.h"
#include "platform/SingleInstance.h"

namespace nolvi {

class Node;

// The server-driven survey: a question set from the web API shown one question at a time as an
// options popup, the chosen answer deciding the next question, and the answers posted back when
// an answer leads nowhere. Lives as long as the app.
class QuizManager : public Component, public SingleInstance<QuizManager> {
public:
    // The survey kinds. Each has a server path set on the scene object.
    enum class QuizType : int { Default = 0 };

    // The question set as the server sends it. Member names match whatever their letter case.
    struct AnswerVariant {
        std::int64_t Id = 0;
        std::string Content;
        friend bool NolviReadJson(const Json& j, AnswerVariant& v);
    };
    struct Question {
        std::string Content;
        std::vector<AnswerVariant> AnswerVariants;
        friend bool NolviReadJson(const Json& j, Question& v);
    };
    struct Map {
        std::int64_t Start = 0;  // not read: the survey opens with the first question
        // Answer id as decimal text -> the index of the question that follows, in document order.
        std::vector<std::pair<std::string, std::int64_t>> Diagram;
        friend bool NolviReadJson(const Json& j, Map& v);
    };
    struct Data {
        std::string Name;
        std::string Version;
        std::shared_ptr<QuizManager::Map> Map;
        // Question index as text -> question, in document order.
        std::vector<std::pair<std::string, Question>> Questions;
        friend bool NolviReadJson(const Json& j, Data& v);
    };

    // The parsed form, held while a survey runs. Ids stay 64-bit as the server writes them.
    struct AnswerClass {
        std::int64_t Id = 0;
        std::int64_t NextQuestionIndex = -1;  // -1: the answer ends the survey
        std::string Text;
    };
    struct QuestionClass {
        std::int64_t Index = 0;
        std::string QuestionText;
        std::vector<AnswerClass> Answers;
    };
    // Question index -> answer id, in answer order.
    using SurveyResult = std::vector<std::pair<std::int64_t, std::int64_t>>;

    // The path of the default survey.
    std::string quizPath = "quiz";
    // When set and false, no question is shown (the survey ends silently).
    std::function<bool()> CanDisplaySurvey;
    // Raised when an answer ends the survey.
    Event<> OnQuizFinished;

    // Loads the survey of that kind and shows its first question.
    void DisplayQuiz(QuizType kind);
    void DisplayQuiz(int kind) { DisplayQuiz(static_cast<QuizType>(kind)); }
    // The questions in document order; a question key that is no decimal number is skipped.
    static std::vector<QuestionClass> ParseQuestionsFromServerData(const Data& data);
    // A set's text as the parser reads it: nothing when it does not fit.
    static std::optional<Data> ReadQuestionSet(std::string_view text);
    // Shows one question; nothing without one.
    void DisplayQuestionSet(const QuestionClass* question);
    // Posts the answers (nothing without any) with the set's version and name.
    void SendResultsToServer(const std::string& path, const SurveyResult& answers);
    // The "answer" form field: the answers as a JSON object in answer order.
    static std::string AnswerJson(const SurveyResult& answers);

    const std::vector<QuestionClass>& questionSet() const { return _questionSet; }
    const SurveyResult& surveyResult() const { return _surveyResult; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnAnswer(std::uint64_t survey, std::int64_t question, const AnswerClass& answer);
    bool Answered(std::int64_t question) const;

    std::vector<QuestionClass> _questionSet;
    SurveyResult _surveyResult;
    std::string _currentQuestionSetVersion;
    std::string _currentQuestionSetName;
    std::string _currentQuizServerPath;
    // Each DisplayQuiz starts a new survey: answers from an older one's popup are dropped.
    std::uint64_t survey_ = 0;
    APIManager::CancelSourcePtr pendingLoad_;
};

// The survey's scene object under the app's top node: the default path, and no question while
// the rider is riding.
void BuildQuizScene(Node& mobileApp);

}  // namespace nolvi
