#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace nolvi::walk {

// The equipment pages as a rider visits them: Equipment from the side panel (the equipped gear),
// the helmets (1/3, newest first), the newest helmet's detail, USE THIS HELMET (the gear reloads
// showing it), the avatar page, an avatar the rider does not wear selected and equipped, back on
// the gear. Each shown screen stays `hold` seconds. Reports once; `Facts` then says what it did.
class EquipmentTour {
public:
    using Done = std::function<void(const std::string& error)>;
    EquipmentTour(Done done, std::function<void(const std::string&)> step, double hold = 1.0);

    void Start();
    void Frame();
    // "equipped HELMET 25, avatar Rouleur"
    const std::string& Facts() const { return facts_; }

private:
    enum class Stage {
        Idle,
        WaitHome,
        WaitPanel,
        WaitGear,
        HoldGear,
        WaitItems,
        HoldItems,
        WaitDetail,
        HoldDetail,
        WaitEquipped,
        HoldEquipped,
        WaitAvatars,
        HoldAvatars,
        HoldSelected,
        WaitAvatarWorn,
        HoldWorn,
        Done
    };
    void Next(Stage stage);
    void Finish(const std::string& error);

    Done done_;
    std::function<void(const std::string&)> step_;
    double hold_;
    Stage stage_ = Stage::Idle;
    std::chrono::steady_clock::time_point deadline_, holdUntil_;
    std::string helmet_;
    int avatarId_ = 0;
    std::string avatarName_;
    std::string facts_;
};

}  // namespace nolvi::walk
