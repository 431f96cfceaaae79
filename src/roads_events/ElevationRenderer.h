#pragma once

#include <memory>
#include <string>

#include "platform/Component.h"

namespace nolvi {

// An elevation view of a road: which node file it shows and in which direction. It draws
// nothing yet; the roads page only asks it to show a road or to clear.
class ElevationRenderer : public Cloneable<ElevationRenderer> {
public:
    void Display(const std::string& nodesUrl, bool flipped);
    void Clear();

    const std::string& shownUrl() const { return url_; }
    bool shownFlipped() const { return flipped_; }

private:
    std::string url_;
    bool flipped_ = false;
};

}  // namespace nolvi
