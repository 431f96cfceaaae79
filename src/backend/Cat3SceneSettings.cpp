#include "backend/Cat3Manager.h"
#include "backend/Cat3Scenes.h"
#include "platform/Node.h"

namespace nolvi {

void BuildSettingsPages(Node& /*ftp*/, Node& /*services*/, Cat3Manager& /*account*/) {}

}  // namespace nolvi
