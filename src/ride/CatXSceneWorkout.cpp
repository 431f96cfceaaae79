#include "app/MAPage.h"
#include "ride/CatXRiding.h"
#include "ride/CatXSceneParts.h"

namespace nolvi {

using namespace riding_scene;

void BuildIntervalList(Node&, CatXRiding&) {}

}  // namespace nolvi
