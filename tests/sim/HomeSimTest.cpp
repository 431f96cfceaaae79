// The simulator's dashboard world: the community feed growing on the events' clock, the number
// of riders online and their pages, and the hook that fails the lists. Over real HTTP.

#include "QtTestApp.h"
#include "SimPeers.h"

#include "sim/Simulator.h"
#include "sim/WebApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace nolvi::sim {
namespace {

class HomeSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        demo = test::login(sim.baseUrl());
        ASSERT_FALSE(demo.token.isEmpty());
    }

    // The envelope of a GET with `session` (the demo rider's when null).
    QJsonObject get(const QString& pathAndQuery, const test::Session* session = nullptr) {
        const test::Session& s = session ? *session : demo;
        QNetworkRequest request(QUrl(sim.baseUrl() + pathAndQuery));
        if (!s.uuid.isEmpty()) request.setRawHeader("uuid", s.uuid.toUtf8());
        if (!s.token.isEmpty()) request.setRawHeader("token", s.token.toUtf8());
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        EXPECT_TRUE(test::pumpUntil([&] { return reply->isFinished(); }));
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    static constexpr const char* kRiders = "user/active-core?&limit=1000&include_bots=0";
    static constexpr const char* kFeed = "community-event/get-list?type=0";

    Simulator sim;
    test::Session demo;
};

