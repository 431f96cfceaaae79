#include "app/MAPage.h"
#include "ride/CatXRiding.h"
#include "ride/CatXSceneParts.h"

namespace nolvi {

using namespace riding_scene;

void BuildEndBar(Node&, CatXRiding&) {}

void BuildSummaryPage(MAPage&, CatXRiding&) {}

}  // namespace nolvi
