#include "sim/WebApi.h"

namespace nolvi::sim {

void WebApi::addRideRoutes() {}

}  // namespace nolvi::sim
