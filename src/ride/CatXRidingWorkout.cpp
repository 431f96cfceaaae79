#include "ride/CatXRiding.h"

#include "ride/CatXRidingParts.h"

namespace nolvi {

using namespace riding_parts;

void CatXRiding::setERGMode(bool enabled) {
    ergMode = enabled;
}

}  // namespace nolvi
