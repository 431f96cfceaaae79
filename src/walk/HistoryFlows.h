#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace nolvi::walk {

// The ride history as a rider looks through it: opens it from page 1, pages forward once, sends
// the first ride of that page to the e-mail, opens that ride's summary and closes it back to the
// history. Each shown page stays `hold` seconds. Reports once, with the error text on failure;
// `Facts` then says what it saw.
class RideHistoryTour {
public:
    using Done = std::function<void(const std::string& error)>;
    RideHistoryTour(Done done, std::function<void(const std::string&)> step, double hold = 1.5);

    void Start();
    void Frame();
    // "ride history 2/7, a ride sent by e-mail, its summary of Harbour Loop"
    const std::string& Facts() const { return facts_; }

private:
    enum class Stage {
        Idle,
        WaitFirst,
        HoldFirst,
        WaitSecond,
        WaitSent,
        WaitSummary,
        HoldSummary,
        WaitBack,
        Done
    };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
    std::string firstRide_, road_, label_, facts_;
};

}  // namespace nolvi::walk
