#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat6Scenes.h"

namespace nolvi {

void BuildEventsMainPage(Node&, Cat6Manager&) {}

}  // namespace nolvi
