#include "backend/Cat3Manager.h"
#include "backend/Cat3Scenes.h"
#include "platform/Node.h"

namespace nolvi {

void BuildRegisterPage(Node& /*page*/, Cat3Manager& /*account*/) {}

}  // namespace nolvi
