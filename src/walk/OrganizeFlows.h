#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace nolvi::walk {

// The organise pages as the snapshots name them: "organise selector", "organise form",
// "organise bots", "organise workout", "organise advanced", "organise picker"; "" elsewhere.
std::string OrganiseView();

// Organising a race as a rider does: ORGANISE RACE on the events page, a sort of the road
// selector, a looped road, the name, the bots, a start a few days ahead from the date picker,
// the elimination preset, CREATE, and the new event on the dashboard's registered tab. Then
// ORGANISE RIDE's workout section and its picker page, and back. Each page stays `hold`
// seconds. Reports once, with the error text on failure; `Facts` then says what it did.
class OrganiseTour {
public:
    using Done = std::function<void(const std::string& error)>;
    OrganiseTour(Done done, std::function<void(const std::string&)> step, double hold = 1.0);

    void Start();
    void Frame();
    // "organised DEMO CRIT on HARBOUR LOOP"
    const std::string& Facts() const { return facts_; }

private:
    enum class Stage {
        Idle,
        WaitEvents,
        WaitSelector,
        HoldSelector,
        WaitForm,
        HoldForm,
        HoldBots,
        HoldAdvanced,
        WaitCreated,
        HoldCreated,
        WaitRideSelector,
        WaitRideForm,
        WaitPicker,
        HoldPicker,
        Done
    };
    void Finish(const std::string& error);
    void Next(Stage stage);
    bool Held() const;

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
    std::string name_, road_, facts_;
};

}  // namespace nolvi::walk
