#pragma once

#include <functional>
#include <optional>

namespace nolvi {

// The grade under the user's own rider as a fraction (rider data slope), from the road
// server's latest rider data. None until the road-server link delivers rider data; the link
// sets it, and until then the trainer rides flat.
std::function<std::optional<double>()>& MyRiderSlopeSource();
std::optional<double> MyRiderSlope();

}  // namespace nolvi
