#include "roads_events/ElevationRenderer.h"

namespace nolvi {

void ElevationRenderer::Display(const std::string& nodesUrl, bool flipped) {
    url_ = nodesUrl;
    flipped_ = flipped;
}

void ElevationRenderer::Clear() {
    url_.clear();
    flipped_ = false;
}

}  // namespace nolvi
