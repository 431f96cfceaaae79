#include "sim/WebApi.h"

namespace nolvi::sim {

void WebApi::addPrefsRoutes() {}

}  // namespace nolvi::sim
