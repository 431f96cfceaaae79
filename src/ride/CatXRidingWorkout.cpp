#include "ride/CatXRiding.h"

#include "ride/CatXRidingParts.h"

namespace nolvi {

using namespace riding_parts;

void CatXRiding::setERGMode(bool enabled) {
    ergMode = enabled;
}

void CatXRiding::ActivateWorkout() {}

void CatXRiding::CurrentIntervalFinished() {}

void CatXRiding::UpdateIntervalsUI() {}

void CatXRiding::ClearIntervalsElements() {}

}  // namespace nolvi
