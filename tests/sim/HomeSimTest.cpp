// The simulator's dashboard and gear worlds: the community feed growing on the events' clock, the
// number of riders online and their pages, the riders' profiles, the workouts' roads, owned and
// equipped gear, avatars and their pictures, and the hooks that fail the lists. Over real HTTP.

#include "QtTestApp.h"
#include "SimPeers.h"

#include "sim/Pictures.h"
#include "sim/Simulator.h"
#include "sim/WebApi.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace nolvi::sim {
namespace {

// Runs against a Simulator of its own: GoogleTest builds a new fixture for each test, so equipped
// gear, deleted workouts, faults or a moved clock in one test cannot reach the next. The helpers
// return parsed envelopes, and the tests compare the "status" member inside them rather than the
// HTTP status, except for pictures.
class HomeSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // against a simulator that did not start or with an empty token.
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        demo = test::login(sim.baseUrl());
        ASSERT_FALSE(demo.token.isEmpty());
    }

    // The envelope of a GET with `session` (the demo rider's when null).
    QJsonObject get(const QString& pathAndQuery, const test::Session* session = nullptr) {
        // A null session means the demo rider, while a Session with empty fields means nobody: the
        // two ifs below then leave the headers out, which is how the 401 cases are asked.
        const test::Session& s = session ? *session : demo;
        QNetworkRequest request(QUrl(sim.baseUrl() + pathAndQuery));
        if (!s.uuid.isEmpty()) request.setRawHeader("uuid", s.uuid.toUtf8());
        if (!s.token.isEmpty()) request.setRawHeader("token", s.token.toUtf8());
        // The manager is the reply's QObject parent and must be declared first. Locals are
        // destroyed in reverse order, so the unique_ptr frees the reply before the manager goes;
        // the other way round the reply would be deleted twice.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        EXPECT_TRUE(test::pumpUntil([&] { return reply->isFinished(); }));
        // A body that is no JSON object parses to an empty object, whose "status" reads as 0. A
        // comparison with 200, 404 or 500 therefore fails instead of crashing.
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // The envelope of a form POST with `session` (the demo rider's when null); an empty object
    // when no answer came within `waitMs`.
    QJsonObject post(const QString& path, const QByteArray& form,
                     const test::Session* session = nullptr, int waitMs = 5000) {
        const test::Session& s = session ? *session : demo;
        QNetworkRequest request(QUrl(sim.baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // Unlike get(), both headers are set even when the session is empty, so a post without a
        // session carries two empty values.
        request.setRawHeader("uuid", s.uuid.toUtf8());
        request.setRawHeader("token", s.token.toUtf8());
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.post(request, form));
        // Running out of time is a result here and not a test failure, because the test of a
        // withheld answer waits for exactly that. A caller that expects an answer notices through
        // the missing "status".
        if (!test::pumpUntil([&] { return reply->isFinished(); }, waitMs)) return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    // The HTTP status and content type of a plain GET.
    std::pair<int, QByteArray> fetchPicture(const QString& url) {
        // Takes a whole address and sends no uuid or token, because the addresses come ready-made
        // out of the answers and pictures are fetched without a session.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(test::pumpUntil([&] { return reply->isFinished(); }));
        const QByteArray body = reply->readAll();
        QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        // A JPEG that says so is "image/jpeg"; bytes that are no JPEG under that type are not.
        if (type == "image/jpeg" && !body.startsWith("\xff\xd8\xff")) type = "not a JPEG";
        // The status is 0 when no HTTP answer came, since the attribute is then an invalid
        // QVariant. Types other than "image/jpeg" are passed on as the header gave them, without a
        // look at the bytes.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), type};
    }
    QJsonArray equipped(const test::Session* session = nullptr) {
        return get("user/equipped-products", session)["data"].toArray();
    }

    // The limit of 1000 is far above the 45 riders online, so the whole list arrives as one page
    // and can be indexed and counted without paging.
    static constexpr const char* kRiders = "user/active-core?&limit=1000&include_bots=0";
    static constexpr const char* kFeed = "community-event/get-list?type=0";

    Simulator sim;
    test::Session demo;
};

TEST_F(HomeSimTest, FeedIsNewestFirstAndGrowsEvery15SecondsOfTheClock) {
    const qint64 start = 1'800'000'000;  // a multiple of 15
    // Seven seconds past a multiple of 15 shows the rounding: the newest item must carry the time
    // 1800000000 and not 1800000007.
    sim.web().setEventNow(start + 7);
    const QJsonObject envelope = get(kFeed);
    ASSERT_EQ(envelope["status"].toInt(), 200);
    const QJsonArray first = envelope["data"].toArray();
    // Fatal, because the lines below index into the array. With this length the oldest item lies
    // 15 * (kFeedLength - 1) seconds before the newest.
    ASSERT_EQ(first.size(), WebApi::kFeedLength);
    EXPECT_EQ(first[0]["time"].toInteger(), start);
    for (qsizetype i = 1; i < first.size(); ++i)
        EXPECT_EQ(first[i - 1]["time"].toInteger() - first[i]["time"].toInteger(), 15) << i;
    const QJsonObject item = first[0].toObject();
    // Checks presence alone, as a member may be there and still be null: "challenge" is null in
    // the record that TheMadeUpRecordsAreSteady compares.
    for (const char* key : {"uuid", "user", "road", "challenge", "type", "text", "time"})
        EXPECT_TRUE(item.contains(key)) << key;
    EXPECT_FALSE(item["user"]["short_name"].toString().isEmpty());
    EXPECT_EQ(item["user"]["country"]["code1"].toString().size(), 2);
    EXPECT_FALSE(item["road"]["name"].toString().isEmpty());
    EXPECT_TRUE(item["text"].toString().endsWith(item["road"]["label"].toString()));

    // 14 s on: the same feed; 15 s on: one more at the top, the rest moved down by one.
    sim.web().setEventNow(start + 14);
    // Comparing whole arrays also shows that a record is not made up afresh per request.
    // 1800000007 and 1800000014 both lie in the 15 seconds that begin at 1800000000.
    EXPECT_EQ(get(kFeed)["data"].toArray(), first);
    sim.web().setEventNow(start + 15);
    const QJsonArray next = get(kFeed)["data"].toArray();
    ASSERT_EQ(next.size(), WebApi::kFeedLength);
    EXPECT_EQ(next[0]["time"].toInteger(), start + 15);
    EXPECT_NE(next[0]["uuid"], first[0]["uuid"]);
    // The complete item is compared, so its uuid, rider, road and text must stay the same when it
    // moves down a place.
    EXPECT_EQ(next[1], first[0]);
}

TEST_F(HomeSimTest, RidersOnlineAreCountedAndPagedOverTheRunningRoads) {
    const QJsonObject number = get("user/active-number?include_bots=0");
    ASSERT_EQ(number["status"].toInt(), 200);
    EXPECT_EQ(number["data"].toInt(), 45);

    const QJsonObject page = get(kRiders)["data"].toObject();
    EXPECT_EQ(page["page"].toInt(), 1);
    const QJsonArray riders = page["list"].toArray();
    ASSERT_EQ(riders.size(), 45);
    // The uuids of the roads now running. Each rider's "server_uuid" must be one of them,
    // otherwise the list would place a rider on a road that "roads/started" does not show.
    QSet<QString> running;
    for (const QJsonValue& road : get("roads/started")["data"].toArray())
        running.insert(road["uuid"].toString());
    // A set, so that a rider listed twice makes it smaller than the 45 entries of the list.
    QSet<QString> uuids;
    int nameless = 0;
    int noSection = 0;
    for (const QJsonValue& rider : riders) {
        for (const char* key : {"section", "direction", "uuid", "name", "country", "avg_wpk",
                                "distance", "weight", "server_uuid", "road_name", "road_label"})
            EXPECT_TRUE(rider.toObject().contains(key)) << key;
        // The type is checked apart from the content: toString() gives an empty string for a JSON
        // number, which would be counted below as a missing section.
        EXPECT_TRUE(rider["section"].isString());
        EXPECT_TRUE(rider["direction"].isString());
        EXPECT_TRUE(running.contains(rider["server_uuid"].toString()))
            << rider["server_uuid"].toString().toStdString();
        uuids.insert(rider["uuid"].toString());
        nameless += rider["name"].toString().isEmpty();
        // Set by toInt(): it stays false for an empty text as well as for one that is no whole
        // number. The list holds one such rider and one without a name, so that a reader of the
        // list has to cope with both.
        bool whole = false;
        rider["section"].toString().toInt(&whole);
        noSection += !whole;
    }
    EXPECT_EQ(uuids.size(), 45);
    EXPECT_TRUE(uuids.contains(demo.uuid));
    EXPECT_EQ(nameless, 1);
    EXPECT_EQ(noSection, 1);
    EXPECT_EQ(riders[WebApi::kOnlineDemoIndex]["name"].toString(), WebApi::kDemoShortName);

    // Paged as every list: 40 a page gives 40 and 5.
    const QString paged = "user/active-core?include_bots=0&limit=40&page=%1";
    EXPECT_EQ(get(paged.arg(1))["data"].toObject()["list"].toArray().size(), 40);
    const QJsonArray second = get(paged.arg(2))["data"].toObject()["list"].toArray();
    ASSERT_EQ(second.size(), 5);
    // Rider 40 of the long list, counted from 0, opens the second page of 40. The order is thus
    // the same whatever the limit, and nobody is skipped or repeated at the page break.
    EXPECT_EQ(second[0], riders[40]);
}

TEST_F(HomeSimTest, OneRoadsRidersStayAsTheyWere) {
    const QJsonArray roads = get("roads/started")["data"].toArray();
    ASSERT_FALSE(roads.isEmpty());
    const QString uuid = roads[0]["uuid"].toString();
    const QJsonArray riders =
        get("user/active-core?server_uuid=" + uuid + "&page=1&limit=1000")["data"]
            .toObject()["list"]
            .toArray();
    // The road gives its number of riders as a string, hence toString() before toInt(). It has to
    // agree with the number of riders listed when asking for that road's server.
    EXPECT_EQ(riders.size(), roads[0]["users"].toString().toInt());
    for (const QJsonValue& rider : riders) EXPECT_EQ(rider["server_uuid"].toString(), uuid);
}

TEST_F(HomeSimTest, ListsNeedASessionAndTheFeedItsType) {
    // A default Session has an empty uuid and token, so get() sends neither header.
    const test::Session none;
    for (const char* path : {kFeed, "user/active-number?include_bots=0", kRiders})
        EXPECT_EQ(get(path, &none)["status"].toInt(), 401) << path;
    // Asked as the demo rider, so that the refusal concerns the type and not the session: 2 is
    // refused, and so is leaving the type out.
    EXPECT_EQ(get("community-event/get-list?type=2")["status"].toInt(), 400);
    EXPECT_EQ(get("community-event/get-list")["status"].toInt(), 400);
}

TEST_F(HomeSimTest, FailedListsAnswerAnEnvelope500UntilFaultsAreCleared) {
    // One switch fails all three lists, and clearFaults() takes it back. The 500 is read from the
    // envelope, so the body has to be a regular JSON answer even while failing.
    sim.web().failHomeLists(true);
    for (const char* path : {kFeed, "user/active-number?include_bots=0", kRiders})
        EXPECT_EQ(get(path)["status"].toInt(), 500) << path;
    sim.web().clearFaults();
    for (const char* path : {kFeed, "user/active-number?include_bots=0", kRiders})
        EXPECT_EQ(get(path)["status"].toInt(), 200) << path;
}

TEST_F(HomeSimTest, ARiderOnlineHasAProfileAndRides) {
    const QJsonArray riders = get(kRiders)["data"].toObject()["list"].toArray();
    const QString uuid = riders[3]["uuid"].toString();
    const QJsonObject profile = get("user/other?uuid=" + uuid);
    ASSERT_EQ(profile["status"].toInt(), 200);
    const QJsonObject user = profile["data"].toObject();
    // The list carries one name and the profile two, so they are joined with a blank for the
    // comparison.
    EXPECT_EQ(user["fname"].toString() + " " + user["lname"].toString(),
              riders[3]["name"].toString());
    EXPECT_EQ(user["country"]["code1"].toString(), riders[3]["country"].toString());
    EXPECT_TRUE(user["avatar"]["asset_id"].toInt() > 0);
    EXPECT_TRUE(user["avatar"].toObject().contains("gender"));
    EXPECT_TRUE(user["products"].isArray());

    const QJsonObject page = get("activities?page=1&limit=20&uuid=" + uuid)["data"].toObject();
    EXPECT_EQ(page["page"].toInt(), 1);
    const QJsonArray rides = page["list"].toArray();
    ASSERT_FALSE(rides.isEmpty());
    // Holds because the rider's rides all fit in one page of 20. A rider with more would need the
    // pages added up, both for this count and for the distance below.
    EXPECT_EQ(user["activities"].toInt(), rides.size());
    qint64 distance = 0;
    for (const QJsonValue& ride : rides) {
        for (const char* key : {"id", "minutes", "distance", "climbed", "avg_power", "start"})
            EXPECT_TRUE(ride.toObject().contains(key)) << key;
        EXPECT_FALSE(ride["road"]["name"].toString().isEmpty());
        distance += ride["distance"].toInteger();
    }
    // The profile's total must be the sum of the rides listed, so changing the made-up rides means
    // changing the profile with them.
    EXPECT_EQ(user["distance"].toInteger(), distance);

    // The demo rider's own history with its uuid is the kept one.
    EXPECT_EQ(get("activities?page=1&limit=20&uuid=" + demo.uuid)["data"]
                  .toObject()["list"]
                  .toArray()
                  .size(),
              20);
}

TEST_F(HomeSimTest, AnUnknownRiderIsNotFound) {
    // The second value decodes to "6001&x=1". 6001 is a rider who exists, so a 404 shows that the
    // decoded value is looked up whole and not cut at the "&". "a%20b" decodes to "a b".
    for (const QString uuid : {"9999999", "6001%26x%3D1", "a%20b", ""}) {
        EXPECT_EQ(get("user/other?uuid=" + uuid)["status"].toInt(), 404) << uuid.toStdString();
        // Without a uuid the profile is not found; for the activities no answer is laid down here,
        // so the empty value skips that check.
        if (!uuid.isEmpty()) {
            EXPECT_EQ(get("activities?page=1&limit=20&uuid=" + uuid)["status"].toInt(), 404)
                << uuid.toStdString();
        }
    }
}

TEST_F(HomeSimTest, AWorkoutsRoadIsRunningGoneOrFoundOnlyById) {
    // A road has both an id and a uuid, and they are collected separately because a workout's road
    // may match a running one by the first and not by the second.
    QSet<int> runningIds;
    QSet<QString> runningUuids;
    for (const QJsonValue& road : get("roads/started")["data"].toArray()) {
        runningIds.insert(road["id"].toInt());
        runningUuids.insert(road["uuid"].toString());
    }
    // Tells whether the id and the uuid of the workout's road are expected among the running
    // roads. True and false together stand for a road that runs under another uuid, so it has to
    // be looked up by id.
    struct Case {
        int workout;
        bool idRuns;
        bool uuidRuns;
    };
    for (const Case& c : {Case{31, true, true}, Case{32, true, true}, Case{36, true, true},
                          Case{37, true, true}, Case{WebApi::kWorkoutGoneRoad, false, false},
                          Case{WebApi::kWorkoutMovedRoad, true, false}}) {
        // The answer is 200 with a named road even when that road is not running; whoever asks
        // finds that out by comparing with "roads/started". A workout that does not exist gives
        // 404 instead.
        const QJsonObject envelope = get(QStringLiteral("roads/workout/%1").arg(c.workout));
        ASSERT_EQ(envelope["status"].toInt(), 200) << c.workout;
        const QJsonObject road = envelope["data"].toObject();
        EXPECT_FALSE(road["name"].toString().isEmpty()) << c.workout;
        EXPECT_EQ(runningIds.contains(road["id"].toInt()), c.idRuns) << c.workout;
        EXPECT_EQ(runningUuids.contains(road["uuid"].toString()), c.uuidRuns) << c.workout;
    }
    EXPECT_EQ(get("roads/workout/999")["status"].toInt(), 404);
}

TEST_F(HomeSimTest, OnlyOwnUploadsAreDeletedAndStayDeleted) {
    // Reads demo at the time of each call, because it captures this and not the session. The calls
    // after the new login below therefore send the new token.
    const auto call = [this](const QByteArray& method, const QString& path) {
        QNetworkRequest request(QUrl(sim.baseUrl() + path));
        request.setRawHeader("uuid", demo.uuid.toUtf8());
        request.setRawHeader("token", demo.token.toUtf8());
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method));
        EXPECT_TRUE(test::pumpUntil([&] { return reply->isFinished(); }));
        return QJsonDocument::fromJson(reply->readAll()).object()["status"].toInt();
    };
    // Workout 31 is not the rider's upload: 403 says that it exists but may not be deleted, and
    // the last line checks that it is still there. Workout 36 is an upload, so it goes once and is
    // then 404.
    EXPECT_EQ(call("DELETE", "workouts/31"), 403);
    EXPECT_EQ(call("DELETE", "workouts/36"), 200);
    EXPECT_EQ(call("DELETE", "workouts/36"), 404);
    // A new session, to show that the deletion is kept with the rider's data and does not end with
    // the login that made it.
    demo = test::login(sim.baseUrl());
    EXPECT_EQ(call("GET", "workouts/36"), 404);
    EXPECT_TRUE(get("workouts/library")["data"].toObject()["uploads"].toArray().isEmpty());
    EXPECT_EQ(call("GET", "workouts/31"), 200);
}

