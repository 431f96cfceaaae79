#pragma once

#include "platform/Component.h"

namespace nolvi {

// The equipment pages (category "4").
class Cat4Equipment : public Component {};

}  // namespace nolvi
