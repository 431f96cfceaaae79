#include "home/DiscoveryManager.h"

namespace nolvi {

void DiscoveryManager::SetupDiscoveryItems() {}

void DiscoveryManager::SetupDiscoveryItem(const std::string&, bool) {}

void DiscoveryManager::UpdateDiscoveryItem(int, bool) {}

}  // namespace nolvi
