#include "home/DiscoveryManager.h"

namespace nolvi {

void BuildChecklistPage(Node&) {}

}  // namespace nolvi
