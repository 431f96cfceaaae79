#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace nolvi {

// One node of a road's geometry, as a row of a node file gives it.
struct RoadNode {
    double centerX = 0, centerY = 0, centerZ = 0;  // centerZ is the height
    double leftX = 0, leftY = 0, leftZ = 0;
    double rightX = 0, rightY = 0, rightZ = 0;
    double leftSepAngle = 0, rightSepAngle = 0;
    int index = 0;  // the section number
    double width = 0;
    double angle = 0;
    double curvature = 0;
    double slope = 0;  // a fraction
    double startDistance = 0, endDistance = 0;
    double sectionLength = 0;
    double radiusL = 0, radiusR = 0;
    // The ideal line: carried, not read by the app.
    double idealDelta = 0, idealCurvature = 0, idealX = 0, idealY = 0;
    // The index of the node at the same place in the other direction.
    double opposite = 0;

    // The renderers take positions as (Y, Z, X): second component up.
    Vec3 centerPosition() const { return Flip(centerX, centerY, centerZ); }
    Vec3 leftPosition() const { return Flip(leftX, leftY, leftZ); }
    Vec3 rightPosition() const { return Flip(rightX, rightY, rightZ); }

    friend bool operator==(const RoadNode&, const RoadNode&) = default;

    // A node-file row must hold at least this many numbers; later ones are ignored.
    static constexpr std::size_t kColumns = 28;

private:
    static Vec3 Flip(double x, double y, double z) {
        return {static_cast<float>(y), static_cast<float>(z), static_cast<float>(x)};
    }
};

using RoadNodeList = std::shared_ptr<const std::vector<RoadNode>>;

// The node lists of the roads page by node-file URL. Filled by the parse threads and read on
// the main thread, so every access takes the one lock; a list never changes once inserted, so a
// reader may keep the pointer it got after letting go of the lock.
class NodesDic {
public:
    bool Contains(const std::string& url) const {
        std::lock_guard guard(lock);
        return lists.count(url) != 0;
    }
    // The list under url, or nullptr.
    RoadNodeList Get(const std::string& url) const {
        std::lock_guard guard(lock);
        const auto it = lists.find(url);
        return it == lists.end() ? nullptr : it->second;
    }
    std::size_t Count() const {
        std::lock_guard guard(lock);
        return lists.size();
    }

    // Taken for the eviction and insertion by a parse; held briefly.
    mutable std::mutex lock;
    std::map<std::string, RoadNodeList> lists;  // guarded by lock
};

}  // namespace nolvi
