#include "app/MAPage.h"
#include "ride/CatXRiding.h"
#include "ride/CatXSceneParts.h"

namespace nolvi {

using namespace riding_scene;

void BuildMoreControls(Node&, CatXRiding&) {}

void BuildCameraPage(MAPage&, CatXRiding&) {}

void BuildGuiPage(MAPage&, CatXRiding&) {}

}  // namespace nolvi
