#include "app/App.h"
#include "app/Scenes.h"

namespace nolvi {

void BuildLogScene(App&, Node&) {}

}  // namespace nolvi
