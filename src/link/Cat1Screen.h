#pragma once

#include "platform/Component.h"

namespace nolvi {

// The Screen App choice and pairing pages (category "1").
class Cat1Screen : public Component {};

}  // namespace nolvi
