#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolvi::walk {

// The onboarding checklist and the rider survey as a rider goes through them: the checklist page
// "Getting started" with the server's state, ANSWER THE RIDER SURVEY, one answer per question
// along a branch until the survey is posted, then the tour row's TOUR ticks its task. Each shown
// screen stays `hold` seconds. Reports once; `Facts` then says what it saw.
class OnboardTour {
public:
    using Done = std::function<void(const std::string& error)>;
    OnboardTour(Done done, std::function<void(const std::string&)> step, double hold = 1.5);
    ~OnboardTour();
    OnboardTour(const OnboardTour&) = delete;
    OnboardTour& operator=(const OnboardTour&) = delete;

    void Start();
    void Frame();
    // "checklist 3/8 done, survey answered 3, tour ticked"
    const std::string& Facts() const { return facts_; }

    // The answers chosen, by question, along one branch of the simulator's set.
    struct Choice {
        const char* question;
        const char* answer;
    };
    static const std::vector<Choice>& Branch();

private:
    enum class Stage {
        Idle,
        WaitChecklist,
        HoldChecklist,
        WaitQuestion,
        HoldQuestion,
        WaitPosted,
        WaitTicked,
        HoldTicked,
        Done
    };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
    std::size_t answered_ = 0;
    int doneAtStart_ = 0;
    std::string facts_;
};

}  // namespace nolvi::walk
