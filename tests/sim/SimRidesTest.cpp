// The simulator's ride world over HTTP: the demo rider's 64 rides page by page, the totals of
// the public profile, one ride's summary, the e-mail of a ride, its deletion and its uploads,
// each only for the ride's owner.
#include "QtTestApp.h"
#include "SimPeers.h"
#include "sim/Simulator.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <gtest/gtest.h>

namespace nolvi::sim {
namespace {

using test::fetch;
using test::Session;

class SimRidesTest : public test::SimFixture {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so no request goes to a simulator
    // that did not start. The login comes second because it goes over HTTP to the running server.
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        demo = login();
    }
    test::Headers Of(const Session& s) const {
        return {{"uuid", s.uuid.toUtf8()}, {"token", s.token.toUtf8()}};
    }
    // The envelope of a GET (or form POST) with the session's headers.
    QJsonObject Call(const QString& path, const Session& s, const QByteArray* form = nullptr) {
        // Without a form this is a GET, with one a POST. The HTTP status is expected to be 200
        // even for a refused request; the refusal stands in the envelope's "status", which the
        // tests compare. A body that is no JSON object gives an empty object here, whose status
        // reads as 0 and so matches none of the expected codes.
        const auto result = fetch(sim.baseUrl() + path, form, Of(s));
        EXPECT_EQ(result.httpStatus, 200) << path.toStdString();
        return QJsonDocument::fromJson(result.body).object();
    }
    // Sends a real DELETE and waits in a local event loop for it to finish. If the answer does not
    // come, the empty body gives an empty object and the caller's status check fails instead of
    // the test hanging.
    QJsonObject Delete(const QString& path, const Session& s) {
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(sim.baseUrl() + path));
        for (const auto& [name, value] : Of(s)) request.setRawHeader(name, value);
        QNetworkReply* reply = manager.deleteResource(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context object, so a timer still pending when this method
        // returns is dropped with it and cannot call a destroyed loop.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return QJsonDocument::fromJson(body).object();
    }
    // The limit is fixed at 10, so page n holds the rides from 10 * (n - 1) + 1 on, counted from
    // the newest.
    QJsonArray Page(int page, const Session& s) {
        const QJsonObject reply = Call(QStringLiteral("activities?page=%1&limit=10").arg(page), s);
        EXPECT_EQ(reply["status"].toInt(), 200);
        return reply["data"]["list"].toArray();
    }
    // The profile is asked for with the demo session whatever the uuid, which is how the tests
    // read another rider's totals.
    QJsonObject Totals(const QString& uuid) {
        return Call("user/other?uuid=" + uuid, demo)["data"].toObject();
    }
    // A second rider with three rides of its own.
    Session Other() {
        // The account has to exist before it gets rides, and both must be there before the login
        // that returns its session.
        sim.web().addAccount("other@nolvi.test", "pw-other");
        sim.web().setRides("other@nolvi.test", 3);
        return test::login(sim.baseUrl(), "other@nolvi.test", "pw-other");
    }

