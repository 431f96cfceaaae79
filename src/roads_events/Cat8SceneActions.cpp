// The action row of an Orvane road's detail page: schedule a race or a group ride, quick ride.
#include "app/Spinner.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Theme.h"
#include "roads_events/Cat8Manager.h"

namespace nolvi {
namespace {

constexpr Vec2 kBandSize{1000, 300};
constexpr float kBandBottom = 40;  // above the page's foot
constexpr float kButtonHeight = 140;
constexpr float kWheel = 80;
// The schedule buttons share the row, so their labels take the caption size.
constexpr theme::ButtonStyle kScheduleButton{
    theme::kSurfaceRaised, {theme::kCaptionSize, theme::kText, true}, theme::kTouchMin};

Button& Clicked(const NodePtr& node, std::function<void()> fn) {
    auto* button = node->GetComponent<Button>();
    button->onClick.Add(std::move(fn));
    return *button;
}

}  // namespace

// Pages/8-2/OrvaneActions: ScheduleRacesBtn and ScheduleGrouRidesBtn side by side, QuickRideBtn
// under them with its wheel "Wait" (quickRidewait) turning while the quick ride is prepared.
void BuildOrvaneActions(Node& detailPage, Cat8Manager& orvane) {
    NodePtr band = ui::Anchored(detailPage, "OrvaneActions", {0.5f, 1},
                                {0, -kBandBottom - kBandSize.y / 2}, kBandSize);
    const float half = (kBandSize.x - theme::kGap) / 2;
    Ref<Cat8Manager> self(&orvane);
    NodePtr races = ui::MakeButton(*band, "ScheduleRacesBtn", {0, 0}, {half / 2, kButtonHeight / 2},
                                   {half, kButtonHeight}, "SCHEDULE RACE", kScheduleButton);
    orvane.ScheduleRacesBtn = &Clicked(races, [self] {
        if (Cat8Manager* me = self.Get()) me->ScheduleCurrentOrvaneRoad(true);
    });
    NodePtr rides =
        ui::MakeButton(*band, "ScheduleGrouRidesBtn", {1, 0}, {-half / 2, kButtonHeight / 2},
                       {half, kButtonHeight}, "SCHEDULE GROUP RIDE", kScheduleButton);
    orvane.ScheduleGrouRidesBtn = &Clicked(rides, [self] {
        if (Cat8Manager* me = self.Get()) me->ScheduleCurrentOrvaneRoad(false);
    });
    NodePtr quick =
        ui::MakeButton(*band, "QuickRideBtn", {0.5f, 1}, {0, -kButtonHeight / 2},
                       {kBandSize.x, kButtonHeight}, "QUICK RIDE", theme::kPrimaryButton);
    Clicked(quick, [self] {
        if (Cat8Manager* me = self.Get()) me->CreateORQuickRide();
    });
    NodePtr wait = ui::Anchored(*quick, "Wait", {1, 0.5f}, {-theme::kPadding - kWheel / 2, 0},
                                {kWheel, kWheel});
    auto& wheel = wait->AddComponent<Image>();
    wheel.sprite = "autorenew";  // white, as the label
    wheel.raycastTarget = false;
    wait->AddComponent<Spinner>();
    wait->SetActive(false);
    orvane.quickRidewait = wait->Weak();
}

}  // namespace nolvi
