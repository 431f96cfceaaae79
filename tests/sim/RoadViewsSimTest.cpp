// The simulator's side of the road views: node files of set shapes and counts, the roads that
// run on them with their start points and riders, the hour-long workout, and the hooks that slow
// or fail pictures and segment lists. Over real HTTP, as the app meets them.

#include "QtTestApp.h"

#include "sim/NodeFiles.h"
#include "sim/Pictures.h"
#include "sim/Simulator.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace nolvi::sim {
namespace {

using test::fetch;
using test::HttpResult;

// A parse error is reported with the first 200 bytes of the body but does not stop the test. The
// caller then gets a null document, whose lookups yield empty values.
QJsonDocument parsed(const QByteArray& body) {
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << body.left(200).toStdString();
    return document;
}

// GoogleTest builds a new fixture for each test, so each has a simulator of its own and a hook
// left set in one cannot reach the next.
class RoadViewsSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        // Address and password are percent-encoded because characters such as @, & or + have a
        // meaning of their own in a form body. The uuid and token that come back become the
        // headers sent with later requests.
        const QByteArray form = "email=" + QUrl::toPercentEncoding(WebApi::kDemoEmail) +
                                "&password=" + QUrl::toPercentEncoding(WebApi::kDemoPassword);
        const QJsonObject user =
            parsed(fetch(sim.baseUrl() + "auth/login", &form).body)["data"].toObject();
        session = {{"uuid", user["uuid"].toString().toUtf8()},
                   {"token", user["token"].toString().toUtf8()}};
    }

    // Running into the time limit is a result, not a failure: finished is then false, which is how
    // the stall tests recognise a request that was never answered.
    HttpResult get(const QString& path, int timeoutMs = 5000) {
        return fetch(sim.baseUrl() + path, nullptr, session, timeoutMs);
    }
    // The envelope of an API path; its data when it says 200.
    QJsonObject api(const QString& path) {
        // Checks the transport only and leaves the status inside the envelope to the caller. That
        // lets a test read a 404 that arrives in an HTTP 200 answer.
        const HttpResult result = get(path);
        EXPECT_TRUE(result.finished) << path.toStdString();
        EXPECT_EQ(result.httpStatus, 200) << path.toStdString();
        return parsed(result.body).object();
    }
    // Use this where the call is meant to succeed: an envelope status other than 200 is reported
    // as a failure. The test still goes on with whatever data there is.
    QJsonValue data(const QString& path) {
        const QJsonObject envelope = api(path);
        EXPECT_EQ(envelope["status"].toInt(), 200) << path.toStdString();
        return envelope["data"];
    }
    // Node files are fetched without the session headers, and their body is a bare array with no
    // envelope, so api() and data() cannot read them.
    QJsonArray nodes(const QString& road, bool reversed) {
        const HttpResult result =
            fetch(sim.baseUrl() + WebApi::kNodesPath + "?name=" + road +
                  "&type=ride&direction=" + (reversed ? "reversed" : "normal"));
        EXPECT_EQ(result.httpStatus, 200) << road.toStdString();
        return parsed(result.body).array();
    }
    QStringList startedNames() {
        QStringList names;
        for (const QJsonValue& road : data("roads/started").toArray())
            names << road["name"].toString();
        return names;
    }

    Simulator sim;
    test::Headers session;
};

// Columns 1, 2 and 3 are x, y and z. A missing cell reads as 0, so callers check the number of
// rows where that could hide an error.
double column(const QJsonArray& rows, int row, int c) {
    return rows[row].toArray()[c].toDouble();
}

