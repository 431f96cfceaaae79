#include "backend/Cat3Manager.h"

namespace nolvi {

// The connected services: Strava, TrainingPeaks and a TrainingPeaks coach.

void Cat3Manager::CheckStrava() {}

}  // namespace nolvi
