// Roads, events, workouts, pictures and node files of the simulator, over real HTTP.

#include "QtTestApp.h"

#include "sim/NodeFiles.h"
#include "sim/Pictures.h"
#include "sim/Simulator.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

namespace nolvi::sim {
namespace {

using test::fetch;
using test::HttpResult;

// A body that is not JSON fails the test with its first 200 bytes as the message, but does not
// stop it: the null document is returned, and lookups in it give empty objects, arrays and
// undefined values.
QJsonDocument parsed(const QByteArray& body) {
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << body.left(200).toStdString();
    return document;
}

// The order of the events is kept, so comparing the result with a list of codes checks sorting and
// paging as well as filtering. An event without a code still takes its place, as an empty string.
QStringList codesOf(const QJsonArray& events) {
    QStringList codes;
    for (const QJsonValue& e : events) codes << e["code"].toString();
    return codes;
}

// GoogleTest builds a new fixture for each test, so every test talks to its own simulator object
// with a fresh login. An account added or a fault cleared in one test therefore stays with that
// test's simulator.
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // A fatal failure here leaves SetUp and skips the test body, so no login is tried against
        // a simulator that did not start.
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        session = login(WebApi::kDemoEmail, WebApi::kDemoPassword);
    }

    // Both values are percent-encoded because a raw ampersand, plus or equals sign would change
    // how the form is split or decoded. A reply without data gives two empty header values, not a
    // failure at this point.
    test::Headers login(const QString& email, const QString& password) {
        const QByteArray form = "email=" + QUrl::toPercentEncoding(email) +
                                "&password=" + QUrl::toPercentEncoding(password);
        const QJsonObject user =
            parsed(fetch(sim.baseUrl() + "auth/login", &form).body)["data"].toObject();
        return {{"uuid", user["uuid"].toString().toUtf8()},
                {"token", user["token"].toString().toUtf8()}};
    }

    // The envelope of an API path fetched with the session.
    QJsonObject api(const QString& path, const test::Headers* headers = nullptr) {
        // A null pointer means the fixture's session, while a pointer to empty headers really
        // sends none. The tests for missing sessions depend on that difference.
        const HttpResult result =
            fetch(sim.baseUrl() + path, nullptr, headers ? *headers : session);
        EXPECT_TRUE(result.finished) << path.toStdString();
        // Refusals also arrive with HTTP 200 on these paths; the 400, 401 or 404 sits in the
        // envelope's own status. Tests of refused requests therefore call this method and read
        // that field.
        EXPECT_EQ(result.httpStatus, 200) << path.toStdString();
        return parsed(result.body).object();
    }
    // For requests that must succeed under the fixture's session. Use api() where a refusal is
    // expected or where another rider's headers are needed.
    QJsonValue data(const QString& path) {
        const QJsonObject envelope = api(path);
        EXPECT_EQ(envelope["status"].toInt(), 200) << path.toStdString();
        return envelope["data"];
    }

    Simulator sim;
    test::Headers session;
};

TEST_F(CatalogTest, EveryCatalogPathNeedsASession) {
    const test::Headers none;
    const test::Headers forged{{"uuid", "1001"}, {"token", "forged"}};
    for (const char* path :
         {"roads/started", "segment/all?server_uuid=rs-harbour-loop",
          "road/landmarks?road=harbour-loop", "user/active-core?page=1&limit=10", "roads/events/",
          "roads/events-upcoming?limit=5", "roads/events-subscribed", "roads/events-completed",
          "workouts/library", "workouts/calendar", "workouts/31"}) {
        SCOPED_TRACE(path);
        // The same path is tried without headers, with a wrong token and with the real session.
        // The last call shows that the 401 came from the session and not from a bad path.
        EXPECT_EQ(api(path, &none)["status"].toInt(), 401);
        EXPECT_EQ(api(path, &forged)["status"].toInt(), 401);
        EXPECT_EQ(api(path)["status"].toInt(), 200);
    }
}

