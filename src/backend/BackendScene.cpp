#include "app/App.h"
#include "app/Scenes.h"

namespace nolvi {

void BuildBackendScene(App&, Node&) {}

}  // namespace nolvi
