#pragma once

#include "platform/Component.h"

namespace nolvi {

// The workouts pages (category "9").
class Cat9Manager : public Component {};

}  // namespace nolvi
