#include "sim/WebApi.h"

namespace nolvi::sim {

void WebApi::addProfileRoutes() {}

}  // namespace nolvi::sim
