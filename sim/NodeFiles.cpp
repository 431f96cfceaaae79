#include "sim/NodeFiles.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace nolvi::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kColumns = 30;
constexpr double kWidth = 8.0;

struct Point {
    double x, y, z;
};

using Row = std::array<double, kColumns>;

double rounded(double v, double scale = 1000.0) {
    return std::round(v * scale) / scale;
}

// Centre line of a loop: a closed curve, heights periodic so the lap ends where it began.
// `size` scales the ground plan, `hills` the heights.
std::vector<Point> loopCentre(int rows, double size = 1.0, double hills = 1.0) {
    std::vector<Point> points;
    for (int i = 0; i < rows; ++i) {
        const double u = static_cast<double>(i) / rows;
        const double a = 2 * kPi * u;
        points.push_back({size * (1400 * std::cos(a) + 180 * std::cos(3 * a)),
                          size * (1100 * std::sin(a) - 120 * std::sin(2 * a)),
                          40 + hills * (60 * std::sin(a) + 25 * std::sin(3 * a + 1))});
    }
    return points;
}

// The slope profile of the point-to-point road: a flat start, a climb of 8 km at about 6.5 %,
// a descent and rolling ground to the end.
double p2pSlope(double s) {
    if (s < 3000) return 0.01;
    if (s < 11000) return 0.065 + 0.025 * std::sin(s / 400);
    if (s < 15000) return -0.045;
    return 0.02 * std::sin(s / 300);
}

// The rolling ridge: two short climbs of about 3 % and the ground between them.
double ridgeSlope(double s) {
    if (s < 1500) return 0.005;
    if (s < 3500) return 0.03 + 0.01 * std::sin(s / 250);
    if (s < 5000) return -0.02;
    return 0.015 * std::sin(s / 200);
}

// The Orvane climb: a steady 2.5 % with steeper ramps; the sprint: nearly flat.
double climbSlope(double s) {
    return 0.025 + 0.015 * std::sin(s / 350);
}
double sprintSlope(double s) {
    return 0.004 + 0.003 * std::sin(s / 500);
}

std::vector<Point> p2pCentre(int rows, double (*slope)(double)) {
    std::vector<Point> points;
    const double step = 4.0;
    Point p{0, 0, 250};
    for (int i = 0; i < rows; ++i) {
        points.push_back(p);
        const double s = i * step;
        const double heading = 0.8 * std::sin(s / 900) + 0.3 * std::sin(s / 170);
        p.x += step * std::cos(heading);
        p.y += step * std::sin(heading);
        p.z += step * slope(s);
    }
    return points;
}

// A point-to-point line of `rows` points `step` metres apart whose height is `height(i)`: the
// ground plan bends gently along the whole road, the heights are set exactly.
template <typename Height>
std::vector<Point> pathCentre(int rows, double step, Height height) {
    std::vector<Point> points;
    double x = 0, y = 0;
    for (int i = 0; i < rows; ++i) {
        points.push_back({x, y, height(i)});
        const double u = static_cast<double>(i) / rows;
        const double heading = 0.8 * std::sin(2 * kPi * 1.5 * u) + 0.3 * std::sin(2 * kPi * 5 * u);
        x += step * std::cos(heading);
        y += step * std::sin(heading);
    }
    return points;
}

double smoothstep(double t) {
    return t * t * (3 - 2 * t);
}