TEST_F(CatalogTest, StartedRoadsAreRunningServersWithTheirSegmentsLandmarksAndRiders) {
    const QJsonArray roads = data("roads/started").toArray();
    // The loop below looks for four different kinds of road, and a fatal check here keeps an empty
    // list from skipping its expectations.
    ASSERT_GE(roads.size(), 4);
    bool loop = false, pointToPoint = false, race = false, groupRide = false;
    for (const QJsonValue& value : roads) {
        const QJsonObject road = value.toObject();
        SCOPED_TRACE(road["label"].toString().toStdString());
        EXPECT_EQ(road["ip"].toString(), "127.0.0.1");
        // The ports must be JSON strings: toString() on a number gives an empty string, so a
        // numeric port would fail here.
        EXPECT_EQ(road["tcpPort"].toString(), QString::number(sim.roadWsPort()));
        EXPECT_EQ(road["udpPort"].toString(), QString::number(sim.roadUdpPort()));
        // This guards the conversion further down, where a numeric count would read as an empty
        // string and then as 0 riders.
        EXPECT_TRUE(road["users"].isString());
        EXPECT_FALSE(road["uuid"].toString().isEmpty());
        EXPECT_FALSE(road["nodes_version"].toString().isEmpty());
        EXPECT_TRUE(road["banner_url"].toString().startsWith(sim.baseUrl() + "img/"));
        // With the default of 0, a road without a type would pass for a loop or a point-to-point
        // road; -1 matches none of the four kinds.
        const int type = road["type"].toInt(-1);
        loop |= type == 0 && road["shape"].toInt() != 0;
        pointToPoint |= type == 0 && road["shape"].toInt() == 0;
        race |= type == 1 && road["event_status"].toInt() == 1;
        groupRide |= type == 3;

        // The rider count and the riders list agree; pages split it.
        const QString uuid = road["uuid"].toString();
        const int users = road["users"].toString().toInt();
        // The large limit puts the riders of one server on a single page, so the size of the list
        // can be compared with the count in the road entry.
        const QJsonObject riders =
            data("user/active-core?server_uuid=" + uuid + "&page=1&limit=1000").toObject();
        EXPECT_EQ(riders["list"].toArray().size(), users);
        for (const QJsonValue& rider : riders["list"].toArray())
            EXPECT_EQ(rider["server_uuid"].toString(), uuid);
        // Pages count from 1, so page 2 with a limit of 2 starts at index 2 of the full list. Its
        // first rider must equal the third one fetched above, which also shows that the order is
        // stable between requests.
        if (users > 2) {
            const QJsonArray second =
                data("user/active-core?server_uuid=" + uuid + "&page=2&limit=2")["list"].toArray();
            ASSERT_EQ(second.size(), 2);
            EXPECT_EQ(second[0], riders["list"].toArray()[2]);
        }
        EXPECT_TRUE(data("segment/all?server_uuid=" + uuid)["normal"].isArray());
        EXPECT_TRUE(data("road/landmarks?road=" + road["name"].toString())["normal"].isArray());
    }
    // The flags are gathered over the whole list, since no single road can be of every kind.
    EXPECT_TRUE(loop && pointToPoint && race && groupRide);

    // The point-to-point road has no reversed segments at all, not an empty list.
    const QJsonObject segments = data("segment/all?server_uuid=rs-col-du-vent").toObject();
    // The key itself has to be tested, because toArray() on a missing key also gives an empty
    // array and would hide the difference.
    EXPECT_FALSE(segments.contains("reversed"));
    EXPECT_EQ(data("segment/all?server_uuid=rs-harbour-loop")["reversed"].toArray().size(), 1);
    EXPECT_EQ(data("road/landmarks?road=harbour-loop")["reversed"][0]["section"].toString(), "880");

    // Unknown ones are envelope errors, not empty data.
    EXPECT_EQ(api("segment/all?server_uuid=nope")["status"].toInt(), 404);
    EXPECT_EQ(api("road/landmarks?road=nope")["status"].toInt(), 404);
    EXPECT_EQ(api("user/active-core?server_uuid=nope&page=1&limit=10")["status"].toInt(), 404);
    // Page 0 is a malformed request and gives 400, whereas a well-formed request for an unknown
    // server gives 404.
    EXPECT_EQ(api("user/active-core?page=0&limit=10")["status"].toInt(), 400);
}

