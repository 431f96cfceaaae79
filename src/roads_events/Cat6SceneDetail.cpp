#include "roads_events/Cat6Manager.h"
#include "roads_events/Cat6Scenes.h"

namespace nolvi {

void BuildEventDetailPage(Node&, Cat6Manager&) {}

}  // namespace nolvi