std::vector<Point> shapeCentre(const QString& road, int rows) {
    if (road == QLatin1String(NodeFiles::kShapeFlatRoad)) {
        // 20 m at rows 0 and 26, 40 m at rows 13 and 39.
        return pathCentre(rows, 80, [](int i) { return 30 - 10 * std::cos(kPi * i / 13); });
    }
    if (road == QLatin1String(NodeFiles::kShapeStraightRoad)) {
        std::vector<Point> points;
        for (int i = 0; i < rows; ++i)
            points.push_back({250.0, 100.0 + 40 * i, 80 + 15 * std::sin(i / 9.0)});
        return points;
    }
    if (road == QLatin1String(NodeFiles::kShapeLoopRoad)) return loopCentre(rows, 0.25, 0.5);
    if (road == QLatin1String(NodeFiles::kShapeRollingRoad)) {
        // 300 m at every 40th row, 450 m half way between: the extremes fall on even rows.
        return pathCentre(rows, 150, [](int i) { return 375 - 75 * std::cos(kPi * i / 20); });
    }
    if (road == QLatin1String(NodeFiles::kShapeCrossRoad)) {
        std::vector<Point> points;
        for (int i = 0; i < rows; ++i) {
            const double t = -1 + 2.0 * i / (rows - 1);
            points.push_back({2700 * t, 900 * std::sin(kPi * t), 10 + 50 * std::sin(kPi * t)});
        }
        return points;
    }
    if (road == QLatin1String(NodeFiles::kShapeHillRoad)) {
        // 120 m at both ends, 680 m over the middle.
        return pathCentre(rows, 150, [rows](int i) {
            return 120 + 280 * (1 - std::cos(2 * kPi * i / (rows - 1)));
        });
    }
    if (road == QLatin1String(NodeFiles::kShapeStartsRoad)) {
        return pathCentre(rows, 60, [](int i) {
            return 200 + 60 * std::sin(i / 15.0) + 40 * std::sin(i / 40.0);
        });
    }
    if (road == QLatin1String(NodeFiles::kShapeAlpineRoad)) {
        // From 500 m up to 2000 m at row 6000, then down to 1200 m at the end.
        return pathCentre(rows, 4, [rows](int i) {
            const int top = 6000;
            if (i <= top) return 500 + 1500 * smoothstep(static_cast<double>(i) / top);
            return 2000 - 800 * smoothstep(static_cast<double>(i - top) / (rows - 1 - top));
        });
    }
    return {};
}

// Rows from a centre line: the next point (wrapping on a loop) gives heading, slope and
// section length; curvature comes from the change of heading.
std::vector<Row> rowsOf(const std::vector<Point>& centre, bool loop) {
    const int n = static_cast<int>(centre.size());
    const auto next = [&](int i) { return loop ? (i + 1) % n : std::min(i + 1, n - 1); };
    const auto prev = [&](int i) { return loop ? (i + n - 1) % n : std::max(i - 1, 0); };
    const auto heading = [&](int i) {
        const int j = next(i) == i ? prev(i) : i;
        const Point& a = centre[j];
        const Point& b = centre[next(j)];
        return std::atan2(b.y - a.y, b.x - a.x);
    };
    std::vector<Row> rows;
    rows.reserve(n);
    double distance = 0;
    for (int i = 0; i < n; ++i) {
        const Point& c = centre[i];
        const Point& d = centre[next(i) == i ? prev(i) : next(i)];
        const double flat = std::max(std::hypot(d.x - c.x, d.y - c.y), 0.5);
        const double slope = (next(i) == i ? c.z - d.z : d.z - c.z) / flat;
        const double h = heading(i);
        double turn = h - heading(prev(i));
        while (turn > kPi) turn -= 2 * kPi;
        while (turn < -kPi) turn += 2 * kPi;
        const double curvature = turn / flat;
        const double nx = -std::sin(h), ny = std::cos(h);
        const double radius = std::abs(curvature) < 1e-5 ? 100000.0 : 1 / std::abs(curvature);
        const double idealDelta = 0.8 * std::sin(i * 0.05);
        Row r{};
        r[0] = i;
        r[1] = c.x, r[2] = c.y, r[3] = c.z;
        r[4] = kWidth;
        r[5] = h * 180 / kPi;
        r[6] = curvature;
        r[7] = idealDelta;
        r[8] = curvature * 0.9;
        r[9] = 7777;  // spare
        r[10] = c.y + ny * idealDelta;
        r[11] = c.x + nx * idealDelta;
        r[12] = c.x + nx * kWidth / 2, r[13] = c.y + ny * kWidth / 2, r[14] = c.z;
        r[15] = c.x - nx * kWidth / 2, r[16] = c.y - ny * kWidth / 2, r[17] = c.z;
        r[18] = turn * 0.5, r[19] = -turn * 0.5;
        r[20] = slope;
        r[21] = distance;
        r[22] = distance + flat;
        r[23] = flat;
        r[24] = radius + (curvature > 0 ? -kWidth / 2 : kWidth / 2);
        r[25] = radius + (curvature > 0 ? kWidth / 2 : -kWidth / 2);
        r[26] = -1;  // spare
        r[27] = n - 1 - i;
        r[28] = 1, r[29] = 2;  // beyond the columns a reader takes
        rows.push_back(r);
        distance += flat;
    }
    return rows;
}