TEST_F(RoadViewsSimTest, ShapeNodeFilesHoldTheirCountsAndMirrorEachOtherThroughOpposite) {
    QList<int> counts;
    for (const NodeFiles::Shape& shape : NodeFiles::shapes()) counts << shape.rows;
    // The order is pinned as well as the counts, because the test of the started roads picks the S
    // and the hill by their position in this list.
    ASSERT_EQ(counts, (QList<int>{40, 100, 101, 120, 149, 150, 250, 10000}));
    for (const NodeFiles::Shape& shape : NodeFiles::shapes()) {
        SCOPED_TRACE(shape.name);
        const QJsonArray normal = nodes(shape.name, false);
        const QJsonArray reversed = nodes(shape.name, true);
        const int n = shape.rows;
        EXPECT_TRUE(QString(shape.name).endsWith(QStringLiteral("-%1").arg(n)));
        ASSERT_EQ(normal.size(), n);
        ASSERT_EQ(reversed.size(), n);
        double distance = 0;
        for (int i = 0; i < n; ++i) {
            const QJsonArray row = normal[i].toArray();
            ASSERT_EQ(row.size(), 28) << i;
            // The default of -1 matters for row 0: a missing index would otherwise read as 0 and
            // pass.
            ASSERT_EQ(row[0].toInt(-1), i);
            ASSERT_EQ(reversed[i].toArray()[0].toInt(-1), i);
            // Columns 21 and 22 are where a row starts and ends, so each start must meet the end
            // of the row before. The tolerance grows with the distance, from 0.05 at the start to
            // 0.06 after 10000, to allow for rounding.
            EXPECT_NEAR(row[21].toDouble(), distance, 0.05 + distance * 1e-6) << i;
            distance = row[22].toDouble();
            // The opposite is a row of the other file at the same spot, whose opposite is
            // this row again.
            const int o = row[27].toInt(-1);
            // The reversed file runs backwards, so with 40 rows row 0 faces row 39 and row 39
            // faces row 0. The check of column 27 on the other side makes sure the link leads
            // back.
            ASSERT_EQ(o, n - 1 - i);
            const QJsonArray back = reversed[o].toArray();
            ASSERT_EQ(back[27].toInt(-1), i);
            for (int c : {1, 2, 3}) ASSERT_EQ(back[c].toDouble(), row[c].toDouble()) << i;
            // Seen from the other direction the spot is the same, but column 20 changes sign and
            // column 15 of this row turns up as column 12 of the other.
            ASSERT_EQ(back[20].toDouble(), -row[20].toDouble()) << i;
            ASSERT_EQ(back[12].toDouble(), row[15].toDouble()) << i;
        }
        // Where the road closes on itself its two ends meet.
        const double gap = std::hypot(column(normal, 0, 1) - column(normal, n - 1, 1),
                                      column(normal, 0, 2) - column(normal, n - 1, 2));
        // The gap is measured in x and y alone, without height. For a loop the limit is taken from
        // the road's own first row, so it scales with the road; an open road must end more than
        // 1000 from its start.
        if (shape.loop) {
            EXPECT_LT(gap, 2 * column(normal, 0, 23));
        } else {
            EXPECT_GT(gap, 1000);
        }
        EXPECT_EQ(NodeFiles::isLoop(shape.name), shape.loop);
    }
}

