#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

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
    // The roads of the busy rides: a smaller loop, a rolling point-to-point road, a race loop
    // and an elimination race loop (rows of 28 numbers each).
    static constexpr const char* kPackLoopRoad = "dune-loop";
    static constexpr const char* kPackPointToPointRoad = "ridge-road";
    static constexpr const char* kRaceRoad = "canal-race";
    static constexpr const char* kEliminationRoad = "mill-elimination";
    static constexpr int kPackLoopRows = 1200;
    static constexpr int kPackPointToPointRows = 1800;
    static constexpr int kRaceRows = 900;
    static constexpr int kEliminationRows = 700;
    // The Orvane roads (user-made): a climb of 12.4 km, a flat sprint of 5.6 km and a loop; and
    // a standard loop offered only for organised events. Rows of 28 numbers.
    static constexpr const char* kOrvaneClimbRoad = "orvane-901";
    static constexpr const char* kOrvaneSprintRoad = "orvane-902";
    static constexpr const char* kOrvaneLoopRoad = "orvane-903";
    static constexpr const char* kLakesLoopRoad = "lacs-foret";
    static constexpr int kOrvaneClimbRows = 3100;
    static constexpr int kOrvaneSprintRows = 1400;
    static constexpr int kOrvaneLoopRows = 1000;
    static constexpr int kLakesLoopRows = 1100;

    // Roads of set shapes and node counts for the road views, each row of 28 numbers: a flat
    // road (20 to 40 m), a straight north-south road (its x never changes), a small loop, a
    // rolling road from 300 to 450 m, an S through the origin (x, y and z cross 0), a hill road
    // (ridden reversed), the road with the numbered start points, and an alpine road up to
    // 2000 m. The count is the last part of the name.
    static constexpr const char* kShapeFlatRoad = "shape-flat-40";
    static constexpr const char* kShapeStraightRoad = "shape-straight-100";
    static constexpr const char* kShapeLoopRoad = "shape-loop-101";
    static constexpr const char* kShapeRollingRoad = "shape-rolling-120";
    static constexpr const char* kShapeCrossRoad = "shape-cross-149";
    static constexpr const char* kShapeHillRoad = "shape-hill-150";
    static constexpr const char* kShapeStartsRoad = "shape-starts-250";
    static constexpr const char* kShapeAlpineRoad = "shape-alpine-10000";
    struct Shape {
        const char* name;
        int rows;
        bool loop;
    };
    static const std::vector<Shape>& shapes();

    // The file's bytes; empty for a road without nodes. Built once per (road, direction); the
    // kind (ride or race) does not change the geometry.
    QByteArray file(const QString& road, bool reversed);

    // One section as the file's row carries it: where it starts along the road, its length and
    // its gradient (a fraction).
    struct Section {
        int index = 0;
        double start = 0;
        double length = 0;
        double slope = 0;
    };
    // The sections of a road in riding order, from the same geometry as its file; empty for a
    // road without nodes.
    const std::vector<Section>& sections(const QString& road, bool reversed);
    double roadLength(const QString& road, bool reversed);
    // Whether the road closes on itself: its distances wrap round instead of ending.
    static bool isLoop(const QString& road);
    // The section under `distance` metres from the start, wrapped on a loop and held at either
    // end of a point-to-point road; none for a road without nodes.
    std::optional<Section> sectionAt(const QString& road, bool reversed, double distance);

private:
    QHash<QString, QByteArray> cache_;
    QHash<QString, std::vector<Section>> sections_;
};

}  // namespace nolvi::sim