TEST_F(HomeSimTest, TheDemoRiderOwnsAShopWithPicturesAtTheirAddresses) {
    const QJsonArray owned = get("user/owned-products")["data"].toArray();
    QHash<int, int> perType;
    // Counts bikes by creation time. The owned bikes must include two with the same "created_at",
    // a tie that anything sorting by that time has to deal with.
    QHash<QString, int> bikesCreated;
    int pictures = 0;
    for (const QJsonValue& value : owned) {
        const QJsonObject p = value.toObject();
        const int type = p["type"].toInt();
        ++perType[type];
        if (type == 0) ++bikesCreated[p["created_at"].toString()];
        // Indexed by the product's type: 0 bike, 3 helmet, 4 glasses, 6 kit. An empty text marks a
        // type that must not be among the owned products, and the range is tested before the index
        // is used.
        const QString kinds[] = {"bike", "", "", "helmet", "glasses", "", "kit"};
        ASSERT_TRUE(type >= 0 && type < 7 && !kinds[type].isEmpty()) << type;
        // The picture's address without its ending. A kit with asset id 10 gives ".../kit_10",
        // fetched as "kit_10_F.jpg" and "kit_10_M.jpg"; a helmet has one picture, ending in
        // ".jpg".
        const QString stem = p["snapshots_url"].toString() + "/" + kinds[type] + "_" +
                             QString::number(p["asset_id"].toInt());
        // One product is listed whose picture is not there, so 404 is the right answer for it and
        // it adds nothing to the count of pictures.
        const bool served = p["id"].toInt() != WebApi::kMissingPictureProduct;
        for (const QString& tail :
             type == 6 ? QStringList{"_F.jpg", "_M.jpg"} : QStringList{".jpg"}) {
            const auto [status, contentType] = fetchPicture(stem + tail);
            EXPECT_EQ(status, served ? 200 : 404) << (stem + tail).toStdString();
            if (served) {
                EXPECT_EQ(contentType, "image/jpeg") << (stem + tail).toStdString();
            }
            pictures += status == 200;
        }
    }
    EXPECT_EQ(perType.value(3), 25);
    EXPECT_GE(perType.value(0), 3);
    EXPECT_GE(perType.value(6), 2);
    EXPECT_GE(perType.value(4), 2);
    EXPECT_TRUE(
        std::any_of(bikesCreated.begin(), bikesCreated.end(), [](int n) { return n == 2; }));
    // Follows from the counts above: 25 helmets, 3 bikes, 2 pairs of glasses and 2 kits with two
    // pictures each make at least 34, less the one or two of the product without a picture.
    EXPECT_GT(pictures, 30);

    // Every avatar in the avatar page's outfit, at the first equipped product's render address.
    const QString renders = equipped()[0].toObject()["renders_url"].toString();
    for (const QJsonValue& avatar : get("user/avatars")["data"].toArray()) {
        // The name is built from "a" and the avatar's asset id, then kit 10 and bike 20, as in
        // "a2k10b20h0g0.jpg". The 404 for avatar 99 below shows that names are not answered
        // blindly.
        const QString url =
            renders + "/a" + QString::number(avatar["asset_id"].toInt()) + "k10b20h0g0.jpg";
        EXPECT_EQ(fetchPicture(url), std::make_pair(200, QByteArray("image/jpeg")))
            << url.toStdString();
    }
    EXPECT_EQ(fetchPicture(renders + "/a99k10b20h0g0.jpg").first, 404);
}

