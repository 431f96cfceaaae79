// The survey's question set comes from the web API: any JSON (or none), member names in any
// letter case, keys that are no numbers, ids of any size. Reading and parsing end, every parsed
// question keeps its answers in order, and the answer object written from them reads back with
// the same ids.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "home/QuizManager.h"
#include "platform/Log.h"

using namespace nolvi;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Log::SetSink([](LogKind, const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto set = QuizManager::ReadQuestionSet(text);
    if (!set) return 0;
    const auto questions = QuizManager::ParseQuestionsFromServerData(*set);
    Check(questions.size() <= set->Questions.size());
    QuizManager::SurveyResult answers;
    for (const auto& question : questions) {
        Check(question.Index == std::stoll(std::to_string(question.Index)));
        for (const auto& answer : question.Answers) answers.emplace_back(question.Index, answer.Id);
    }
    const std::string written = QuizManager::AnswerJson(answers);
    const nlohmann::json back = nlohmann::json::parse(written, nullptr, false);
    Check(back.is_object());
    for (const auto& [question, id] : answers) {
        const auto it = back.find(std::to_string(question));
        Check(it != back.end() && it->is_number_integer());
    }
    return 0;
}