// The other direction: rows in reverse order, renumbered, edges swapped, slope and heading
// turned round and distances counted from the new start.
std::vector<Row> reversedRows(const std::vector<Row>& rows) {
    std::vector<Row> out;
    const int n = static_cast<int>(rows.size());
    double distance = 0;
    for (int k = 0; k < n; ++k) {
        Row r = rows[n - 1 - k];
        r[0] = k;
        std::swap(r[12], r[15]), std::swap(r[13], r[16]), std::swap(r[14], r[17]);
        std::swap(r[18], r[19]), std::swap(r[24], r[25]);
        r[5] = r[5] > 0 ? r[5] - 180 : r[5] + 180;
        r[6] = -r[6], r[8] = -r[8];
        r[20] = -r[20];
        r[21] = distance;
        r[22] = distance + r[23];
        r[27] = n - 1 - k;
        distance += r[23];
        out.push_back(r);
    }
    return out;
}

QByteArray toJson(const std::vector<Row>& rows, int columns) {
    QJsonArray file;
    for (const Row& r : rows) {
        QJsonArray row;
        row.append(static_cast<int>(r[0]));
        for (int c = 1; c < columns; ++c) {
            const double scale = (c == 6 || c == 8 || c == 20) ? 1e6 : 1e3;
            row.append(c == 27 ? QJsonValue(static_cast<int>(r[c])) : rounded(r[c], scale));
        }
        file.append(row);
    }
    return QJsonDocument(file).toJson(QJsonDocument::Compact);
}

// The rows of a road with nodes, in its normal direction, and how many columns its file has;
// no rows for a road without nodes.
std::vector<Row> roadRows(const QString& road, int* columns) {
    *columns = kColumns;
    if (road == QLatin1String(NodeFiles::kLoopRoad)) {
        *columns = 28;
        return rowsOf(loopCentre(NodeFiles::kLoopRows), true);
    }
    if (road == QLatin1String(NodeFiles::kPointToPointRoad))
        return rowsOf(p2pCentre(NodeFiles::kPointToPointRows, p2pSlope), false);
    if (road == QLatin1String(NodeFiles::kPackLoopRoad)) {
        *columns = 28;
        return rowsOf(loopCentre(NodeFiles::kPackLoopRows, 0.5, 0.6), true);
    }
    if (road == QLatin1String(NodeFiles::kPackPointToPointRoad)) {
        *columns = 28;
        return rowsOf(p2pCentre(NodeFiles::kPackPointToPointRows, ridgeSlope), false);
    }
    if (road == QLatin1String(NodeFiles::kRaceRoad)) {
        *columns = 28;
        return rowsOf(loopCentre(NodeFiles::kRaceRows, 0.4, 0.2), true);
    }
    if (road == QLatin1String(NodeFiles::kEliminationRoad)) {
        *columns = 28;
        return rowsOf(loopCentre(NodeFiles::kEliminationRows, 0.3, 0.4), true);
    }
    if (road == QLatin1String(NodeFiles::kOrvaneClimbRoad)) {
        *columns = 28;
        return rowsOf(p2pCentre(NodeFiles::kOrvaneClimbRows, climbSlope), false);
    }
    if (road == QLatin1String(NodeFiles::kOrvaneSprintRoad)) {
        *columns = 28;
        return rowsOf(p2pCentre(NodeFiles::kOrvaneSprintRows, sprintSlope), false);
    }
    if (road == QLatin1String(NodeFiles::kOrvaneLoopRoad)) {
        *columns = 28;
        return rowsOf(loopCentre(NodeFiles::kOrvaneLoopRows, 0.95, 0.8), true);
    }
    if (road == QLatin1String(NodeFiles::kLakesLoopRoad)) {
        *columns = 28;
        return rowsOf(loopCentre(NodeFiles::kLakesLoopRows, 1.13, 1.2), true);
    }
    for (const NodeFiles::Shape& shape : NodeFiles::shapes()) {
        if (road == QLatin1String(shape.name)) {
            *columns = 28;
            return rowsOf(shapeCentre(road, shape.rows), shape.loop);
        }
    }
    return {};
}

}  // namespace

