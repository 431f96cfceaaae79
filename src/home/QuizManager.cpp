/*
 * Runs a survey loaded from the server. DisplayQuiz requests the set, the NolviReadJson functions
 * read it, and ParseQuestionsFromServerData joins each answer to the question that follows it.
 * DisplayQuestionSet shows a question as a popup whose buttons call OnAnswer, which records the
 * choice and either shows the next question or raises OnQuizFinished. The listener added in Awake
 * then posts the answers. The counter survey_ ties popups to their survey, so a late tap on an
 * older one changes nothing.
 */
#include "home/QuizManager.h"

#include <charconv>

#include "app/PageManager.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Record.h"
#include "ride/CatXRiding.h"

namespace nolvi {

namespace {

// How much of a question key a log line quotes.
constexpr std::size_t kQuotedKey = 40;

// Folds the ASCII letters A to Z alone, so "answervariants" equals "AnswerVariants", while other
// bytes have to match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The first member of obj named so, whatever the letter case; nullptr when none.
const Json* Member(const Json& obj, std::string_view name) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (SameName(it.key(), name)) return &it.value();
    return nullptr;
}

// A missing or null member keeps its default; any other value must fit.
template <class T>
bool ReadMember(const Json& obj, std::string_view name, T& out) {
    const Json* m = Member(obj, name);
    if (!m || m->is_null()) return true;
    return TryReadRecord(*m, out);
}

// The members of an object in document order, each read as T; nulls are left out.
template <class T>
bool ReadEntries(const Json& obj, std::string_view name,
                 std::vector<std::pair<std::string, T>>& out) {
    const Json* m = Member(obj, name);
    if (!m || m->is_null()) return true;
    if (!m->is_object()) return false;
    // Collected aside first, so a value that does not fit leaves out as it was.
    std::vector<std::pair<std::string, T>> entries;
    for (auto it = m->begin(); it != m->end(); ++it) {
        if (it.value().is_null()) continue;
        T value{};
        if (!TryReadRecord(it.value(), value)) return false;
        entries.emplace_back(it.key(), std::move(value));
    }
    out = std::move(entries);
    return true;
}

// The whole text has to be the number: "12" gives 12 and "-3" gives -3, while "", "+5", " 7",
// "12a" and values beyond 64 bits give nothing.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

bool NolviReadJson(const Json& j, QuizManager::AnswerVariant& v) {
    return j.is_object() && ReadMember(j, "Id", v.Id) && ReadMember(j, "Content", v.Content);
}

bool NolviReadJson(const Json& j, QuizManager::Question& v) {
    return j.is_object() && ReadMember(j, "Content", v.Content) &&
           ReadMember(j, "AnswerVariants", v.AnswerVariants);
}

bool NolviReadJson(const Json& j, QuizManager::Map& v) {
    return j.is_object() && ReadMember(j, "Start", v.Start) && ReadEntries(j, "Diagram", v.Diagram);
}

// One question that does not fit rejects the whole set here, whereas a key that is no number costs
// just that question later, in ParseQuestionsFromServerData.
bool NolviReadJson(const Json& j, QuizManager::Data& v) {
    return j.is_object() && ReadMember(j, "Name", v.Name) && ReadMember(j, "Version", v.Version) &&
           ReadMember(j, "Map", v.Map) && ReadEntries(j, "Questions", v.Questions);
}

std::optional<QuizManager::Data> QuizManager::ReadQuestionSet(std::string_view text) {
    Data data;
    if (!TryParseRecord(text, data)) return std::nullopt;
    return data;
}

std::vector<QuizManager::QuestionClass> QuizManager::ParseQuestionsFromServerData(
    const Data& data) {
    std::vector<QuestionClass> questions;
    for (const auto& [key, question] : data.Questions) {
        const auto index = WholeNumber(key);
        if (!index) {
            Log::Warning("QuizManager: the question key \"" + key.substr(0, kQuotedKey) +
                         "\" is no whole number; the question is skipped");
            continue;
        }
        QuestionClass parsed{.Index = *index, .QuestionText = question.Content, .Answers = {}};
        for (const AnswerVariant& variant : question.AnswerVariants) {
            AnswerClass answer{.Id = variant.Id, .NextQuestionIndex = -1, .Text = variant.Content};
            if (data.Map) {
                const std::string id = std::to_string(variant.Id);
                // Keys are compared as text, so id 12 matches "12" but not "012", and the first
                // match wins. The lookup uses the answer id alone: answers of different questions
                // that share an id lead to the same next question. An answer without an entry
                // keeps -1.
                for (const auto& [answerId, next] : data.Map->Diagram)
                    if (answerId == id) {
                        answer.NextQuestionIndex = next;
                        break;
                    }
            }
            parsed.Answers.push_back(std::move(answer));
        }
        questions.push_back(std::move(parsed));
    }
    return questions;
}

void QuizManager::Awake() {
    if (!ClaimInstance("QuizManager: a second copy was made; it goes")) return;
    // The path and the answers are read when the survey ends, not when this is subscribed.
    OnQuizFinished.Add([self = Ref<QuizManager>(this)] {
        if (QuizManager* me = self.Get())
            me->SendResultsToServer(me->_currentQuizServerPath, me->_surveyResult);
    });
}

void QuizManager::OnDestroy() {
    if (!ReleaseInstance()) return;
    if (pendingLoad_) pendingLoad_->Cancel();
}

void QuizManager::DisplayQuiz(QuizType kind) {
    // Cleared first, so a kind without a path ends the call at the empty check below instead of
    // loading the last survey again.
    _currentQuizServerPath.clear();
    if (kind == QuizType::Default) _currentQuizServerPath = quizPath;
    if (_currentQuizServerPath.empty()) return;
    APIManager* api = APIManager::instance;
    if (!api) return;
    // A load still under way belongs to the survey this one replaces: it ends unanswered.
    if (pendingLoad_) pendingLoad_->Cancel();
    // Raised before the reply arrives: from here on, taps on the older survey's popup are dropped,
    // even if this load fails.
    ++survey_;
    const Ref<QuizManager> self(this);
    pendingLoad_ = api->Call<std::shared_ptr<Data>, Json>(
        _currentQuizServerPath, std::nullopt,
        [self](std::shared_ptr<Data> data) {
            QuizManager* me = self.Get();
            if (!me) return;
            if (!data) {
                Log::Warning("QuizManager: the survey reply holds no question set");
                return;
            }
            // Questions, version and name are replaced together and the old answers dropped, so
            // what is posted later belongs to one set. A set without questions shows nothing and
            // does not raise OnQuizFinished.
            me->_questionSet = ParseQuestionsFromServerData(*data);
            me->_currentQuestionSetVersion = data->Version;
            me->_currentQuestionSetName = data->Name;
            me->_surveyResult.clear();
            if (!me->_questionSet.empty()) me->DisplayQuestionSet(&me->_questionSet.front());
        },
        // The error text quotes the reply, its error messages included.
        [](const std::string& text, const Json&) {
            Log::Warning("QuizManager: the survey could not be loaded: " + text);
        });
}

void QuizManager::DisplayQuestionSet(const QuestionClass* question) {
    if (!question) return;
    // Asked again for each question. If it turns false halfway through, the next question is not
    // shown and, as OnQuizFinished is not raised, the answers given so far are not posted.
    if (CanDisplaySurvey && !CanDisplaySurvey()) return;
    PageManager* pm = PageManager::instance;
    if (!pm) return;
    std::vector<PageManager::CustomPopupButton> buttons;
    const Ref<QuizManager> self(this);
    // The button keeps copies of the answer, the question's index and the survey number, because
    // _questionSet can be replaced while the popup is still open.
    for (const AnswerClass& answer : question->Answers)
        buttons.emplace_back(
            answer.Text,
            std::function<void()>([self, survey = survey_, index = question->Index, answer] {
                if (QuizManager* me = self.Get()) me->OnAnswer(survey, index, answer);
            }),
            true);
    pm->ShowVerticalOptionsPopup(question->QuestionText, buttons, true);
}

bool QuizManager::Answered(std::int64_t question) const {
    for (const auto& [index, id] : _surveyResult)
        if (index == question) return true;
    return false;
}

// Say answer 7 of question 1 leads to question 2: (1, 7) is recorded and question 2 is shown. If
// its answer 9 has no follower, (2, 9) is recorded and the survey ends. If 9 led back to 1,
// Answered would find question 1 and end it as well, so a loop in the diagram cannot run forever.
void QuizManager::OnAnswer(std::uint64_t survey, std::int64_t question, const AnswerClass& answer) {
    if (survey != survey_) return;
    // Recorded before the search for the next question, so an answer that points to its own
    // question also ends the survey.
    _surveyResult.emplace_back(question, answer.Id);
    if (answer.NextQuestionIndex != -1)
        for (const QuestionClass& next : _questionSet) {
            if (next.Index != answer.NextQuestionIndex) continue;
            // Back to a question already answered: the survey is over.
            if (Answered(next.Index)) break;
            DisplayQuestionSet(&next);
            return;
        }
    // Reached too when the next index matches no question in the set, for instance one skipped for
    // its key.
    OnQuizFinished.Invoke();
}

// Question indexes become text keys and answer ids stay numbers: (1, 7) and (2, 9) give
// {"1":7,"2":9}.
std::string QuizManager::AnswerJson(const SurveyResult& answers) {
    Json object = Json::object();
    for (const auto& [question, id] : answers) object[std::to_string(question)] = id;
    return object.dump();
}

// Posts to the path the set was loaded from when called by the listener in Awake. The version and
// name come from the members, so the answers passed in have to belong to the set now held. With
// null callbacks, neither the reply nor a failure is handled here.
void QuizManager::SendResultsToServer(const std::string& path, const SurveyResult& answers) {
    if (answers.empty() || path.empty()) return;
    APIManager* api = APIManager::instance;
    if (!api) return;
    const std::string answer = AnswerJson(answers);
    Log::Info("QuizManager: answer " + answer);
    api->Call<Json, Json>(path,
                          FormFields{{"answer", answer},
                                     {"version", _currentQuestionSetVersion},
                                     {"name", _currentQuestionSetName}},
                          nullptr, nullptr);
}

void BuildQuizScene(Node& mobileApp) {
    auto& quiz = mobileApp.AddChild("QuizManager")->AddComponent<QuizManager>();
    quiz.quizPath = "quiz";
    // No survey over a ride.
    quiz.CanDisplaySurvey = [] {
        PageManager* pm = PageManager::instance;
        CatXRiding* riding = pm ? pm->CatXRiding.Get() : nullptr;
        return !(riding && riding->ridingModeEnabled);
    };
}

}  // namespace nolvi
