// The action row of an Orvane road's detail page: schedule a race or a group ride, quick ride.
#include "platform/Node.h"
#include "roads_events/Cat8Manager.h"

namespace nolvi {

void BuildOrvaneActions(Node&, Cat8Manager&) {}

}  // namespace nolvi
