#include "platform/Node.h"
#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat6Scenes.h"

namespace nolvi {

void BuildOrganizePages(Node&, Node&, Node&, Node&, Cat6Manager&) {}

}  // namespace nolvi
