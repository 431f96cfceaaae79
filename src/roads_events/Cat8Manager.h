#pragma once

#include "platform/Component.h"

namespace nolvi {

// The user-made Orvane roads pages (category "8").
class Cat8Manager : public Component {};

}  // namespace nolvi
