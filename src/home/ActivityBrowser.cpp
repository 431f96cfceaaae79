#include "home/ActivityBrowser.h"

namespace nolvi {

void ActivityBrowser::Reset() {}

}  // namespace nolvi