TEST_F(HomeSimTest, EquippingReplacesTheProductOfItsKindAndIsKeptPerRider) {
    // Sorted, so that the comparisons say which products are equipped and not in which order they
    // are listed.
    const auto ids = [](const QJsonArray& products) {
        QList<int> out;
        for (const QJsonValue& p : products) out.append(p["id"].toInt());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ids(equipped()), (QList<int>{101, 102, 103, 104}));
    const QJsonObject done = post("product/equip", "id=205");
    // The answer has two statuses, the envelope's own and one within its data, and both must be
    // 200.
    EXPECT_EQ(done["status"].toInt(), 200);
    EXPECT_EQ(done["data"].toObject()["status"].toInt(), 200);
    // 205 takes the place of 102, the equipped product of the same kind, while the other three
    // stay. A rider never ends up with two of that kind.
    EXPECT_EQ(ids(equipped()), (QList<int>{101, 103, 104, 205}));

    const test::Session pat = test::login(sim.baseUrl(), WebApi::kSecondEmail);
    ASSERT_FALSE(pat.token.isEmpty());
    EXPECT_TRUE(equipped(&pat).isEmpty());
    // 101 exists but belongs to the demo rider, 999 is unknown, and the last two are no numbers.
    // "1x" must not be read as 1.
    for (const QByteArray form : {"id=101", "id=999", "id=", "id=1x"})
        EXPECT_EQ(post("product/equip", form, &pat)["status"].toInt(), 400) << form.constData();
    EXPECT_EQ(post("product/equip", "id=999")["status"].toInt(), 400);

    // Equipped gear belongs to the rider and not to the session, so it must be found again under a
    // new token.
    demo = test::login(sim.baseUrl());
    EXPECT_EQ(ids(equipped()), (QList<int>{101, 103, 104, 205}));
}

