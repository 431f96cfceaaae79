#include "ride/CatXRiding.h"

#include "ride/CatXRidingParts.h"

namespace nolvi {

using namespace riding_parts;

void CatXRiding::setRiders() {}

void CatXRiding::StopRiders() {}

void CatXRiding::clearRidersList() {}

}  // namespace nolvi
