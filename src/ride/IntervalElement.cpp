/*
 * Shows one interval of a workout as a coloured row and turns presses on its buttons into calls on
 * the gateway or the workout player. SetupInterval fills the texts and wires the presses. After
 * that the row's look changes through intervalResult and HighlightCurrentInterval, which both
 * paint first and then let ActivateSkipBtn settle the buttons. The limits of the + and - buttons
 * are read from the player's current workout, not from the row's own interval.
 */
#include "ride/IntervalElement.h"

#include <cmath>
#include <string>

#include "app/NolviUtils.h"
#include "link/MobileGateway.h"
#include "platform/ui/Button.h"
#include "platform/ui/RemapRefs.h"
#include "ride/WorkoutManager.h"

namespace nolvi {

namespace {

// The button and its glyph are looked up separately, so a node lacking one of them still gets the
// other updated.
void SetInteractable(const NodeRef& ref, bool interactable) {
    auto node = ref.lock();
    if (!node) return;
    if (auto* button = node->GetComponent<Button>()) button->interactable = interactable;
    // A step that cannot be taken reads as such: its glyph dimmed.
    if (Node* icon = node->Find("Icon"))
        if (auto* glyph = icon->GetComponent<Image>()) glyph->color.a = interactable ? 1.f : 0.35f;
}

void Show(const NodeRef& ref, bool shown) {
    if (auto node = ref.lock()) node->SetActive(shown);
}

// The action joins those already on the button, which is why a row is wired only once.
void OnClick(const NodeRef& ref, std::function<void()> action) {
    auto node = ref.lock();
    if (!node) return;
    if (auto* button = node->GetComponent<Button>()) button->onClick.Add(std::move(action));
}

std::shared_ptr<APIDef::WorkoutInfo> Workout() {
    return WorkoutManager::WorkoutPlayer::CurrentWorkout;
}

}  // namespace

void IntervalElement::SetupInterval(std::shared_ptr<Interval> interval, WorkoutType type) {
    currentInterval = std::move(interval);
    // Must be set before intervalResult below, since ActivateSkipBtn reads it to decide on the
    // buttons.
    workoutType = type;
    // The buttons' states follow with the result shown last (ActivateSkipBtn).
    Ref<IntervalElement> self(this);
    // The handlers hold a Ref and look the row up at each press, so a press that outlives the row
    // changes no buttons.
    OnClick(SkipIntervalBtn, [self] {
        if (MobileGateway* gateway = MobileGateway::instance)
            gateway->SendWorkoutSkipCurrentInterval();
        // Hidden at once, so that a second press cannot skip the following interval too;
        // HighlightCurrentInterval(true) brings it back.
        if (IntervalElement* row = self.Get()) Show(row->SkipIntervalBtn, false);
    });
    OnClick(IncreaseIntervalBtn, [self] {
        WorkoutManager::WorkoutPlayer::ChangeIntervalsTarget(true);
        // Row and workout are fetched after the step rather than captured at wiring, because the
        // current workout may have been replaced since.
        IntervalElement* row = self.Get();
        const auto workout = Workout();
        if (!row || !workout) return;
        SetInteractable(row->IncreaseIntervalBtn, !workout->isScaledMax());
        // A step up leaves room to go down again, so - is enabled without asking for the minimum.
        SetInteractable(row->DecreaseIntervalBtn, true);
    });
    OnClick(DecreaseIntervalBtn, [self] {
        WorkoutManager::WorkoutPlayer::ChangeIntervalsTarget(false);
        IntervalElement* row = self.Get();
        const auto workout = Workout();
        if (!row || !workout) return;
        SetInteractable(row->DecreaseIntervalBtn, !workout->isScaledMin());
        SetInteractable(row->IncreaseIntervalBtn, true);
    });
    // Without an interval the buttons are wired all the same, but texts and colours keep what the
    // template gave them.
    if (!currentInterval) return;
    if (Text* time = TargetTime.Get())
        time->text = NolviUtils::TimeUntilSeconds(currentInterval->duration);
    UpdateIntervalTarget(*currentInterval);
    intervalResult(currentInterval->result);
}

void IntervalElement::SetupIntervalBtns() {
    const auto workout = Workout();
    if (!workout) return;
    SetInteractable(DecreaseIntervalBtn, !workout->isScaledMin());
    SetInteractable(IncreaseIntervalBtn, !workout->isScaledMax());
}

// A known result also hides the three buttons, so a row that is to be current must be highlighted
// after this call, not before.
void IntervalElement::intervalResult(IntervalResult result) {
    switch (result) {
        case IntervalResult::Normal:
            Paint(defaultColor, defaultTextColor);
            break;
        case IntervalResult::Success:
            Paint(successIntervalColor, highlightTextColor);
            break;
        case IntervalResult::Failed:
            Paint(failedIntervalColor, highlightTextColor);
            break;
        default:
            return;  // a result this app does not know leaves the row as it is
    }
    ActivateSkipBtn(false);
}

void IntervalElement::HighlightCurrentInterval(bool highlight) {
    if (highlight)
        Paint(highlightColor, highlightTextColor);
    else
        Paint(defaultColor, defaultTextColor);
    ActivateSkipBtn(highlight);
}

// The + and - states are refreshed even when hiding, so they are up to date whenever the buttons
// appear.
void IntervalElement::ActivateSkipBtn(bool show) {
    SetupIntervalBtns();
    const bool shown = show && workoutType != WorkoutType::GroupRideWorkout;
    Show(SkipIntervalBtn, shown);
    Show(IncreaseIntervalBtn, shown);
    Show(DecreaseIntervalBtn, shown);
}

void IntervalElement::UpdateIntervalTarget(const Interval& interval) {
    // Rounds halves away from zero: a power of 212.5 reads 213.
    if (Text* watts = TargetWatts.Get()) watts->text = std::to_string(std::lround(interval.power));
}

void IntervalElement::Paint(const Color& background, const Color& text) {
    if (Image* image = bg.Get()) image->color = background;
    for (const Ref<Text>* label : {&TargetTime, &TargetWatts, &wattsUnit})
        if (Text* t = label->Get()) t->color = text;
}

// A reference into the row that is left out here would keep a copied row pointing at the
// original's part.
void IntervalElement::RemapReferences(const CloneMap& map) {
    RemapComponent(TargetTime, map);
    RemapComponent(TargetWatts, map);
    RemapComponent(wattsUnit, map);
    RemapComponent(bg, map);
    RemapNode(SkipIntervalBtn, map);
    RemapNode(IncreaseIntervalBtn, map);
    RemapNode(DecreaseIntervalBtn, map);
}

}  // namespace nolvi