TEST_F(HomeSimTest, TheAvatarChangeIsKeptForTheNextLogin) {
    const QJsonArray avatars = get("user/avatars")["data"].toArray();
    ASSERT_EQ(avatars.size(), WebApi::kAvatarCount);
    for (const char* key : {"id", "asset_id", "name", "gender", "created_at", "updated_at"})
        EXPECT_TRUE(avatars[0].toObject().contains(key)) << key;
    QStringList names;
    for (const QJsonValue& avatar : avatars) names.append(avatar["name"].toString());
    // Names repeat, Climber and Sprinter twice each, so an avatar has to be told apart by its id
    // and not by its name.
    EXPECT_EQ(names,
              (QStringList{"Climber", "Sprinter", "Rouleur", "Puncheur", "Climber", "Sprinter"}));
    // Id 2 is the second avatar of the list, which is why the login below is compared with
    // avatars[1]. The refused 77 in between must leave that choice alone.
    EXPECT_EQ(post("user/change-avatar", "id=2")["status"].toInt(), 200);
    EXPECT_EQ(post("user/change-avatar", "id=77")["status"].toInt(), 400);
    // Percent-encoded because an address or password may hold characters with a meaning in a form:
    // "@" becomes "%40", and a bare "+" would be read as a blank.
    const QByteArray form = "email=" + QUrl::toPercentEncoding(WebApi::kDemoEmail) +
                            "&password=" + QUrl::toPercentEncoding(WebApi::kDemoPassword);
    const QJsonObject user = post("auth/login", form)["data"].toObject();
    EXPECT_EQ(user["avatar"].toObject(), avatars[1].toObject());
}

