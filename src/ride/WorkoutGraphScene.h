#pragma once

#include <string>

#include "platform/Math.h"
#include "platform/Node.h"

namespace nolvi {

class WorkoutGraph;

// A workout graph as the pages that show a workout place it: the graph's node under parent, its
// centre at pos from anchor, of size. The bar graph gets its bar template (with the power label)
// and its FTP line; the texture graph (texture set) its raw image, and its pixel buffer takes the
// size given here. Nothing on a graph takes touches: the card or row under it does.
WorkoutGraph& BuildWorkoutGraph(Node& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                                Vec2 size, bool texture);

}  // namespace nolvi