TEST_F(HomeSimTest, FeedIsNewestFirstAndGrowsEvery15SecondsOfTheClock) {
    const qint64 start = 1'800'000'000;  // a multiple of 15
    sim.web().setEventNow(start + 7);
    const QJsonObject envelope = get(kFeed);
    ASSERT_EQ(envelope["status"].toInt(), 200);
    const QJsonArray first = envelope["data"].toArray();
    ASSERT_EQ(first.size(), WebApi::kFeedLength);
    EXPECT_EQ(first[0]["time"].toInteger(), start);
    for (qsizetype i = 1; i < first.size(); ++i)
        EXPECT_EQ(first[i - 1]["time"].toInteger() - first[i]["time"].toInteger(), 15) << i;
    const QJsonObject item = first[0].toObject();
    for (const char* key : {"uuid", "user", "road", "challenge", "type", "text", "time"})
        EXPECT_TRUE(item.contains(key)) << key;
    EXPECT_FALSE(item["user"]["short_name"].toString().isEmpty());
    EXPECT_EQ(item["user"]["country"]["code1"].toString().size(), 2);
    EXPECT_FALSE(item["road"]["name"].toString().isEmpty());
    EXPECT_TRUE(item["text"].toString().endsWith(item["road"]["label"].toString()));

    // 14 s on: the same feed; 15 s on: one more at the top, the rest moved down by one.
    sim.web().setEventNow(start + 14);
    EXPECT_EQ(get(kFeed)["data"].toArray(), first);
    sim.web().setEventNow(start + 15);
    const QJsonArray next = get(kFeed)["data"].toArray();
    ASSERT_EQ(next.size(), WebApi::kFeedLength);
    EXPECT_EQ(next[0]["time"].toInteger(), start + 15);
    EXPECT_NE(next[0]["uuid"], first[0]["uuid"]);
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
    QSet<QString> running;
    for (const QJsonValue& road : get("roads/started")["data"].toArray())
        running.insert(road["uuid"].toString());
    QSet<QString> uuids;
    int nameless = 0;
    int noSection = 0;
    for (const QJsonValue& rider : riders) {
        for (const char* key : {"section", "direction", "uuid", "name", "country", "avg_wpk",
                                "distance", "weight", "server_uuid", "road_name", "road_label"})
            EXPECT_TRUE(rider.toObject().contains(key)) << key;
        EXPECT_TRUE(rider["section"].isString());
        EXPECT_TRUE(rider["direction"].isString());
        EXPECT_TRUE(running.contains(rider["server_uuid"].toString()))
            << rider["server_uuid"].toString().toStdString();
        uuids.insert(rider["uuid"].toString());
        nameless += rider["name"].toString().isEmpty();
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
    EXPECT_EQ(riders.size(), roads[0]["users"].toString().toInt());
    for (const QJsonValue& rider : riders) EXPECT_EQ(rider["server_uuid"].toString(), uuid);
}

TEST_F(HomeSimTest, ListsNeedASessionAndTheFeedItsType) {
    const test::Session none;
    for (const char* path : {kFeed, "user/active-number?include_bots=0", kRiders})
        EXPECT_EQ(get(path, &none)["status"].toInt(), 401) << path;
    EXPECT_EQ(get("community-event/get-list?type=2")["status"].toInt(), 400);
    EXPECT_EQ(get("community-event/get-list")["status"].toInt(), 400);
}

TEST_F(HomeSimTest, FailedListsAnswerAnEnvelope500UntilFaultsAreCleared) {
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
    EXPECT_EQ(user["activities"].toInt(), rides.size());
    qint64 distance = 0;
    for (const QJsonValue& ride : rides) {
        for (const char* key : {"id", "minutes", "distance", "climbed", "avg_power", "start"})
            EXPECT_TRUE(ride.toObject().contains(key)) << key;
        EXPECT_FALSE(ride["road"]["name"].toString().isEmpty());
        distance += ride["distance"].toInteger();
    }
    EXPECT_EQ(user["distance"].toInteger(), distance);

    // The demo rider's own history with its uuid is the kept one.
    EXPECT_EQ(get("activities?page=1&limit=20&uuid=" + demo.uuid)["data"]
                  .toObject()["list"]
                  .toArray()
                  .size(),
              20);
}

TEST_F(HomeSimTest, AnUnknownRiderIsNotFound) {
    for (const QString uuid : {"9999999", "6001%26x%3D1", "a%20b", ""}) {
        EXPECT_EQ(get("user/other?uuid=" + uuid)["status"].toInt(), 404) << uuid.toStdString();
        if (!uuid.isEmpty())
            EXPECT_EQ(get("activities?page=1&limit=20&uuid=" + uuid)["status"].toInt(), 404)
                << uuid.toStdString();
    }
}

TEST_F(HomeSimTest, AWorkoutsRoadIsRunningGoneOrFoundOnlyById) {
    QSet<int> runningIds;
    QSet<QString> runningUuids;
    for (const QJsonValue& road : get("roads/started")["data"].toArray()) {
        runningIds.insert(road["id"].toInt());
        runningUuids.insert(road["uuid"].toString());
    }
    struct Case {
        int workout;
        bool idRuns;
        bool uuidRuns;
    };
    for (const Case& c : {Case{31, true, true}, Case{32, true, true}, Case{36, true, true},
                          Case{37, true, true}, Case{WebApi::kWorkoutGoneRoad, false, false},
                          Case{WebApi::kWorkoutMovedRoad, true, false}}) {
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
    const auto call = [this](const QByteArray& method, const QString& path) {
        QNetworkRequest request(QUrl(sim.baseUrl() + path));
        request.setRawHeader("uuid", demo.uuid.toUtf8());
        request.setRawHeader("token", demo.token.toUtf8());
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method));
        EXPECT_TRUE(test::pumpUntil([&] { return reply->isFinished(); }));
        return QJsonDocument::fromJson(reply->readAll()).object()["status"].toInt();
    };
    EXPECT_EQ(call("DELETE", "workouts/31"), 403);
    EXPECT_EQ(call("DELETE", "workouts/36"), 200);
    EXPECT_EQ(call("DELETE", "workouts/36"), 404);
    demo = test::login(sim.baseUrl());
    EXPECT_EQ(call("GET", "workouts/36"), 404);
    EXPECT_TRUE(get("workouts/library")["data"].toObject()["uploads"].toArray().isEmpty());
    EXPECT_EQ(call("GET", "workouts/31"), 200);
}

}  // namespace
}  // namespace nolvi::sim
