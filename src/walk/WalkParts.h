#pragma once

// What the walk-through's steps share.

#include <chrono>

#include "platform/Node.h"

namespace nolvi::walk {

bool Shown(const NodeRef& ref);
// A tap at the middle of a node, through the engine's pointer as a finger would.
bool TapOn(Node* node);
// A finger put on the middle of a node, drawn by delta in a few moves and lifted.
bool SwipeOn(Node* node, Vec2 delta);
std::chrono::steady_clock::time_point After(double seconds);

}  // namespace nolvi::walk
