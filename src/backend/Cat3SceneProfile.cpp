#include "backend/Cat3Manager.h"
#include "backend/Cat3Scenes.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Theme.h"

namespace nolvi {
namespace {

constexpr Vec2 kTop{0.5f, 0};
constexpr float kFormWidth = 1000;

}  // namespace

void BuildProfilePages(Node& profile, Node& /*details*/, Cat3Manager& account) {
    NodePtr id = ui::Anchored(profile, "RiderId", kTop, {0, 400}, {kFormWidth, 60});
    account.rider_id = &ui::Label(*id, "", theme::kSecondaryText);
    NodePtr logout =
        ui::MakeButton(profile, "LogOutButton", kTop, {0, 1700}, {kFormWidth, theme::kTouchMin},
                       "Log out", theme::kSecondaryButton);
    Ref<Cat3Manager> self(&account);
    logout->GetComponent<Button>()->onClick.Add([self] {
        if (Cat3Manager* a = self.Get()) a->LogOutButtonClick();
    });
}

}  // namespace nolvi