    Session demo;
};

TEST_F(SimRidesTest, SevenPagesNewestFirstWithOneRideWithoutRoad) {
    const QJsonObject first = Call("activities?page=1&limit=10", demo)["data"].toObject();
    EXPECT_EQ(first["page"].toInt(), 1);
    EXPECT_EQ(first["total"].toInt(), 64);
    EXPECT_EQ(first["pages"].toInt(), 7);
    EXPECT_EQ(first["limit"].toInt(), 10);
    QStringList ids, starts;
    int withoutRoad = 0;
    qint64 distance = 0, climbed = 0;
    // 64 rides in tens: six full pages and one of 4. Page 8 lies past the end and is expected to
    // be an empty list, not an error.
    const int sizes[] = {10, 10, 10, 10, 10, 10, 4, 0};
    for (int page = 1; page <= 8; ++page) {
        const QJsonArray list = Page(page, demo);
        EXPECT_EQ(list.size(), sizes[page - 1]) << page;
        for (const QJsonValue& ride : list) {
            ids.append(ride["id"].toString());
            starts.append(ride["start"].toString());
            // Summed over the pages to be compared with the profile's totals further down.
            distance += ride["distance"].toInteger();
            climbed += ride["climbed"].toInteger();
            if (ride["road"].isNull()) {
                ++withoutRoad;
                // The one ride without a road is expected among rides 21 to 30; its "road" is
                // null, so the label and banner checks apply to the others alone.
                EXPECT_EQ(page, 3);
            } else {
                EXPECT_FALSE(ride["road"]["label"].toString().isEmpty());
                EXPECT_TRUE(ride["road"]["banner_url"].toString().startsWith(sim.baseUrl()));
            }
            EXPECT_GT(ride["minutes"].toInt(), 0);
            EXPECT_GT(ride["avg_power"].toDouble(), 0);
        }
    }
    // The pages put together give the account's own ride list in the same order, so nothing is
    // skipped or repeated where one page ends and the next begins.
    EXPECT_EQ(ids, sim.web().rideIds(WebApi::kDemoEmail));
    // Another page size pages alike; a page number that is no page number asks for page 1.
    const QJsonObject sevens = Call("activities?page=10&limit=7", demo)["data"].toObject();
    // 64 = 9 * 7 + 1, so sevens make ten pages and the tenth holds a single ride.
    EXPECT_EQ(sevens["pages"].toInt(), 10);
    EXPECT_EQ(sevens["list"].toArray().size(), 1);
    for (const char* page : {"0", "-2", "x"}) {
        const QJsonObject reply =
            Call(QStringLiteral("activities?page=%1&limit=10").arg(page), demo)["data"].toObject();
        EXPECT_EQ(reply["page"].toInt(), 1) << page;
        EXPECT_EQ(reply["list"].toArray().first()["id"].toString(), ids.first()) << page;
    }
    EXPECT_EQ(withoutRoad, 1);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 64);
    // The starts are compared as text and must fall strictly, so two rides with the same start
    // would fail too.
    for (qsizetype i = 1; i < starts.size(); ++i) EXPECT_GT(starts[i - 1], starts[i]);
    // The profile's totals are those of the rides.
    const QJsonObject totals = Totals(demo.uuid);
    EXPECT_EQ(totals["activities"].toInt(), 64);
    EXPECT_EQ(totals["distance"].toInteger(), distance);
    EXPECT_EQ(totals["climbed"].toInteger(), climbed);
    EXPECT_FALSE(totals["short_name"].toString().isEmpty());
    // Without a session: refused.
    const auto anonymous = fetch(sim.baseUrl() + "activities?page=1&limit=10");
    // This fetch sends no session headers. The 401 is read from the envelope, like the other
    // refusals.
    EXPECT_EQ(QJsonDocument::fromJson(anonymous.body)["status"].toInt(), 401);
    // Another rider's public profile, and an unknown one.
    const Session other = Other();
    EXPECT_EQ(Totals(other.uuid)["activities"].toInt(), 3);
    EXPECT_EQ(Call("user/other?uuid=nobody", demo)["status"].toInt(), 404);
    EXPECT_EQ(Page(1, other).size(), 3);
}

