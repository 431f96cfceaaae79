#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace nolvi::sim {

// Synthetic road-node files: one row of numbers per section, in the column order the app reads
// (index; centre x, y, z; width; angle; curvature; ideal delta and curvature; a spare column;
// ideal y, x; left x, y, z; right x, y, z; separation angles; slope; start and end distance;
// section length; radii; a spare column; the opposite index). Heights are z.
class NodeFiles {
public:
    // A loop of about 8.2 km with two climbs (rows of 28 numbers), a point-to-point road of
    // 20 km with a long climb and a descent (rows of 30 numbers: two extra columns a reader
    // ignores), and a road whose node file is no JSON at all.
    static constexpr const char* kLoopRoad = "harbour-loop";
    static constexpr const char* kPointToPointRoad = "col-du-vent";
    static constexpr const char* kBrokenRoad = "quarry-sprint";
    static constexpr int kLoopRows = 2400;
    static constexpr int kPointToPointRows = 5000;

    // The file's bytes; empty for a road without nodes. Built once per (road, direction); the
    // kind (ride or race) does not change the geometry.
    QByteArray file(const QString& road, bool reversed);

private:
    QHash<QString, QByteArray> cache_;
};

}  // namespace nolvi::sim
