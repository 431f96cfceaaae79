#include "ride/CatXRiding.h"

#include "platform/ui/Image.h"
#include "ride/CatXRidingParts.h"
#include "ride/ScrollViewIntervalsManager.h"
#include "sensors/SensorManager.h"

namespace nolvi {

using namespace riding_parts;

namespace {

// The ERG button's states. Blue and red as riders know them; the red is a shade darker than
// pure red so that its white label keeps a readable contrast.
constexpr Color kErgOnColor{0, 0, 1, 1};
constexpr Color kErgOffColor = Color::Rgb(204, 0, 0);

bool WorkoutRide() {
    Cat5Manager* roads = Roads();
    return roads && roads->IsWorkoutEnabled();
}

}  // namespace

void CatXRiding::setERGMode(bool enabled) {
    ergMode = enabled;
    if (SensorManager* sensors = SensorManager::instance) sensors->useErgModeForWorkout = enabled;
    if (ScrollViewIntervalsManager* list = intervalsManager.Get()) list->EnableErgMode();
    if (auto button = ergButton.lock()) {
        if (auto* fill = button->GetComponent<Image>())
            fill->color = enabled ? kErgOnColor : kErgOffColor;
        if (Node* label = button->Child(0))
            if (auto* text = label->GetComponent<Text>())
                text->text = enabled ? "ERG ON" : "ERG OFF";
    }
    if (MobileGateway* gateway = Gateway()) gateway->WorkoutChangeERGMode(enabled);
}

void CatXRiding::ERGModePressedBtn() {
    SensorManager* sensors = SensorManager::instance;
    setERGMode(!(sensors ? sensors->useErgModeForWorkout.load() : ergMode));
}

void CatXRiding::ActivateWorkout() {
    if (SensorManager* sensors = SensorManager::instance) sensors->useErgModeForWorkout = true;
    Show(intervalList, true);
    if (ScrollViewIntervalsManager* list = intervalsManager.Get()) list->GetIntervals();
}

void CatXRiding::CurrentIntervalFinished() {
    if (!WorkoutRide()) return;
    if (ScrollViewIntervalsManager* list = intervalsManager.Get()) list->IntervalFinished();
}

// Rows exist only in a workout ride; they follow every step while they are shown.
void CatXRiding::UpdateIntervalsUI() {
    if (ScrollViewIntervalsManager* list = intervalsManager.Get()) list->UpdateIntervalsUI();
}

void CatXRiding::ClearIntervalsElements() {
    if (ScrollViewIntervalsManager* list = intervalsManager.Get()) list->ResetScrollView();
    Show(intervalList, false);
}

}  // namespace nolvi