TEST_F(CatalogTest, AllEventsSplitByStateAndTheRidersSignUps) {
    const QJsonObject events = data("roads/events/").toObject();
    for (const char* key : {"featured", "upcoming", "completed", "subscribed"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(events[key].toArray().isEmpty());
    }
    for (const QJsonValue& e : events["completed"].toArray()) {
        EXPECT_EQ(e["event_status"].toInt(), 2);
        // A negative start_in means that the start already lies in the past.
        EXPECT_LT(e["start_in"].toInt(), 0);
    }
    for (const QJsonValue& e : events["upcoming"].toArray()) EXPECT_NE(e["event_status"], 2);
    // Two sign-ups and the demo rider's own race.
    EXPECT_EQ(codesOf(events["subscribed"].toArray()),
              (QStringList{"SUNRISESPR", "WINDSOCIAL", "DEMORACE01"}));
    // Just the first two featured events are fixed; mid() leaves the rest of the list free to
    // grow.
    EXPECT_EQ(codesOf(events["featured"].toArray()).mid(0, 2),
              (QStringList{"SUNRISESPR", "SUMMITCHAL"}));

    // Another rider has signed up for nothing.
    sim.web().addAccount("other@nolvi.test", "pw-other");
    const test::Headers other = login("other@nolvi.test", "pw-other");
    // This goes through api() because data() would send the demo rider's session and return that
    // rider's sign-ups.
    const QJsonObject theirs = api("roads/events/", &other)["data"].toObject();
    EXPECT_TRUE(theirs["subscribed"].toArray().isEmpty());
    EXPECT_TRUE(
        api("roads/events-subscribed?limit=20&offset=0", &other)["data"].toArray().isEmpty());
}

TEST_F(CatalogTest, PagedEventListsFilterSortAndPage) {
    // The codes are expected in exact order. With limit=3 and offset=1, for example, the event
    // with the most subscribers is skipped and the second to fourth are listed. An offset past the
    // last match gives an empty list, not an error: the same filter finds ALPINECLAS at offset 0
    // and nothing at offset 40. Name matching ignores case, as alp and ALP both find ALPINECLAS,
    // and both %20 and + stand for a blank.
    const struct {
        const char* query;
        QStringList codes;
    } cases[] = {
        {"roads/events-upcoming?limit=8&offset=0&order=start_at&direction=asc",
         {"HARBOURCRT", "WINDGROUP1", "SUNRISESPR", "HARBOURTT1", "WINDSOCIAL", "LASTRIDER1",
          "NIGHTCRIT1", "QUARRYDASH"}},
        {"roads/events-upcoming?limit=3&offset=1&order=subscribers_count&direction=desc",
         {"ALPANDBACK", "EVC0000647", "EVR0000634"}},
        {"roads/events-upcoming?limit=3&offset=0&order=name&direction=asc&type=group_ride",
         {"ALPINESOC1", "AUTUMNCLAS", "EVG0000617"}},
        {"roads/events-upcoming?limit=20&offset=0&type=challenge&subscribers=40",
         {"SUMMITCHAL", "EVC0000647"}},
        {"roads/events-completed?limit=20&offset=0&order=start_at&direction=desc&type=timetrial",
         {"ALPSPRINTT", "EVT0000703", "EVT0000711", "EVT0000719"}},
        {"roads/events-completed?limit=20&offset=40&name=alp&subscribers=10&order=length"
         "&direction=desc&type=race",
         {}},
        {"roads/events-completed?limit=20&offset=0&name=alp&subscribers=10&order=length"
         "&direction=desc&type=race",
         {"ALPINECLAS"}},
        {"roads/events-completed?limit=20&offset=0&name=ALP&order=elevation&direction=asc",
         {"ALPSPRINTT", "ALPEELIM01", "ALPINECLAS"}},
        // An encoded ampersand and blanks stay inside the name.
        {"roads/events-upcoming?limit=20&offset=0&name=Alp%20%26%20Back", {"ALPANDBACK"}},
        {"roads/events-upcoming?limit=20&offset=0&name=Alp+%26+Back&type=race", {"ALPANDBACK"}},
        {"roads/events-subscribed?limit=1&offset=1", {"WINDSOCIAL"}},
        {"roads/events-upcoming?limit=2&offset=100", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const QJsonArray page = data(c.query).toArray();
        EXPECT_EQ(codesOf(page), c.codes);
        // The type filter is part of the query, but the replies must not carry a field called
        // kind.
        for (const QJsonValue& e : page) EXPECT_FALSE(e.toObject().contains("kind"));
    }
    // One bad value per query: an unknown sort key, a zero limit, a negative offset, an unknown
    // direction, an unknown type and a count that is no number. They must be refused, not replaced
    // by defaults.
    for (const char* bad :
         {"roads/events-upcoming?limit=20&offset=0&order=speed", "roads/events-upcoming?limit=0",
          "roads/events-upcoming?limit=20&offset=-1", "roads/events-upcoming?direction=up",
          "roads/events-completed?type=sprint", "roads/events-upcoming?subscribers=many"}) {
        SCOPED_TRACE(bad);
        const QJsonObject envelope = api(bad);
        EXPECT_EQ(envelope["status"].toInt(), 400);
        EXPECT_TRUE(envelope["error_messages"].isObject());
    }
}

TEST_F(CatalogTest, WorkoutsComeAsLibraryListsAndOneCalendarShape) {
    const QJsonObject library = data("workouts/library").toObject();
    for (const char* key : {"library", "uploads", "calendar"}) {
        SCOPED_TRACE(key);
        // Entries of these lists are read by index below, so an empty list ends the test here with
        // the key in the trace.
        ASSERT_FALSE(library[key].toArray().isEmpty());
    }
    const QJsonObject first = library["library"][0].toObject();
    EXPECT_EQ(first["intervals"][1]["power"].toDouble(), 213);
    int total = 0;
    for (const QJsonValue& interval : first["intervals"].toArray())
        total += interval["duration"].toInt();
    // The workout's duration is the sum of its intervals, so changing an interval in the catalog
    // means changing the total too.
    EXPECT_EQ(first["duration"].toInt(), total);
    EXPECT_FALSE(first.contains("initialIntervals"));
    EXPECT_EQ(library["uploads"][0]["source"].toInt(), 1);
    // The icon address is already absolute and is fetched as it stands, without the base URL in
    // front.
    EXPECT_EQ(fetch(first["icon_url"].toString()).httpStatus, 200);

    const QJsonValue calendar = data("workouts/calendar");
    // The calendar is an object that holds its list under a key of the same name, not a bare
    // array.
    ASSERT_TRUE(calendar.isObject());
    const QJsonArray planned = calendar["calendar"].toArray();
    ASSERT_EQ(planned.size(), 2);
    for (const QJsonValue& workout : planned) {
        EXPECT_EQ(workout["source"].toInt(), 3);
        // Start times are compared with the clock at the time of the run, so planned workouts have
        // to be dated relative to now. A fixed date would fail once it had passed.
        EXPECT_GT(workout["start_at"].toInteger(), QDateTime::currentSecsSinceEpoch());
        EXPECT_FALSE(workout.toObject().contains("start_day_offset"));
    }
    EXPECT_EQ(data("workouts/31")["name"].toString(), first["name"].toString());
}

TEST_F(CatalogTest, PicturesDecodeAndMisbehaveWhereNamed) {
    // Pictures are fetched without session headers. The timeout can be shortened for a picture
    // that is expected not to finish.
    const auto picture = [&](const char* path, int timeoutMs = 5000) {
        return fetch(sim.baseUrl() + path, nullptr, {}, timeoutMs);
    };
    // Two pictures with the same last path segment are different pictures.
    const HttpResult a = picture(Pictures::kSharedNameA);
    const HttpResult b = picture(Pictures::kSharedNameB);
    const QImage imageA = QImage::fromData(a.body, "PNG");
    const QImage imageB = QImage::fromData(b.body, "PNG");
    // Reading a pixel of a null image is not valid, so decoding has to succeed before the
    // comparison below.
    ASSERT_FALSE(imageA.isNull());
    ASSERT_FALSE(imageB.isNull());
    EXPECT_EQ(imageA.size(), QSize(320, 160));
    // A differing pixel proves that two pictures are served; a client that keyed its cache by file
    // name alone would show one in place of the other.
    EXPECT_NE(imageA.pixel(2, 2), imageB.pixel(2, 2));
    EXPECT_EQ(QImage::fromData(picture("img/avatars/rider-1.png").body).size(), QSize(128, 128));
    EXPECT_EQ(picture("img/banners/none.png").httpStatus, 404);

    const HttpResult broken = picture(Pictures::kBrokenBanner);
    EXPECT_EQ(broken.httpStatus, 200);
    // The reply looks successful by its HTTP status, and the damage shows only when the body is
    // decoded.
    EXPECT_TRUE(QImage::fromData(broken.body).isNull());

    // Slowness belongs to the picture: clearing the test faults leaves it.
    sim.clearFaults();
    const HttpResult slow = picture(Pictures::kSlowBanner);
    EXPECT_TRUE(slow.finished);
    // The 50 ms of slack allow for timers that fire slightly early or measure coarsely.
    EXPECT_GE(slow.elapsedMs, Pictures::kSlowMs - 50);
    EXPECT_FALSE(QImage::fromData(slow.body).isNull());
    // The short timeout keeps the test quick: the request is given up after 400 ms and must still
    // be unfinished.
    EXPECT_FALSE(picture(Pictures::kStalledBanner, 400).finished);
    EXPECT_LT(picture("img/icons/workout-1.png").elapsedMs, 1000);

    // Every banner the lists name is served.
    QStringList banners;
    for (const QJsonValue& road : data("roads/started").toArray())
        banners << road["banner_url"].toString();
    for (const QJsonValue& e : data("roads/events/")["upcoming"].toArray())
        banners << e["banner_url"].toString();
    for (const QString& url : banners) {
        bool known = false;
        // The addresses are looked up in the picture table and not fetched, because the stalled
        // banner is among them and a request for it would run into its timeout.
        for (const Picture& p : Pictures::all()) known |= url == sim.baseUrl() + p.path;
        EXPECT_TRUE(known) << url.toStdString();
    }
    // The awkward pictures must really appear in the lists, or a client that shows those lists
    // would never meet them.
    EXPECT_TRUE(banners.contains(sim.baseUrl() + Pictures::kSharedNameA));
    EXPECT_TRUE(banners.contains(sim.baseUrl() + Pictures::kStalledBanner));
}

// The rows stay empty unless the download succeeded; the status is the HTTP one, as node files
// have no envelope.
struct Rows {
    QJsonArray rows;
    int status = 0;
};

TEST_F(CatalogTest, NodeFilesHoldRoadsWithClimbsInBothDirections) {
    // No session: node files are plain downloads.
    const auto nodes = [&](const QString& road, const char* direction, const char* type = "ride") {
        const HttpResult result = fetch(sim.baseUrl() + WebApi::kNodesPath + "?name=" + road +
                                        "&type=" + type + "&direction=" + direction);
        Rows out;
        out.status = result.httpStatus;
        // The body is parsed only after a 200, since parsed() fails the test on a body that is not
        // JSON and some callers expect an error status.
        if (result.httpStatus == 200) out.rows = parsed(result.body).array();
        return out;
    };
    const struct {
        const char* road;
        int rows;
        int columns;
        bool loop;
        double minClimb;  // metres gained on the biggest climb
    } roads[] = {
        {NodeFiles::kLoopRoad, NodeFiles::kLoopRows, 28, true, 80},
        {NodeFiles::kPointToPointRoad, NodeFiles::kPointToPointRows, 30, false, 450},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        const QJsonArray normal = nodes(r.road, "normal").rows;
        const QJsonArray reversed = nodes(r.road, "reversed", "race").rows;
        // The last row is read by index later, so the row count has to be right before going on.
        ASSERT_EQ(normal.size(), r.rows);
        ASSERT_EQ(reversed.size(), r.rows);
        // The starting value of lowest is far above the heights, so the first row replaces it. The
        // climb is the largest rise above the lowest point passed so far: heights of 10, 4, 90 and
        // 50 give 86.
        double distance = 0, lowest = 1e9, climb = 0, steepest = 0;
        for (int i = 0; i < r.rows; ++i) {
            const QJsonArray row = normal[i].toArray();
            ASSERT_EQ(row.size(), r.columns) << i;
            EXPECT_EQ(row[0].toInt(-1), i);
            // Column 0 counts up and column 27 counts down to 0. In a file of 100 rows, the first
            // row holds 0 and 99, the last 99 and 0.
            EXPECT_EQ(row[27].toInt(-1), r.rows - 1 - i);
            // Each row must start at the distance where the previous one ended, from column 22,
            // and the first at 0. The tolerance grows with the distance to allow for rounding: at
            // 10000 it is 0.06.
            EXPECT_NEAR(row[21].toDouble(), distance, 0.05 + distance * 1e-6) << i;
            distance = row[22].toDouble();
            const double z = row[3].toDouble();
            // The lowest point is updated before the climb, so a new low counts as a climb of 0
            // and never as a negative one.
            lowest = std::min(lowest, z);
            climb = std::max(climb, z - lowest);
            steepest = std::max(steepest, row[20].toDouble());
            // The edges lie half the width either side of the centre.
            EXPECT_NEAR(std::hypot(row[12].toDouble() - row[15].toDouble(),
                                   row[13].toDouble() - row[16].toDouble()),
                        row[4].toDouble(), 0.01);
        }
        EXPECT_GT(climb, r.minClimb);
        EXPECT_GT(steepest, 0.05);
        const QJsonArray firstRow = normal[0].toArray(), lastRow = normal[r.rows - 1].toArray();
        if (r.loop) {
            // The ends of a loop must meet at nearly the same height, or riders would jump when a
            // new lap begins.
            EXPECT_NEAR(firstRow[3].toDouble(), lastRow[3].toDouble(), 1.0);
        }

        // The other direction starts where this one ends and climbs where it descends.
        const QJsonArray back = reversed[0].toArray();
        // Reversed files are numbered from 0 again; they do not keep the row numbers of the normal
        // direction.
        EXPECT_EQ(back[0].toInt(-1), 0);
        EXPECT_EQ(back[1].toDouble(), lastRow[1].toDouble());
        EXPECT_EQ(back[2].toDouble(), lastRow[2].toDouble());
        // Riding the other way turns a slope of 0.05 into -0.05 at the same place.
        EXPECT_EQ(back[20].toDouble(), -lastRow[20].toDouble());
        // The two edges change places as well, so the reversed row's column 12 holds what column
        // 15 held.
        EXPECT_EQ(back[12].toDouble(), lastRow[15].toDouble());
    }

    // This is fetched directly, not through the helper above, because parsed() would fail the test
    // on the broken JSON that is wanted here.
    const HttpResult broken =
        fetch(sim.baseUrl() + WebApi::kNodesPath + "?name=" + NodeFiles::kBrokenRoad +
              "&type=ride&direction=normal");
    EXPECT_EQ(broken.httpStatus, 200);
    EXPECT_FALSE(broken.body.isEmpty());
    EXPECT_TRUE(QJsonDocument::fromJson(broken.body).isNull());
    // Here the HTTP status itself carries the error: 404 for an unknown road, 400 for a direction
    // or type that is not supported.
    EXPECT_EQ(nodes("nowhere", "normal").status, 404);
    EXPECT_EQ(nodes(NodeFiles::kLoopRoad, "sideways").status, 400);
    EXPECT_EQ(nodes(NodeFiles::kLoopRoad, "normal", "walk").status, 400);

    // Every started road names a node file the simulator serves.
    for (const QJsonValue& road : data("roads/started").toArray()) {
        const QString name = road["name"].toString();
        const char* direction = road["flipped"].toString() == "1" ? "reversed" : "normal";
        // The base URL is cut off by length and put back, so the request goes to this simulator
        // even if the entry names another host of the same length.
        const HttpResult file =
            fetch(sim.baseUrl() + road["nodes_url"].toString().mid(sim.baseUrl().size()));
        EXPECT_EQ(file.httpStatus, 200) << name.toStdString();
        EXPECT_TRUE(road["nodes_url"].toString().contains("direction=" + QString(direction)));
        // Type 0 uses the ride file and other types use the race file, so a group ride of type 3
        // also asks for type=race.
        EXPECT_TRUE(road["nodes_url"].toString().contains(road["type"].toInt() ? "type=race"
                                                                               : "type=ride"));
    }
}

}  // namespace
}  // namespace nolvi::sim
