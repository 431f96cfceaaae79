#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace nolvi::walk {

// The rider's profile, as a rider visits it after a ride: opened from the side panel's header,
// a weight picked (answered by the script, as a person would), the details form opened and
// saved, and the profile again.
class ProfileVisit {
public:
    using Done = std::function<void(const std::string& error)>;
    ProfileVisit(Done done, std::function<void(const std::string&)> step, double hold = 1.5);

    void Start();
    void Frame();

    // The weight the script picks, in kilograms.
    static constexpr int kPickedKilos = 74;

private:
    enum class Stage {
        Idle,
        WaitHome,
        WaitPanel,
        WaitProfile,
        HoldProfile,
        WaitWeight,
        WaitDetails,
        HoldDetails,
        WaitSaved,
        HoldSaved,
        Done
    };
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_, totalsBy_;
};

}  // namespace nolvi::walk
