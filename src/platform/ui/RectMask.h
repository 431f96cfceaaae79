#pragma once

#include "platform/Component.h"

namespace nolvi {

// Clips its subtree to the node's rectangle: what lies outside is neither drawn nor touched.
class RectMask : public Cloneable<RectMask> {};

}  // namespace nolvi
