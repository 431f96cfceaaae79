#include "sim/WebApi.h"

namespace nolvi::sim {

void WebApi::addServiceRoutes() {}

}  // namespace nolvi::sim
