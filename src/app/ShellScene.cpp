#include "app/App.h"
#include "app/Scenes.h"

namespace nolvi {

void BuildShellScene(App&, Node&) {}

}  // namespace nolvi
