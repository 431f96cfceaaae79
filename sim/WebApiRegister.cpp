#include "sim/WebApi.h"

namespace nolvi::sim {

void WebApi::addRegisterRoutes() {}

}  // namespace nolvi::sim
