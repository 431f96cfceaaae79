#include "backend/Cat3Manager.h"

namespace nolvi {

void Cat3Manager::OpenCatHomePage() {}

}  // namespace nolvi
