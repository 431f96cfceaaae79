#include "backend/Cat3Manager.h"

namespace nolvi {}  // namespace nolvi