TEST_F(RoadViewsSimTest, ShapeNodeFilesHaveTheirHeightsAndGroundPlans) {
    // NaN marks a highest point that is not checked. It never equals anything, itself included, so
    // the test for it below has to be isnan.
    const double any = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* road;
        double lowest, highest;                       // over every row
        std::vector<std::pair<int, double>> heights;  // rows with set heights
    } cases[] = {
        {NodeFiles::kShapeFlatRoad, 20, 40, {{0, 20}, {13, 40}, {26, 20}, {39, 40}}},
        {NodeFiles::kShapeRollingRoad, 300, 450, {{0, 300}, {20, 450}, {40, 300}, {100, 450}}},
        {NodeFiles::kShapeCrossRoad, -40, 60, {{37, -40}, {74, 10}, {111, 60}}},
        {NodeFiles::kShapeHillRoad, 120, any, {{0, 120}, {149, 120}}},
        {NodeFiles::kShapeAlpineRoad, 500, 2000, {{0, 500}, {6000, 2000}, {9999, 1200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        const QJsonArray rows = nodes(c.road, false);
        ASSERT_FALSE(rows.isEmpty());
        double lowest = 1e9, highest = -1e9;
        for (int i = 0; i < rows.size(); ++i) {
            lowest = std::min(lowest, column(rows, i, 3));
            highest = std::max(highest, column(rows, i, 3));
        }
        // Heights are compared exactly, without a tolerance, so the files must hold the set values
        // themselves and not something rounded near them.
        EXPECT_EQ(lowest, c.lowest);
        if (!std::isnan(c.highest)) {
            EXPECT_EQ(highest, c.highest);
        }
        for (const auto& [row, z] : c.heights) EXPECT_EQ(column(rows, row, 3), z) << row;
    }
    // The hill tops out between its two middle rows.
    const QJsonArray hill = nodes(NodeFiles::kShapeHillRoad, false);
    // With 150 rows the middle falls at 74.5, between rows 74 and 75. No row has to reach 680
    // exactly, which is why the table above leaves the hill's highest point open.
    EXPECT_NEAR(column(hill, 74, 3), 680, 0.2);

    // The straight road runs due north: x never changes, y grows with every row.
    const QJsonArray straight = nodes(NodeFiles::kShapeStraightRoad, false);
    for (int i = 0; i < straight.size(); ++i) {
        ASSERT_EQ(column(straight, i, 1), 250.0) << i;
        // Rows are 40 apart starting from 100, so row 3 lies at 220. Exact values also rule out
        // any drift from adding up steps.
        ASSERT_EQ(column(straight, i, 2), 100.0 + 40 * i) << i;
    }
    // The S runs through the origin: x, y and z each take both signs.
    const QJsonArray cross = nodes(NodeFiles::kShapeCrossRoad, false);
    // Drawing code that assumes positive coordinates would go unnoticed on the other roads checked
    // here, whose heights are all above zero.
    for (int c : {1, 2, 3}) {
        double low = 1e9, high = -1e9;
        for (int i = 0; i < cross.size(); ++i) {
            low = std::min(low, column(cross, i, c));
            high = std::max(high, column(cross, i, c));
        }
        EXPECT_LT(low, 0) << c;
        EXPECT_GT(high, 0) << c;
    }
}

TEST_F(RoadViewsSimTest, ShapeRoadsRunOnlyBehindTheirHookWithBannersAndNodeFiles) {
    // The list without the hook is the baseline, both for the positions of the added roads and for
    // the comparison at the end.
    const QStringList usual = startedNames();
    for (const QString& name : usual) EXPECT_FALSE(name.startsWith("shape-")) << name.toStdString();

    sim.web().setShapeRoadsStarted(true);
    const QJsonArray roads = data("roads/started").toArray();
    ASSERT_EQ(roads.size(), usual.size() + 8);
    QStringList added;
    for (int i = 0; i < 8; ++i) {
        // The shape roads come after the usual ones and in the order of shapes(), so the i-th
        // added road belongs to the i-th shape.
        const QJsonObject road = roads[usual.size() + i].toObject();
        const NodeFiles::Shape& shape = NodeFiles::shapes()[static_cast<size_t>(i)];
        SCOPED_TRACE(shape.name);
        added << road["name"].toString();
        EXPECT_EQ(road["name"].toString(), shape.name);
        // Type 0 is a real value here. The default of -1 keeps a missing field from passing as
        // one.
        EXPECT_EQ(road["type"].toInt(-1), 0);
        EXPECT_EQ(road["shape"].toInt(), shape.loop ? 1 : 0);
        EXPECT_EQ(road["uuid"].toString(), QStringLiteral("rs-%1").arg(shape.name));
        EXPECT_EQ(road["tcpPort"].toString(), QString::number(sim.roadWsPort()));
        // Its node file is the one of its direction, with all its rows.
        const QString url = road["nodes_url"].toString();
        // Only the string "1" means reversed. A null gives an empty string and so counts as
        // normal, which is the case of the S checked further down.
        const bool reversed = road["flipped"].toString() == "1";
        EXPECT_TRUE(url.contains(reversed ? "direction=reversed" : "direction=normal"));
        const HttpResult file = fetch(url);
        ASSERT_EQ(file.httpStatus, 200);
        EXPECT_EQ(parsed(file.body).array().size(), shape.rows);
        // Every banner is a picture the simulator draws; one road has none at all.
        if (shape.name == QLatin1String(NodeFiles::kShapeStraightRoad)) {
            // The key itself has to be absent, not merely empty, so that a client meets a road
            // without any banner field.
            EXPECT_FALSE(road.contains("banner_url"));
            continue;
        }
        const HttpResult banner = fetch(road["banner_url"].toString());
        ASSERT_EQ(banner.httpStatus, 200);
        EXPECT_EQ(QImage::fromData(banner.body, "PNG").size(), QSize(320, 160));
    }
    EXPECT_EQ(roads[usual.size() + 5]["flipped"].toString(), "1");  // the hill, reversed
    // isNull is true for a null that was sent and false for a missing key, so this checks that the
    // field is present.
    EXPECT_TRUE(roads[usual.size() + 4]["flipped"].isNull());       // the S: null
    EXPECT_EQ(QSet<QString>(added.begin(), added.end()).size(), 8);

    sim.web().setShapeRoadsStarted(false);
    EXPECT_EQ(startedNames(), usual);
    // Switching the hook off takes away the server behind the road too, not just its entry in the
    // list. The 404 stands in the envelope, while HTTP still says 200.
    EXPECT_EQ(api("segment/all?server_uuid=rs-shape-starts-250")["status"].toInt(), 404);
}

TEST_F(RoadViewsSimTest, TheStartsRoadHasItsSegmentsLandmarksAndTwentyFiveRiders) {
    sim.web().setShapeRoadsStarted(true);
    const int sections = 250;
    const QJsonObject segments = data("segment/all?server_uuid=rs-shape-starts-250").toObject();
    QList<QPair<int, int>> normal;
    for (const QJsonValue& s : segments["normal"].toArray()) {
        normal << qMakePair(s["start"].toInt(), s["end"].toInt());
        EXPECT_EQ(s["direction"].toString(), "0");
    }
    EXPECT_EQ(normal, (QList<QPair<int, int>>{{10, 20}, {100, 151}}));
    const QJsonArray reversedSegments = segments["reversed"].toArray();
    ASSERT_EQ(reversedSegments.size(), 1);
    EXPECT_EQ(reversedSegments[0]["direction"].toString(), "1");
    // Sections count from 0, so with 250 of them the last valid one is 249.
    EXPECT_LT(reversedSegments[0]["end"].toInt(), sections);

    const QJsonObject landmarks = data("road/landmarks?road=shape-starts-250").toObject();
    const struct {
        const char* list;
        int count;
        const char* direction;
    } lists[] = {{"normal", 3, "0"}, {"reversed", 2, "1"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        const QJsonArray list = landmarks[l.list].toArray();
        ASSERT_EQ(list.size(), l.count);
        for (const QJsonValue& landmark : list) {
            EXPECT_TRUE(landmark["section"].isString());
            bool ok = false;
            // The section is sent as text. toInt gives 0 for text that is no number, which would
            // look like a valid section, so ok is checked along with the range.
            const int section = landmark["section"].toString().toInt(&ok);
            EXPECT_TRUE(ok && section >= 0 && section < sections);
            EXPECT_EQ(landmark["direction"].toString(), l.direction);
            EXPECT_FALSE(landmark["name"].toString().isEmpty());
        }
    }

    const QJsonArray riders =
        data("user/active-core?server_uuid=rs-shape-starts-250&page=1&limit=1000")["list"]
            .toArray();
    ASSERT_EQ(riders.size(), 25);
    QSet<QString> uuids, directions;
    int at3456 = 0;
    for (const QJsonValue& rider : riders) {
        SCOPED_TRACE(rider["name"].toString().toStdString());
        uuids << rider["uuid"].toString();
        directions << rider["direction"].toString();
        // Adds 1 for each match, since a bool counts as 0 or 1. Exactly one rider is expected to
        // have this value.
        at3456 += rider["avg_wpk"].toDouble() == 3.456;
        const QString country = rider["country"].toString();
        EXPECT_TRUE(country.size() == 2 && country == country.toLower() &&
                    country.at(0).isLetter());
        bool ok = false;
        const int section = rider["section"].toString().toInt(&ok);
        EXPECT_TRUE(ok && section >= 0 && section < sections);
        EXPECT_EQ(rider["server_uuid"].toString(), "rs-shape-starts-250");
        EXPECT_EQ(rider["road_label"].toString(), "Lakeside Starts");
    }
    EXPECT_EQ(at3456, 1);
    // Fewer than 25 distinct uuids would mean that a rider was listed twice.
    EXPECT_EQ(uuids.size(), 25);
    EXPECT_EQ(directions, (QSet<QString>{"0", "1"}));
    // The road's rider count says the same, and pages split the list.
    int listed = 0;
    for (const QJsonValue& road : data("roads/started").toArray()) {
        if (road["name"] != "shape-starts-250") continue;
        ++listed;
        EXPECT_EQ(road["users"].toString(), "25");
    }
    EXPECT_EQ(listed, 1);
    // Pages count from 1, so page 3 with a limit of 10 skips 20 riders and holds the remaining 5.
    // Its first must be riders[20], which also requires the same order from one request to the
    // next.
    const QJsonArray third =
        data("user/active-core?server_uuid=rs-shape-starts-250&page=3&limit=10")["list"].toArray();
    ASSERT_EQ(third.size(), 5);
    EXPECT_EQ(third[0], riders[20]);

    // The reversed hill has segments both ways; the plain shapes have empty lists.
    const QJsonObject hill = data("segment/all?server_uuid=rs-shape-hill-150").toObject();
    EXPECT_EQ(hill["normal"].toArray().size(), 1);
    EXPECT_EQ(hill["reversed"].toArray().size(), 1);
    EXPECT_TRUE(data("segment/all?server_uuid=rs-shape-flat-40")["normal"].toArray().isEmpty());
}

TEST_F(RoadViewsSimTest, TheLibraryHoldsAnHourAtFractionsOfFtpWithAThirtySecondInterval) {
    const QJsonArray library = data("workouts/library")["library"].toArray();
    // The workout is found by its length, not by name or id, so the library may grow or be
    // reordered without breaking this test.
    QJsonObject hour;
    for (const QJsonValue& w : library)
        if (w["duration"].toInt() == 3600) hour = w.toObject();
    ASSERT_FALSE(hour.isEmpty());
    int total = 0;
    bool thirty = false;
    for (const QJsonValue& interval : hour["intervals"].toArray()) {
        total += interval["duration"].toInt();
        thirty |= interval["duration"].toInt() == 30;
        EXPECT_GT(interval["power"].toDouble(), 0);
        // Power is a fraction of FTP. The limit of 10 catches intervals that were given in watts,
        // such as 250.
        EXPECT_LE(interval["power"].toDouble(), 10);
    }
    // The intervals have to add up to the 3600 seconds that the workout itself states.
    EXPECT_EQ(total, 3600);
    EXPECT_TRUE(thirty);
    EXPECT_EQ(data(QStringLiteral("workouts/%1").arg(hour["id"].toInt()))["name"], hour["name"]);
}

TEST_F(RoadViewsSimTest, PictureHooksSlowOrFailOnePictureOrEvery) {
    const QString one = "img/banners/harbour-loop.png";
    const QString other = "img/banners/col-du-vent.png";

    // The 600 ms delay is checked against 550 to allow for timer slack, and the other picture must
    // be back within 400 to show that the hook touches one path alone.
    sim.web().setImageDelayMs(one, 600);
    const HttpResult slow = get(one);
    EXPECT_EQ(slow.httpStatus, 200);
    EXPECT_GE(slow.elapsedMs, 550);
    EXPECT_LT(get(other).elapsedMs, 400);

    // Every picture stalls; the hook on one path wins over it.
    sim.web().setImageDelayMs("", -1);
    sim.web().setImageDelayMs("/" + one, 100);
    EXPECT_FALSE(get(other, 400).finished);
    EXPECT_TRUE(get(one, 2000).finished);
    sim.web().setImageDelayMs("", 0);
    sim.web().setImageDelayMs(one, 0);
    EXPECT_LT(get(one).elapsedMs, 400);

    // Failing: one, then all, then off again in any order.
    sim.web().failImages(true, one);
    EXPECT_EQ(get(one).httpStatus, 500);
    EXPECT_TRUE(QImage::fromData(get(one).body).isNull());
    EXPECT_EQ(get(other).httpStatus, 200);
    // The switch for all pictures and the one for a single path are kept apart. Turning the first
    // off leaves the second in force, so one still fails until its own switch is cleared.
    sim.web().failImages(true);
    EXPECT_EQ(get(other).httpStatus, 500);
    sim.web().failImages(false);
    EXPECT_EQ(get(other).httpStatus, 200);
    EXPECT_EQ(get(one).httpStatus, 500);
    sim.web().failImages(false, one);
    EXPECT_EQ(get(one).httpStatus, 200);

    // A hook replaces a picture's own slowness; taking it off or clearing the faults brings
    // that back.
    sim.web().setImageDelayMs(Pictures::kSlowBanner, 50);
    EXPECT_LT(get(Pictures::kSlowBanner).elapsedMs, 1000);
    // A delay of 0 removes the hook and does not mean no delay: this banner falls back to its own
    // slowness and is not finished after 600 ms.
    sim.web().setImageDelayMs(Pictures::kSlowBanner, 0);
    EXPECT_FALSE(get(Pictures::kSlowBanner, 600).finished);
    // A delay and a failure are both set, on different pictures, so that clearFaults has to undo
    // both kinds.
    sim.web().setImageDelayMs(Pictures::kSlowBanner, 50);
    sim.web().failImages(true, other);
    sim.clearFaults();
    EXPECT_EQ(get(other).httpStatus, 200);
    EXPECT_FALSE(get(Pictures::kSlowBanner, 600).finished);

    // Every request is logged as it arrives, answered or not.
    EXPECT_EQ(sim.requests(other).size(), 6);
}

TEST_F(RoadViewsSimTest, SegmentHooksSlowOrFailOneRoadOrEvery) {
    const QString harbour = "segment/all?server_uuid=rs-harbour-loop";
    const QString dune = "segment/all?server_uuid=rs-dune-loop";
    // Reads the status inside the envelope and gives -1 for a request that never finished, so a
    // stall cannot be mistaken for an error answer.
    const auto status = [&](const QString& path) {
        const HttpResult result = get(path);
        return result.finished ? parsed(result.body)["status"].toInt() : -1;
    };

    // The hook takes the road's name, while the request names its server, which has rs- in front.
    sim.web().setSegmentsDelayMs(600, "harbour-loop");
    const HttpResult slow = get(harbour);
    EXPECT_GE(slow.elapsedMs, 550);
    // A delayed answer must still be complete, with both of the road's normal segments in it.
    EXPECT_EQ(parsed(slow.body)["data"]["normal"].toArray().size(), 2);
    EXPECT_LT(get(dune).elapsedMs, 400);

    // All stall but the road with its own hook.
    sim.web().setSegmentsDelayMs(-1);
    sim.web().setSegmentsDelayMs(100, "harbour-loop");
    EXPECT_FALSE(get(dune, 400).finished);
    EXPECT_TRUE(get(harbour, 2000).finished);
    sim.web().setSegmentsDelayMs(0);
    sim.web().setSegmentsDelayMs(0, "harbour-loop");
    EXPECT_LT(get(dune).elapsedMs, 400);
    EXPECT_LT(get(harbour).elapsedMs, 400);

    // Failing is an envelope error, as the server sends one.
    sim.web().failSegments(true, "dune-loop");
    // Unlike a picture, which fails with HTTP 500, a segment list fails with HTTP 200 and a 500 in
    // its envelope. A client that looks at the HTTP code alone would miss it.
    EXPECT_EQ(get(dune).httpStatus, 200);
    EXPECT_EQ(status(dune), 500);
    EXPECT_EQ(status(harbour), 200);
    sim.web().failSegments(true);
    EXPECT_EQ(status(harbour), 500);
    // Ending the general failure frees harbour but not dune, whose own switch is still on.
    sim.web().failSegments(false);
    EXPECT_EQ(status(harbour), 200);
    EXPECT_EQ(status(dune), 500);
    sim.web().failSegments(false, "dune-loop");
    EXPECT_EQ(status(dune), 200);

    // Both faults are on at once. If clearFaults left the stall, status would be -1; if it left
    // the failure, 500.
    sim.web().failSegments(true);
    sim.web().setSegmentsDelayMs(-1);
    sim.clearFaults();
    EXPECT_EQ(status(harbour), 200);
    // Other paths never wait on these hooks; unknown servers still answer 404.
    sim.web().setSegmentsDelayMs(-1);
    EXPECT_LT(get("road/landmarks?road=harbour-loop").elapsedMs, 400);
    EXPECT_LT(get("user/active-core?server_uuid=rs-harbour-loop").elapsedMs, 400);
    // The stall is lifted first, so that the question about the unknown server can be answered and
    // the 404 seen.
    sim.web().setSegmentsDelayMs(0);
    EXPECT_EQ(status("segment/all?server_uuid=nope"), 404);

    const auto logged = sim.requests("segment/all");
    ASSERT_FALSE(logged.isEmpty());
    // The unknown server's request was the last one sent, so it must be the newest entry, with its
    // query kept as sent.
    EXPECT_EQ(logged.last().queryItem("server_uuid"), "nope");
}

}  // namespace
}  // namespace nolvi::sim