TEST_F(SimRidesTest, ARidesSummaryEMailAndDeletionAreTheOwnersOnly) {
    const Session other = Other();
    const QString mine = sim.web().rideIds(WebApi::kDemoEmail).front();
    const QString theirs = sim.web().rideIds("other@nolvi.test").front();
    // The first entry of page 1 is the same ride as `mine`, the front of the id list. Its figures
    // are kept here because the ride is deleted later on.
    const QJsonObject ride = Page(1, demo).first().toObject();

    const QJsonObject summary = Call("activity/get/" + mine + "?info=1", demo);
    EXPECT_EQ(summary["status"].toInt(), 200);
    // The list gives minutes and the summary milliseconds: 45 minutes would be 45 * 60000 =
    // 2700000.
    EXPECT_EQ(summary["data"]["ride_time"].toInt(), ride["minutes"].toInt() * 60000);
    EXPECT_EQ(summary["data"]["distance"].toInt(), ride["distance"].toInt());
    EXPECT_GT(summary["data"]["max_power"].toDouble(), summary["data"]["avg_power"].toDouble());
    // A ride of someone else answers 404, just as a deleted one does at the end of this test, and
    // this holds in both directions.
    EXPECT_EQ(Call("activity/get/" + theirs + "?info=1", demo)["status"].toInt(), 404);
    EXPECT_EQ(Call("activity/get/" + mine + "?info=1", other)["status"].toInt(), 404);

    const QByteArray form = "id=" + mine.toUtf8();
    EXPECT_EQ(Call("activity/send-to-email", demo, &form)["status"].toInt(), 200);
    const QByteArray foreign = "id=" + theirs.toUtf8();
    EXPECT_EQ(Call("activity/send-to-email", demo, &foreign)["status"].toInt(), 404);
    // Without a form Call sends a GET, which this path refuses with 405.
    EXPECT_EQ(Call("activity/send-to-email", demo)["status"].toInt(), 405);
    // Of the three requests just the accepted one is recorded; the refused ones must leave no
    // trace.
    EXPECT_EQ(sim.web().mailedRides(), QStringList{mine});

    EXPECT_EQ(Delete("activity/" + theirs, demo)["status"].toInt(), 404);
    EXPECT_EQ(sim.web().rideCount("other@nolvi.test"), 3);
    EXPECT_EQ(Call("activity/" + mine, demo)["status"].toInt(), 405) << "only DELETE removes";
    // Read right before the deletion, so that the difference afterwards is this ride's distance
    // alone.
    const qint64 before = Totals(demo.uuid)["distance"].toInteger();
    EXPECT_EQ(Delete("activity/" + mine, demo)["status"].toInt(), 200);
    EXPECT_EQ(sim.web().rideCount(WebApi::kDemoEmail), 63);
    const QJsonObject after = Totals(demo.uuid);
    EXPECT_EQ(after["activities"].toInt(), 63);
    EXPECT_EQ(after["distance"].toInteger(), before - ride["distance"].toInteger());
    EXPECT_NE(Page(1, demo).first()["id"].toString(), mine);
    // Deleting again finds nothing: the answer is 404, not a second success.
    EXPECT_EQ(Delete("activity/" + mine, demo)["status"].toInt(), 404);
    EXPECT_EQ(Call("activity/get/" + mine + "?info=1", demo)["status"].toInt(), 404);
}

TEST_F(SimRidesTest, UploadsGoThroughOnlyToALinkedService) {
    const Session other = Other();
    // Any ride of the demo rider would do; this is the second newest.
    const QString mine = sim.web().rideIds(WebApi::kDemoEmail)[1];
    const QString strava = "activity/strava-upload?id=" + mine + "&upload=1";
    const QString tp = "activity/tp-upload?id=" + mine + "&upload=1";
    // The demo account starts with Strava linked and TrainingPeaks not, so the same ride is
    // accepted by one and refused with 400 by the other.
    EXPECT_EQ(Call(strava, demo)["status"].toInt(), 200);
    const QJsonObject refused = Call(tp, demo);
    EXPECT_EQ(refused["status"].toInt(), 400);
    EXPECT_TRUE(refused["message"].toString().contains("not connected"));
    EXPECT_EQ(Call(strava, other)["status"].toInt(), 404) << "another rider's ride";
    sim.web().setServiceLinked(WebApi::kDemoEmail, "training-peaks", true);
    EXPECT_EQ(Call(tp, demo)["status"].toInt(), 200);
    // Links are looked up at each request: after linking, the refused upload passes, and after
    // unlinking, the accepted one is refused.
    sim.web().setServiceLinked(WebApi::kDemoEmail, "strava", false);
    EXPECT_EQ(Call(strava, demo)["status"].toInt(), 400);
}

}  // namespace
}  // namespace nolvi::sim
