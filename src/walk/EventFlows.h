#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace nolvi::walk {

// The events page, as a rider visits it: opened from the side panel, the registered tab, and
// an upcoming race found by its code in the search popup, which opens its detail page; back to
// the events page.
class EventsVisit {
public:
    using Done = std::function<void(const std::string& error)>;
    EventsVisit(Done done, std::function<void(const std::string&)> step, double hold = 1.5);

    void Start();
    void Frame();

    // What the visit saw: "events page: 20 upcoming races, found <code> by its code".
    const std::string& Fact() const { return fact_; }

private:
    enum class Stage {
        Idle,
        WaitHome,
        WaitPanel,
        WaitEvents,
        HoldEvents,
        WaitRegistered,
        HoldRegistered,
        WaitPopup,
        HoldPopup,
        WaitDetail,
        HoldDetail,
        WaitBack,
        Done
    };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
    std::string code_, fact_;
    std::size_t upcoming_ = 0;
};

}  // namespace nolvi::walk
