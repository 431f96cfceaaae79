#pragma once

#include "platform/Component.h"

namespace nolvi {

// The events pages (category "6").
class Cat6Manager : public Component {};

}  // namespace nolvi