TEST_F(HomeSimTest, GearHooksFailTheListsAndWithholdTheEquip) {
    sim.web().failGearLists(true);
    for (const char* path : {"user/owned-products", "user/equipped-products", "user/avatars"})
        EXPECT_EQ(get(path)["status"].toInt(), 500) << path;
    sim.web().clearFaults();
    for (const char* path : {"user/owned-products", "user/equipped-products", "user/avatars"})
        EXPECT_EQ(get(path)["status"].toInt(), 200) << path;

    // Never leaves the request without an answer, so post() gives up after 600 ms and returns an
    // empty object. The short wait spares the test the usual five seconds.
    sim.web().setFault("product/equip", Fault(Fault::Never));
    EXPECT_TRUE(post("product/equip", "id=205", nullptr, 600).isEmpty());
    sim.web().clearFaults();
    EXPECT_EQ(post("product/equip", "id=205")["status"].toInt(), 200);
}

TEST_F(HomeSimTest, TheSurveyIsServedAsWrittenAndItsAnswersKept) {
    // Built by hand rather than with get(), because the raw bytes are needed: QJsonObject sorts
    // its members, so the order in which the questions were written is lost after parsing.
    QNetworkRequest request(QUrl(sim.baseUrl() + "quiz"));
    request.setRawHeader("uuid", demo.uuid.toUtf8());
    request.setRawHeader("token", demo.token.toUtf8());
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    ASSERT_TRUE(test::pumpUntil([&] { return reply->isFinished(); }));
    const QByteArray body = reply->readAll();
    const QJsonObject envelope = QJsonDocument::fromJson(body).object();
    ASSERT_EQ(envelope["status"].toInt(), 200);
    const QJsonObject set = envelope["data"].toObject();
    // Member names in mixed case, the questions in document order ("2" before "0"), Start not
    // the first question, and an answer id beyond 32 bits.
    EXPECT_EQ(set["name"].toString(), "Welcome survey");
    EXPECT_EQ(set["VERSION"].toString(), "3");
    EXPECT_EQ(set["map"]["start"].toInteger(), 0);
    // Looks in the raw text for the question "2" standing before "0". The blank after the colon is
    // part of the searched text, so this also depends on how the survey is laid out.
    EXPECT_LT(body.indexOf("\"2\": {"), body.indexOf("\"0\": {"));
    EXPECT_GT(body.indexOf("\"intro\""), 0);
    EXPECT_GT(body.indexOf("\"answerVariants\""), 0);
    // Both spellings occur in one document. Member lookup is case-sensitive, so a reader that
    // knows just one of them would miss some of the answers.
    EXPECT_GT(body.indexOf("\"AnswerVariants\""), 0);
    // 4294967297 is 2^32 + 1. Squeezed into 32 bits it would become 1 and lead to another entry of
    // the diagram.
    EXPECT_EQ(set["map"]["diagram"]["4294967297"].toInteger(), 9);

    const QByteArray form = "answer=" + QUrl::toPercentEncoding(R"({"2":12,"5":51})") +
                            "&version=3&name=" + QUrl::toPercentEncoding("Welcome survey");
    EXPECT_EQ(post("quiz", form)["status"].toInt(), 200);
    // In turn text that is no JSON, the list [1] where an object is needed, and no answer at all.
    // The single kept entry checked below shows that none of them is stored.
    for (const QByteArray bad :
         {"answer=not-json&version=3&name=x", "answer=%5B1%5D&version=3", "version=3&name=x"})
        EXPECT_EQ(post("quiz", bad)["status"].toInt(), 400) << bad.constData();
    const auto kept = sim.web().quizAnswers();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].email, WebApi::kDemoEmail);
    // Kept as the text that was sent and not parsed and written anew.
    EXPECT_EQ(kept[0].answer, R"({"2":12,"5":51})");
    EXPECT_EQ(kept[0].version, "3");
    EXPECT_EQ(kept[0].name, "Welcome survey");
    const test::Session none;
    EXPECT_EQ(post("quiz", form, &none)["status"].toInt(), 401);
    EXPECT_EQ(sim.web().quizAnswers().size(), 1);

    // The newest 100 are kept.
    for (int i = 0; i < WebApi::kMaxQuizAnswers; ++i)
        post("quiz", "answer=%7B%7D&version=" + QByteArray::number(i) + "&name=x");
    const auto newest = sim.web().quizAnswers();
    ASSERT_EQ(newest.size(), WebApi::kMaxQuizAnswers);
    EXPECT_EQ(newest.front().version, "0");
    EXPECT_EQ(newest.back().version, QString::number(WebApi::kMaxQuizAnswers - 1));
}