const std::vector<NodeFiles::Shape>& NodeFiles::shapes() {
    static const std::vector<Shape> list{
        {kShapeFlatRoad, 40, false},    {kShapeStraightRoad, 100, false},
        {kShapeLoopRoad, 101, true},    {kShapeRollingRoad, 120, false},
        {kShapeCrossRoad, 149, false},  {kShapeHillRoad, 150, false},
        {kShapeStartsRoad, 250, false}, {kShapeAlpineRoad, 10000, false},
    };
    return list;
}

bool NodeFiles::isLoop(const QString& road) {
    return road == QLatin1String(kLoopRoad) || road == QLatin1String(kPackLoopRoad) ||
           road == QLatin1String(kRaceRoad) || road == QLatin1String(kEliminationRoad) ||
           road == QLatin1String(kShapeLoopRoad) || road == QLatin1String(kOrvaneLoopRoad) ||
           road == QLatin1String(kLakesLoopRoad);
}

QByteArray NodeFiles::file(const QString& road, bool reversed) {
    const QString key = road + (reversed ? QStringLiteral("/r") : QStringLiteral("/n"));
    const auto it = cache_.constFind(key);
    if (it != cache_.cend()) return *it;
    QByteArray bytes;
    int columns = kColumns;
    const std::vector<Row> rows = roadRows(road, &columns);
    if (!rows.empty()) {
        bytes = toJson(reversed ? reversedRows(rows) : rows, columns);
    } else if (road == QLatin1String(kBrokenRoad)) {
        // Half an array and then an error page: what a broken upload looks like.
        bytes = QByteArrayLiteral("[[0,1.5,2.5,<html>Internal error</html>");
    }
    cache_.insert(key, bytes);
    return bytes;
}

const std::vector<NodeFiles::Section>& NodeFiles::sections(const QString& road, bool reversed) {
    const QString key = road + (reversed ? QStringLiteral("/r") : QStringLiteral("/n"));
    auto it = sections_.find(key);
    if (it != sections_.end()) return *it;
    int columns = kColumns;
    std::vector<Row> rows = roadRows(road, &columns);
    if (reversed && !rows.empty()) rows = reversedRows(rows);
    std::vector<Section> list;
    list.reserve(rows.size());
    // The rounding of the file, so a reader of the file and this query agree on every value.
    for (const Row& r : rows)
        list.push_back(
            {static_cast<int>(r[0]), rounded(r[21]), rounded(r[23]), rounded(r[20], 1e6)});
    return *sections_.insert(key, std::move(list));
}

double NodeFiles::roadLength(const QString& road, bool reversed) {
    const auto& list = sections(road, reversed);
    return list.empty() ? 0.0 : list.back().start + list.back().length;
}

std::optional<NodeFiles::Section> NodeFiles::sectionAt(const QString& road, bool reversed,
                                                       double distance) {
    const auto& list = sections(road, reversed);
    if (list.empty()) return std::nullopt;
    const double length = list.back().start + list.back().length;
    if (isLoop(road)) {
        distance = std::fmod(distance, length);
        if (distance < 0) distance += length;
    } else {
        distance = std::clamp(distance, 0.0, length);
    }
    auto after = std::upper_bound(list.begin(), list.end(), distance,
                                  [](double d, const Section& s) { return d < s.start; });
    if (after != list.begin()) --after;
    return *after;
}

}  // namespace nolvi::sim