TEST_F(HomeSimTest, OnlyThePartnerAccountsLoginNamesABannerAndALink) {
    const auto loginUser = [this](const QString& email) {
        const QByteArray form = "email=" + QUrl::toPercentEncoding(email) +
                                "&password=" + QUrl::toPercentEncoding(WebApi::kDemoPassword);
        return post("auth/login", form)["data"].toObject();
    };
    const QJsonObject pat = loginUser(WebApi::kSecondEmail)["partner_urls"].toObject();
    EXPECT_EQ(pat["mobile_home_banner"].toString(), sim.baseUrl() + Pictures::kPartnerBanner);
    EXPECT_EQ(pat["mobile_home_link"].toString(), WebApi::kPartnerLink);
    const auto [status, type] = fetchPicture(pat["mobile_home_banner"].toString());
    EXPECT_EQ(status, 200);
    EXPECT_EQ(type, "image/png");
    const QJsonObject own = loginUser(WebApi::kDemoEmail)["partner_urls"].toObject();
    EXPECT_EQ(own["mobile_home_banner"].toString(), "");
    EXPECT_EQ(own["mobile_home_link"].toString(), "");

    // The dashboard's settings are the rider's own.
    const test::Session second = test::login(sim.baseUrl(), WebApi::kSecondEmail);
    // The setting travels in the query and the form is empty. It is stored for the demo rider,
    // whose session post() uses by default.
    EXPECT_EQ(post("app-config?key=applaunch&type=int&value=2", {})["status"].toInt(), 200);
    const auto launch = [this](const test::Session* s) {
        return get("app-config?key=applaunch&type=int", s)["data"].toObject()["value"];
    };
    EXPECT_EQ(launch(nullptr).toInt(), 2);
    // The default of -1 stands in when the second rider has no number stored, so a missing setting
    // counts as different from 2.
    EXPECT_NE(launch(&second).toInt(-1), 2);
    // The list form sends a value of its own, 0, with each key. The answer must carry the 2 stored
    // above and not echo what was sent.
    EXPECT_EQ(
        get("app-config/list?configs=" +
            QUrl::toPercentEncoding(R"([{"key":"applaunch","type":"int","value":0}])"))["data"]
            .toArray()[0]
            .toObject()["value"]
            .toInt(),
        2);
}

// The made-up records are steady: the app's pages and snapshots are checked against them.
TEST_F(HomeSimTest, TheMadeUpRecordsAreSteady) {
    // Feed items take their times from this clock. The item compared below is the second one:
    // 1800000000 - 15 = 1799999985, and 1799999985 / 15 = 119999999 is the number in its uuid.
    sim.web().setEventNow(1'800'000'000);
    // Works on a copy and leaves out the members named in drop. QJsonObject keeps its keys sorted,
    // so the compact text is the same for equal records and can be compared as a string.
    const auto compact = [](QJsonObject object, const QStringList& drop = {}) {
        for (const QString& key : drop) object.remove(key);
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    };
    EXPECT_EQ(compact(get(kFeed)["data"].toArray()[1].toObject()),
              R"({"challenge":null,"road":{"id":15,"label":"Ridge Road","name":"ridge-road",)"
              R"("uuid":"rs-ridge-road"},"text":"joined a group ride on Ridge Road",)"
              R"("time":1799999985,"type":2,"user":{"country":{"code1":"de","hidden":0,)"
              R"("id":81,"name":"Germany"},"short_name":"Chloe M."},"uuid":"ca-119999999"})");
    const QJsonArray riders = get(kRiders)["data"].toObject()["list"].toArray();
    EXPECT_EQ(compact(riders[5].toObject(), {"server_uuid", "road_name", "road_label"}),
              R"({"avg_wpk":2.3,"country":"no","direction":"0","distance":1850,)"
              R"("name":"Farid Haddad","section":"865","uuid":"6005","weight":70})");
    // Rider 5 rides in direction "0" and rider 3 in "1", so both directions occur among the riders
    // online.
    EXPECT_EQ(riders[3]["direction"].toString(), "1");
    const QJsonObject farid = get("user/other?uuid=6005")["data"].toObject();
    EXPECT_EQ(compact(farid, {"products"}),
              R"({"activities":8,"avatar":{"asset_id":2,"gender":1},"climbed":2868,)"
              R"("country":{"code1":"no","hidden":0,"id":160,"name":"Norway"},)"
              R"("distance":267074,"fname":"Farid","gender":1,"lname":"Haddad",)"
              R"("short_name":"Farid H.","weight":70})");
    // Dressed in the outfit whose renders are served: kit 10, bike 20.
    const QJsonArray outfit = farid["products"].toArray();
    ASSERT_EQ(outfit.size(), 2);
    EXPECT_EQ(outfit[0]["type"].toInt(), 6);
    EXPECT_EQ(outfit[0]["asset_id"].toInt(), 10);
    EXPECT_EQ(outfit[1]["type"].toInt(), 0);
    EXPECT_EQ(outfit[1]["asset_id"].toInt(), 20);
    // The "a2" is Farid's avatar, whose asset id is 2 in the profile above, so the address joins
    // his avatar with the outfit just checked.
    EXPECT_EQ(fetchPicture(outfit[0]["renders_url"].toString() + "/a2k10b20h0g0.jpg").second,
              "image/jpeg");
    const QJsonArray rides =
        get("activities?page=1&limit=20&uuid=6005")["data"].toObject()["list"].toArray();
    // Agrees with "activities":8 in the profile. Ride ids are the rider's uuid and a number
    // counted from 1, so index 1 holds "6005-2".
    ASSERT_EQ(rides.size(), 8);
    EXPECT_EQ(rides[0]["id"].toString(), "6005-1");
    EXPECT_EQ(compact(rides[1].toObject(), {"road"}),
              R"({"avg_power":208.3,"climbed":256,"distance":51039,"id":"6005-2",)"
              R"("minutes":107,"start":"2027-01-14 06:00:00"})");
    EXPECT_EQ(rides[1].toObject()["road"].toObject()["name"].toString(), "mill-elimination");
    // Riders of both genders, none of another.
    QSet<int> genders;
    for (const char* uuid : {"6000", "6001", "6002"})
        genders.insert(
            get(QStringLiteral("user/other?uuid=") + uuid)["data"].toObject()["gender"].toInt(-1));
    EXPECT_EQ(genders, (QSet<int>{0, 1}));
}

}  // namespace
}  // namespace nolvi::sim
